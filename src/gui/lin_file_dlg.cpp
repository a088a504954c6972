#include "gui/lin_file_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "cluster/ldf_convert.h"
#include "cluster/runtime_tables.h"
#include "cluster/signal_codec.h"
#include "device/ldf_bus.h"
#include "gui/port_choice.h"
#include "gui/run_view_model.h"
#include "gui/show_file_dlg.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "run/run_trace.h"
#include "run/run_view.h"
#include "run/schedule_run.h"

namespace {

constexpr const char* refused_text = "Errors - no 'description-file' running";
constexpr const char* no_baud_text = "baudrate not possible with this computer";
constexpr const char* no_port_text =
    "baudrate not possible with this computer\nno 'description-file' running";

// The in-place editor of a signal value: a line edit over the cell, named so that tests
// and accessibility tools can find it.
class ValueDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) editor->setObjectName("value_editor");
        return editor;
    }
};

QPushButton* make_button(QWidget* parent, const char* text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* make_check(QWidget* parent, const char* text, const char* name) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

LinFileDlg::Hooks LinFileDlg::standard_hooks() {
    Hooks h;
    h.choose_file = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, "Open", QString(),
                                            "LIN-Description Files (*.ldf);;Alle Dateien (*)");
    };
    h.show_error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, "LIN description file Monitor", text);
    };
    h.show_file = [](QWidget* parent, const tarvek::RuntimeTables& tables,
                     const tarvek::ldf::LDF& file) {
        ShowFileDlg dialog(tables, file, parent);
        dialog.exec();
    };
    return h;
}

LinFileDlg::LinFileDlg(tarvek::TransceiverHost& host, std::vector<tarvek::LinFrameRecord>& trace,
                       Hooks hooks, QWidget* parent)
    : QDialog(parent), host_(host), trace_(trace), hooks_(std::move(hooks)),
      tables_(std::make_unique<tarvek::RuntimeTables>()) {
    setWindowTitle("LIN description file Monitor");
    setObjectName("lin_file_dlg");
    port_ = new PortChoice(host_, this);

    model_ = new RunViewModel(this);
    model_->set_edit_handler(
        [this](int row, const QString& text) { return edit_value(row, text); });
    frames_ = new QTableView(this);
    frames_->setObjectName("frames");
    frames_->setModel(model_);
    frames_->setItemDelegateForColumn(RunViewModel::value_column, new ValueDelegate(frames_));
    frames_->setEditTriggers(QAbstractItemView::DoubleClicked);
    frames_->setSelectionBehavior(QAbstractItemView::SelectRows);
    frames_->setSelectionMode(QAbstractItemView::SingleSelection);
    frames_->verticalHeader()->setVisible(false);
    frames_->verticalHeader()->setDefaultSectionSize(frames_->fontMetrics().height() + 6);
    frames_->horizontalHeader()->setStretchLastSection(true);

    start_stop_ = make_button(this, "&START/STOP", "start_stop");
    close_ = make_button(this, "&Close", "close");
    trace_box_ = make_check(this, "Trace", "trace");
    view_all_ = make_check(this, "View all Frames", "view_all");
    one_turn_ = make_check(this, "One Turn", "one_turn");
    schedule_ = new QComboBox(this);
    schedule_->setObjectName("schedule");
    auto* schedule_label = new QLabel("Schedule:", this);
    schedule_label->setObjectName("schedule_label");
    schedule_label->setBuddy(schedule_);
    state_ = new QLabel(this);
    state_->setObjectName("run_state");
    received_ = new QLabel(this);
    received_->setObjectName("received");
    received_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_ = new QLabel(this);
    note_->setObjectName("note");
    note_->setStyleSheet("color: #b00000");

    connect(port_, &PortChoice::port_chosen, this, &LinFileDlg::move_run);
    connect(start_stop_, &QPushButton::clicked, this, &LinFileDlg::start_stop);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(schedule_, &QComboBox::currentIndexChanged, this, &LinFileDlg::schedule_selected);
    connect(view_all_, &QCheckBox::toggled, this, &LinFileDlg::rebuild_view);
    connect(one_turn_, &QCheckBox::toggled, this, [this](bool on) {
        if (run_) run_->set_one_turn(on);
    });
    display_timer_.setInterval(display_interval_ms);
    connect(&display_timer_, &QTimer::timeout, this, &LinFileDlg::show_outcomes);

    auto* controls = new QHBoxLayout;
    controls->addWidget(start_stop_);
    controls->addSpacing(12);
    controls->addWidget(schedule_label);
    controls->addWidget(schedule_, 1);
    controls->addSpacing(12);
    controls->addWidget(one_turn_);
    controls->addWidget(view_all_);
    controls->addWidget(trace_box_);
    controls->addStretch();
    controls->addWidget(close_);
    auto* status = new QHBoxLayout;
    status->addWidget(state_);
    status->addSpacing(12);
    status->addWidget(received_, 1);
    status->addWidget(note_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addLayout(controls);
    layout->addWidget(frames_, 1);
    layout->addLayout(status);
    resize(940, 560);
}

LinFileDlg::~LinFileDlg() {
    finish();
}

bool LinFileDlg::begin() {
    if (begun_) return run_ != nullptr;
    begun_ = true;
    tables_->error_bits = tarvek::rt_error::not_converted;
    trace_.clear();

    const QString path = hooks_.choose_file(parentWidget());
    if (!path.isEmpty()) {
        const tarvek::ldf::LDF file(QFile::encodeName(path).toStdString(), false);
        *tables_ = tarvek::convert_ldf(file);
        hooks_.show_file(parentWidget(), *tables_, file);
    }
    if (tables_->refused()) {
        refuse(refused_text);
        return false;
    }

    {
        const QSignalBlocker block(schedule_);
        for (const tarvek::RtSchedule& s : tables_->schedules)
            schedule_->addItem(QString::fromStdString(s.name));
        schedule_->setCurrentIndex(0);
    }
    if (!prepare(port_->port())) {
        refuse(no_port_text);
        return false;
    }
    rebuild_view();
    update_state();
    display_timer_.start();
    return true;
}

bool LinFileDlg::prepare(std::uint8_t port) {
    tarvek::CTransceiver_Lin* bus = host_.transceiver_on(port);
    if (port == host_.main_settings().port_number)
        port_settings_ = host_.main_settings();
    else if (bus)
        port_settings_ = bus->settings();
    else
        return false; // closed meanwhile: no settings to open it with
    run_port_ = port;
    const tarvek::PortSettings settings =
        tarvek::run_port_settings(port_settings_, tables_->baud_rate());
    if (!bus || !bus->port_open() || bus->settings().baud_rate != settings.baud_rate ||
        bus->settings().device != settings.device) {
        // The window keeps the port, at the file's speed: its log and recording go on.
        // The old transceiver lets go first: the port opens exclusively.
        replace_port(settings);
        reopened_ = true;
        bus = host_.transceiver_on(port);
        if (!bus || !bus->port_open()) return false;
    }
    bus_ = bus;
    run_ = std::make_unique<tarvek::ScheduleRun>(*tables_, *bus_, tarvek::SteadyClock::instance());
    run_->select_schedule(std::max(schedule_->currentIndex(), 0));
    run_->set_one_turn(one_turn_->isChecked());
    return true;
}

void LinFileDlg::replace_port(const tarvek::PortSettings& settings) {
    replacing_ = true;
    host_.set_transceiver_on(run_port_, nullptr);
    host_.set_transceiver_on(run_port_, host_.make_transceiver(settings));
    replacing_ = false;
}

void LinFileDlg::release() {
    display_timer_.stop();
    if (run_) {
        run_->stop();
        show_outcomes(); // the answer to the last frame sent
    }
    model_->set_view(nullptr);
    view_.reset();
    run_.reset(); // lets go of the bus before the window's port may change
    bus_ = nullptr;
}

void LinFileDlg::move_run(std::uint8_t port) {
    if (!begun_ || finished_ || moving_ || (run_ && port == run_port_)) return;
    moving_ = true;
    const std::uint8_t before = run_ ? run_port_ : 0;
    release();
    restore_port();
    if (prepare(port)) {
        note_->clear();
    } else {
        // That port cannot take the run: it gets its own settings back, the run goes back.
        restore_port();
        note_->setText(QString::fromUtf8(no_baud_text));
        if (before && port_->choose(before) && !prepare(before)) restore_port();
    }
    moving_ = false;
    rebuild_view();
    update_state();
    if (run_) display_timer_.start();
}

void LinFileDlg::port_gone(std::uint8_t port) {
    // The run's own reopening is no departure.
    if (replacing_ || !run_ || port != run_port_) return;
    release();
    reopened_ = false; // the window closed it: it stays closed
    note_->setText("The port was let go: the run was stopped.");
    update_state();
}

int LinFileDlg::exec() {
    if (!begin()) return QDialog::Rejected;
    return QDialog::exec();
}

void LinFileDlg::done(int result) {
    finish();
    QDialog::done(result);
}

void LinFileDlg::refuse(const char* text) {
    finished_ = true;
    // The port is back before the user reads why.
    restore_port();
    hooks_.show_error(parentWidget(), QString::fromUtf8(text));
    QDialog::done(QDialog::Rejected);
}

void LinFileDlg::restore_port() {
    if (!reopened_) return;
    reopened_ = false;
    replace_port(port_settings_);
}

void LinFileDlg::finish() {
    if (finished_ || !begun_) return;
    finished_ = true;
    release();
    restore_port();
}

void LinFileDlg::start_stop() {
    if (!run_) return;
    if (run_->running())
        run_->stop();
    else
        run_->start();
    update_state();
}

void LinFileDlg::schedule_selected(int index) {
    if (!run_ || index < 0) return;
    // Answers of the old table are shown before its entries mean nothing any more.
    run_->stop();
    show_outcomes();
    run_->select_schedule(index);
    rebuild_view();
    update_state();
}

void LinFileDlg::rebuild_view() {
    if (!run_) return;
    auto view =
        std::make_unique<tarvek::RunView>(*tables_, run_->schedule(), view_all_->isChecked());
    view->refresh_values(*run_);
    model_->set_view(view.get());
    view_ = std::move(view);
    frames_->resizeColumnsToContents();
    // Room for the widest texts a run writes later: eight data bytes, a state, a time.
    const QFontMetrics metrics(frames_->font());
    const std::pair<int, const char*> widest[] = {
        {2, "00 00 00 00 00 00 00 00"}, {4, "WrongFrame"}, {4, "No_Answer"}, {5, "0000.00"}};
    for (const auto& [column, text] : widest)
        frames_->setColumnWidth(
            column, std::max(frames_->columnWidth(column), metrics.horizontalAdvance(text) + 16));
}

void LinFileDlg::show_outcomes() {
    if (!run_) return;
    for (const tarvek::SlotOutcome& o : run_->take_outcomes()) {
        if (view_) model_->rows_changed(view_->apply(o, *run_));
        received_->setText(QString::fromStdString("Received: " + tarvek::hex_bytes(o.received)));
        if (trace_box_->isChecked() && !tarvek::add_to_run_trace(trace_, o.evaluation.record))
            trace_box_->setChecked(false);
    }
    update_state();
}

void LinFileDlg::update_state() {
    const bool running = run_ && run_->running();
    state_->setText(running ? "Running" : "Stopped");
    port_->set_locked(running);
}

bool LinFileDlg::edit_value(int row, const QString& text) {
    if (!run_ || !view_ || !view_->editable(row)) return false;
    const int signal = view_->rows()[static_cast<std::size_t>(row)].signal;
    const tarvek::RtSignal& s = tables_->signals[static_cast<std::size_t>(signal)];
    const tarvek::RtEncoding* encoding =
        s.encoding >= 0 ? &tables_->encodings[static_cast<std::size_t>(s.encoding)] : nullptr;
    tarvek::SignalValue value;
    if (!tarvek::parse_signal_value(s, encoding, text.trimmed().toStdString(), value)) {
        note_->setText(QString("'%1' is no value of %2").arg(text, QString::fromStdString(s.name)));
        return false;
    }
    note_->clear();
    run_->set_value(signal, std::move(value));
    model_->rows_changed(view_->refresh_values(*run_));
    return true;
}

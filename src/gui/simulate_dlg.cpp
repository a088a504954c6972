#include "gui/simulate_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cluster/ldf_convert.h"
#include "cluster/signal_codec.h"
#include "device/device_text.h"
#include "gui/port_choice.h"

using namespace tarvek;

SimulateDlg::SimulateDlg(TransceiverHost& host, const std::string& path, QWidget* parent)
    : QDialog(parent), host_(host), file_(std::make_unique<ldf::LDF>(path, false)) {
    setWindowTitle(QStringLiteral("Simulate nodes"));
    tables_ = convert_ldf(*file_);
    port_ = new PortChoice(host_, this);

    nodes_ = new QListWidget(this);
    nodes_->setObjectName("list_nodes");
    for (const auto& s : file_->slaves) {
        auto* item = new QListWidgetItem(QString::fromStdString(s->name), nodes_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    signals_ = new QTableWidget(0, 4, this);
    signals_->setObjectName("table_signals");
    signals_->setHorizontalHeaderLabels({"Frame", "Signal", "Value", "Unit"});
    signals_->horizontalHeader()->setStretchLastSection(true);
    frames_ = new QTableWidget(0, 5, this);
    frames_->setObjectName("table_frames");
    frames_->setHorizontalHeaderLabels({"Frame", "ID", "Answered", "Last us", "Max us"});
    frames_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frames_->horizontalHeader()->setStretchLastSection(true);
    for (QTableWidget* t : {signals_, frames_}) {
        t->verticalHeader()->hide();
        t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    }
    start_ = new QPushButton(QStringLiteral("&Start"), this);
    start_->setObjectName("button_start");
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName("button_close");
    status_ = new QLabel(this);
    status_->setObjectName("label_status");

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Slave nodes:"), this));
    left->addWidget(nodes_);
    auto* right = new QVBoxLayout;
    right->addWidget(signals_, 3);
    right->addWidget(frames_, 2);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(start_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(nodes_, &QListWidget::itemChanged, this, [this] { rebuild(); });
    connect(signals_, &QTableWidget::cellChanged, this, &SimulateDlg::value_edited);
    connect(start_, &QPushButton::clicked, this, &SimulateDlg::toggle);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&figures_timer_, &QTimer::timeout, this, &SimulateDlg::refresh_figures);
    figures_timer_.start(200);
    if (!file_->file_read) status_->setText(QStringLiteral("The file could not be read."));
    rebuild();
    resize(820, 520);
}

SimulateDlg::~SimulateDlg() {
    stop();
}

void SimulateDlg::rebuild() {
    const bool was = simulating();
    stop();
    std::vector<std::string> chosen;
    for (int i = 0; i < nodes_->count(); ++i)
        if (nodes_->item(i)->checkState() == Qt::Checked)
            chosen.push_back(nodes_->item(i)->text().toStdString());
    // No node checked plays no node (an empty list would mean every node).
    sim_ = chosen.empty() ? nullptr : std::make_unique<SlaveSimulation>(tables_, *file_, chosen);
    fill_signals();
    frames_->setRowCount(0);
    if (sim_) {
        for (int f : sim_->frames()) {
            const RtFrame& frame = tables_.frames[static_cast<std::size_t>(f)];
            const int row = frames_->rowCount();
            frames_->insertRow(row);
            frames_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(frame.name)));
            frames_->setItem(row, 1,
                             new QTableWidgetItem(
                                 QStringLiteral("0x%1").arg(frame.id, 2, 16, QLatin1Char('0'))));
            for (int c = 2; c < 5; ++c)
                frames_->setItem(row, c, new QTableWidgetItem(QStringLiteral("0")));
        }
    }
    frames_->resizeColumnsToContents();
    start_->setEnabled(sim_ && !sim_->frames().empty());
    if (was && start_->isEnabled()) toggle();
}

void SimulateDlg::fill_signals() {
    filling_ = true;
    signals_->setRowCount(0);
    signal_rows_.clear();
    if (sim_) {
        for (int f : sim_->frames()) {
            const RtFrame& frame = tables_.frames[static_cast<std::size_t>(f)];
            for (const RtPlacement& p : frame.signals) {
                const RtSignal& s = tables_.signals[static_cast<std::size_t>(p.signal)];
                const RtEncoding* enc =
                    s.encoding >= 0 ? &tables_.encodings[static_cast<std::size_t>(s.encoding)]
                                    : nullptr;
                const DisplayValue v = display_value(s, enc, sim_->value(p.signal));
                const int row = signals_->rowCount();
                signals_->insertRow(row);
                auto fixed = [](const std::string& text) {
                    auto* item = new QTableWidgetItem(QString::fromStdString(text));
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                    return item;
                };
                signals_->setItem(row, 0, fixed(frame.name));
                signals_->setItem(row, 1, fixed(s.name));
                signals_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(v.value)));
                signals_->setItem(row, 3, fixed(v.unit));
                signal_rows_.push_back(p.signal);
            }
        }
    }
    signals_->resizeColumnsToContents();
    filling_ = false;
}

void SimulateDlg::value_edited(int row, int column) {
    if (filling_ || column != 2 || !sim_ || row < 0 ||
        static_cast<std::size_t>(row) >= signal_rows_.size())
        return;
    const RtSignal& s = tables_.signals[static_cast<std::size_t>(signal_rows_[row])];
    std::string error;
    if (sim_->set_value(s.name, signals_->item(row, 2)->text().toStdString(), error))
        status_->setText(QString());
    else
        status_->setText(QString::fromStdString(error));
    fill_signals(); // the value as it now reads (a signal may stand in several frames)
}

void SimulateDlg::toggle() {
    if (simulating()) {
        stop();
        return;
    }
    CTransceiver_Lin* t = port_->transceiver();
    if (!sim_ || t == nullptr) {
        status_->setText(QStringLiteral("No port to answer on."));
        return;
    }
    if (const std::string clash = bus_clash_notice(t->settings().device, {.slaves = true});
        !clash.empty() && !clash_told_) {
        clash_told_ = true;
        if (const MessageSink sink = host_.message_sink()) sink(clash);
    }
    t->set_responder(&sim_->responder());
    responding_ = t;
    responding_port_ = port_->port();
    port_->set_locked(true);
    start_->setText(QStringLiteral("&Stop"));
    status_->setText(QStringLiteral("Answering the headers of %1 frames.")
                         .arg(static_cast<int>(sim_->frames().size())));
}

void SimulateDlg::bus_gone() {
    port_gone(host_.main_settings().port_number);
}

void SimulateDlg::port_gone(std::uint8_t port) {
    if (!simulating() || port != responding_port_) return;
    stop();
    status_->setText(QStringLiteral("The bus was let go: Start answers on the new one."));
}

void SimulateDlg::stop() {
    if (responding_) {
        // The main window may have replaced the port's transceiver meanwhile: only the one
        // that answers is told to stop.
        if (host_.transceiver_on(responding_port_) == responding_)
            responding_->set_responder(nullptr);
        responding_ = nullptr;
        port_->set_locked(false);
    }
    if (start_) start_->setText(QStringLiteral("&Start"));
}

void SimulateDlg::refresh_figures() {
    if (!sim_) return;
    int row = 0;
    for (int f : sim_->frames()) {
        const RtFrame& frame = tables_.frames[static_cast<std::size_t>(f)];
        const SlaveResponder::Figures fig =
            sim_->responder().figures(static_cast<std::uint8_t>(frame.id));
        const double freq = 1e9; // the transceiver's steady clock counts nanoseconds
        frames_->item(row, 2)->setText(QString::number(fig.answered));
        frames_->item(row, 3)->setText(QString::number(fig.last_latency / freq * 1e6, 'f', 1));
        frames_->item(row, 4)->setText(QString::number(fig.max_latency / freq * 1e6, 'f', 1));
        ++row;
    }
}

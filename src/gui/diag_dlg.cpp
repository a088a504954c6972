/*
 * Builds one diagnostic request at a time from the form, runs it as a DiagJob on the chosen port's
 * transceiver and shows the exchanged frames with a verdict. Send and Resend both end in start(),
 * which makes the job and starts a timer; poll() watches the job and hands over to finish(), which
 * prints the frames and adds a history row. A non-null job_ means a request is under way: the
 * buttons and the port choice stay locked until end_job(), whether the job finished or port_gone()
 * cancelled it. The node list only fills in the NAD field, and that field decides where the
 * request goes.
 */
#include "gui/diag_dlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/device_text.h"
#include "diag/frame_text.h"
#include "diag/requests.h"
#include "gui/port_choice.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"

using namespace tarvek;

namespace {
// The timer only asks whether the job is done, so this is roughly the longest a finished answer
// waits before it is shown.
constexpr int poll_period_ms = 10;

// Two hex digits, padded with a zero: 10 gives "0x0a". send() reads the same form back from the
// NAD field.
QString nad_text(std::uint8_t nad) {
    return QStringLiteral("0x%1").arg(nad, 2, 16, QLatin1Char('0'));
}

QString frame_line(std::uint8_t id, const diag::DiagFrame& f) {
    return QStringLiteral("%1  %2  %3")
        .arg(id, 2, 16, QLatin1Char('0'))
        .arg(QString::fromStdString(hex_bytes(f)))
        .arg(QString::fromStdString(diag::describe_diag_frame(id, f)));
}

// The description file behind a virtual bus ("virtual:PATH.ldf?master"), if any.
QString file_of_device(const std::string& device) {
    const ParsedDevice parsed = parse_device_text(device);
    // Empty for a device that did not parse as a named one or is of another kind; load_port_file()
    // takes that as nothing to load.
    return parsed.named && parsed.named->kind == DeviceKind::ldf_bus
               ? QString::fromStdString(parsed.named->path)
               : QString();
}
} // namespace

DiagDlg::DiagDlg(TransceiverHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setWindowTitle(QStringLiteral("Diagnostics"));
    setObjectName("diag_dlg");
    port_ = new PortChoice(host_, this);

    file_label_ = new QLabel(QStringLiteral("no description file"));
    file_label_->setObjectName("file_label");
    auto* load = new QPushButton(QStringLiteral("&File..."));
    load->setObjectName("load_file_button");
    node_ = new QComboBox;
    node_->setObjectName("node_combo");
    nad_ = new QLineEdit(QStringLiteral("0x7f"));
    nad_->setObjectName("nad_edit");
    nad_->setMaximumWidth(80);
    service_ = new QComboBox;
    service_->setObjectName("service_combo");
    // The visible text is for reading only. The bare service word is kept as item data, and that
    // is what send() and the parameter hint look up.
    for (const diag::ServiceForm& f : diag::service_forms())
        service_->addItem(
            QStringLiteral("%1 - %2").arg(QString::fromUtf8(f.word.data(), f.word.size()),
                                          QString::fromUtf8(f.summary.data(), f.summary.size())),
            QString::fromUtf8(f.word.data(), static_cast<int>(f.word.size())));
    params_ = new QLineEdit;
    params_->setObjectName("params_edit");
    send_ = new QPushButton(QStringLiteral("&Send"));
    send_->setObjectName("send_button");
    // Enter in the NAD or parameter field then sends the request.
    send_->setDefault(true);
    frames_ = new QPlainTextEdit;
    frames_->setObjectName("frames_view");
    frames_->setReadOnly(true);
    frames_->setFont(QFont(QStringLiteral("monospace")));
    result_ = new QLabel;
    result_->setObjectName("result_label");
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    history_list_ = new QListWidget;
    history_list_->setObjectName("history_list");
    resend_ = new QPushButton(QStringLiteral("&Resend"));
    resend_->setObjectName("resend_button");
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName("close_button");

    auto* file_row = new QHBoxLayout;
    file_row->addWidget(file_label_, 1);
    file_row->addWidget(load);
    auto* node_row = new QHBoxLayout;
    node_row->addWidget(node_, 1);
    node_row->addWidget(new QLabel(QStringLiteral("NAD:")));
    node_row->addWidget(nad_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Description file:"), file_row);
    form->addRow(QStringLiteral("Node:"), node_row);
    form->addRow(QStringLiteral("Service:"), service_);
    form->addRow(QStringLiteral("Parameters:"), params_);
    auto* send_row = new QHBoxLayout;
    send_row->addStretch(1);
    send_row->addWidget(send_);
    auto* history_row = new QHBoxLayout;
    history_row->addStretch(1);
    history_row->addWidget(resend_);
    history_row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addLayout(form);
    layout->addLayout(send_row);
    layout->addWidget(new QLabel(QStringLiteral("Frames:")));
    layout->addWidget(frames_, 2);
    layout->addWidget(result_);
    layout->addWidget(new QLabel(QStringLiteral("History:")));
    layout->addWidget(history_list_, 1);
    layout->addLayout(history_row);
    resize(720, 560);

    connect(load, &QPushButton::clicked, this, &DiagDlg::choose_file);
    connect(node_, &QComboBox::activated, this, &DiagDlg::pick_node);
    // Shows the chosen service's parameter form as the hint in the empty field. It is also called
    // once by hand below, because the first service was selected while the combo was filled,
    // before the signal was connected.
    const auto show_params = [this] {
        const diag::ServiceForm* f =
            diag::find_service_form(service_->currentData().toString().toStdString());
        params_->setPlaceholderText(
            f ? QString::fromUtf8(f->params.data(), static_cast<int>(f->params.size()))
              : QString());
    };
    connect(service_, &QComboBox::currentIndexChanged, this, show_params);
    show_params();
    connect(send_, &QPushButton::clicked, this, &DiagDlg::send);
    connect(resend_, &QPushButton::clicked, this, &DiagDlg::resend);
    connect(history_list_, &QListWidget::itemDoubleClicked, this, &DiagDlg::resend);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    poll_timer_.setInterval(poll_period_ms);
    connect(&poll_timer_, &QTimer::timeout, this, &DiagDlg::poll);

    load_port_file();
    // Another bus, another cluster: the nodes of the file behind it, where there is one.
    connect(port_, &PortChoice::port_chosen, this, &DiagDlg::load_port_file);
}

void DiagDlg::load_port_file() {
    const CTransceiver_Lin* bus = port_->transceiver();
    // Without a transceiver on the chosen port, the main settings still tell which device is
    // meant, so the nodes can be offered before a port is open.
    const QString file =
        file_of_device(bus ? bus->settings().device : host_.main_settings().device);
    // The label holds the path of the loaded file, so it serves as the check for a change. Loading
    // the same file again would reset the node choice and overwrite a NAD the user typed.
    if (!file.isEmpty() && file != file_label_->text()) load_file(file);
}

// Members go in reverse order of declaration: the poll timer first, then the job, and both before
// the base class deletes the child widgets.
DiagDlg::~DiagDlg() = default;

// On failure the function returns before it touches nodes_, the combo or the label, so the nodes
// of the previous file stay usable.
bool DiagDlg::load_file(const QString& path) {
    const ldf::LDF file(path.toStdString(), false);
    if (!file.file_read) {
        show_result(QStringLiteral("%1: %2").arg(
            path, file.errors.empty()
                      ? QStringLiteral("cannot read")
                      : QString::fromStdString(std::string(file.errors.front()->message()))));
        return false;
    }
    // The combo gets its rows in the order of nodes_, so a row number is also an index into
    // nodes_; pick_node() relies on this. Both must be refilled together.
    nodes_ = diag::diag_nodes(file);
    node_->clear();
    for (const diag::DiagNode& n : nodes_)
        node_->addItem(
            QStringLiteral("%1 (NAD %2)").arg(QString::fromStdString(n.name), nad_text(n.nad)));
    file_label_->setText(path);
    // The activated signal comes only from the user's choice, not from filling the combo, so the
    // first node's NAD is put in the field here. A file with no nodes leaves the field as it was.
    if (!nodes_.empty()) pick_node(0);
    return true;
}

void DiagDlg::choose_file() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Description file"), QString(),
        QStringLiteral("LIN-Description Files (*.ldf);;All files (*)"));
    if (!path.isEmpty()) load_file(path);
}

// An index outside nodes_, such as -1 for no selection, leaves the NAD field alone.
void DiagDlg::pick_node(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < nodes_.size())
        nad_->setText(nad_text(nodes_[static_cast<std::size_t>(index)].nad));
}

void DiagDlg::send() {
    // The frames of the last request go as a new one is asked, even one that is refused.
    if (!job_) frames_->clear();
    bool ok = false;
    // Base 0 lets the prefix choose the base: "0x7f" and "127" both give 127, while "010" is octal
    // and gives 8. Text that is no number clears ok; 0 and values above 0x7F are refused by the
    // range check, so the later cast to one byte loses nothing.
    const uint nad = nad_->text().trimmed().toUInt(&ok, 0);
    if (!ok || nad < 1 || nad > 0x7F) {
        show_result(QStringLiteral("The NAD must be a number from 1 to 0x7f"));
        return;
    }
    // The node is found by the NAD in the field, not by the combo's row. A typed NAD that belongs
    // to no loaded node is still allowed and uses a default NodeIdentity.
    const auto* node = diag::node_for_nad(nodes_, static_cast<std::uint8_t>(nad));
    const std::string word = service_->currentData().toString().toStdString();
    const diag::BuiltRequest built =
        diag::build_request(word, diag::split_words(params_->text().toStdString()),
                            node ? node->identity : diag::NodeIdentity{});
    if (!built.error.empty()) {
        show_result(QString::fromStdString(built.error));
        return;
    }
    Sent sent;
    sent.nad = static_cast<std::uint8_t>(nad);
    // One arg() call with three texts replaces them in a single pass, so a "%1" typed among the
    // parameters is not taken for a place marker. Trimming removes the blank left by empty
    // parameters.
    sent.label = QStringLiteral("NAD %1  %2 %3")
                     .arg(nad_text(sent.nad), QString::fromStdString(word), params_->text())
                     .trimmed();
    sent.message = built.message;
    start(sent);
}

// Rows of the list match history_ one to one, because finish() appends to both. The stored message
// goes out again as it was built, whatever the form shows now.
void DiagDlg::resend() {
    const int row = history_list_->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < history_.size())
        start(history_[static_cast<std::size_t>(row)]);
}

// The guard on job_ is needed although the buttons are disabled during a request, because a
// double-click in the history list still arrives here.
void DiagDlg::start(const Sent& sent) {
    if (job_) return;
    CTransceiver_Lin* transceiver = port_->transceiver();
    if (!transceiver || !transceiver->port_open()) {
        show_result(QStringLiteral("No port is open: choose one in Option > Setup Port"));
        return;
    }
    // Looked up anew for every start: a resent message keeps its old bytes but takes its timings
    // from the file loaded now, or the defaults if no node has this NAD.
    const auto* node = diag::node_for_nad(nodes_, sent.nad);
    running_ = sent;
    frames_->clear();
    show_result(QStringLiteral("Waiting for the answer..."));
    send_->setEnabled(false);
    resend_->setEnabled(false);
    // The port must not change while the job uses its transceiver; port_gone() also compares
    // against port_->port() to tell whether the job is affected.
    port_->set_locked(true);
    job_ = std::make_unique<diag::DiagJob>(*transceiver, SteadyClock::instance(),
                                           node ? node->timings : diag::DiagTimings{}, sent.nad,
                                           sent.message);
    poll_timer_.start();
}

void DiagDlg::poll() {
    if (job_ && job_->done()) finish();
}

// Reduces the main port's case to port_gone(), which does nothing if the request runs on another
// port.
void DiagDlg::bus_gone() {
    port_gone(host_.main_settings().port_number);
}

// Must be called while the transceiver still exists. A cancelled request shows no frames and gets
// no history row, since both are made in finish().
void DiagDlg::port_gone(std::uint8_t port) {
    if (!job_ || port != port_->port()) return;
    poll_timer_.stop();
    job_.reset(); // cancels the exchange and waits for its thread, while the port is open
    end_job();
    show_result(QStringLiteral("The bus was let go: the request was cancelled."));
}

// Called only with a job that is done.
void DiagDlg::finish() {
    poll_timer_.stop();
    // The result is held by value, so it outlives the job that is released on the next line.
    const diag::DiagExchange x = job_->result();
    job_.reset();
    end_job();
    for (const diag::DiagFrame& f : x.sent)
        frames_->appendPlainText(frame_line(diag::master_request_id, f));
    for (const diag::DiagFrame& f : x.received)
        frames_->appendPlainText(frame_line(diag::slave_response_id, f));
    // The order of the tests matters: an error wins over everything, then a request that expects
    // no answer counts as "sent", and only then is the answer judged. Without an error, an
    // expected answer that is not positive() gives "negative".
    const QString verdict = !x.error.empty()       ? QStringLiteral("failed")
                            : !x.response_expected ? QStringLiteral("sent")
                            : x.positive()         ? QStringLiteral("positive")
                                                   : QStringLiteral("negative");
    show_result(verdict + QStringLiteral(": ") + QString::fromStdString(x.text()));
    // Failed requests are recorded too, so they can be repeated. A resend adds a new row instead
    // of replacing the old one, and the newest row is selected for the next Resend.
    history_.push_back(running_);
    history_list_->addItem(running_.label + QStringLiteral("  ->  ") + verdict);
    history_list_->setCurrentRow(history_list_->count() - 1);
}

void DiagDlg::end_job() {
    send_->setEnabled(true);
    resend_->setEnabled(true);
    port_->set_locked(false);
}

void DiagDlg::show_result(const QString& text) {
    result_->setText(text);
}

#include "gui/replay_dlg.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/id_filter_text.h"
#include "device/device_text.h"
#include "gui/port_choice.h"

using namespace tarvek;

ReplayDlg::ReplayDlg(TransceiverHost& host, const std::string& path, QWidget* parent)
    : QDialog(parent), host_(host), path_(path) {
    setWindowTitle(QStringLiteral("Replay"));
    port_ = new PortChoice(host_, this);
    speed_ = new QDoubleSpinBox(this);
    speed_->setObjectName("spin_speed");
    speed_->setRange(0.01, 100.0);
    speed_->setValue(1.0);
    speed_->setSuffix(QStringLiteral(" x"));
    only_ = new QLineEdit(this);
    only_->setObjectName("edit_only");
    only_->setPlaceholderText(QStringLiteral("all identifiers"));
    whole_ = new QCheckBox(QStringLiteral("Send whole frames (a bus without its slaves)"), this);
    whole_->setObjectName("check_with_responses");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress_replay");
    progress_->setRange(0, 1000);
    start_button_ = new QPushButton(QStringLiteral("&Start"), this);
    start_button_->setObjectName("button_start");
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName("button_close");
    status_ = new QLabel(QString::fromStdString(path), this);
    status_->setObjectName("label_status");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Speed:"), speed_);
    form->addRow(QStringLiteral("Identifiers:"), only_);
    form->addRow(QString(), whole_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(start_button_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    connect(start_button_, &QPushButton::clicked, this, &ReplayDlg::toggle);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplayDlg::step);
    resize(520, 180);
}

ReplayDlg::~ReplayDlg() {
    timer_.stop();
}

void ReplayDlg::toggle() {
    if (replaying()) {
        stop(QStringLiteral("Stopped after %1 frames").arg(queue_->sent_count()));
        return;
    }
    CTransceiver_Lin* transceiver = port_->transceiver();
    if (!transceiver || !transceiver->port_open()) {
        status_->setText(QStringLiteral("The port is not open."));
        return;
    }
    ReplayOptions options;
    options.speed = speed_->value();
    options.with_responses = whole_->isChecked();
    const ParsedIdFilter only = parse_id_filter(only_->text().toStdString());
    if (!only.rejected.empty()) {
        status_->setText(QString::fromStdString(id_filter_notice(only)));
        return;
    }
    if (only.filter.active()) options.only = only.filter.ids;
    std::string error;
    reader_ = open_capture(path_, CaptureFormat::unknown, error);
    if (!reader_) {
        status_->setText(QString::fromStdString(error));
        return;
    }
    const std::string clash = bus_clash_notice(transceiver->settings().device,
                                               {.slaves = options.with_responses, .master = true});
    if (!clash.empty() && !clash_told_) {
        clash_told_ = true;
        if (const MessageSink sink = host_.message_sink()) sink(clash);
    }
    queue_ = std::make_unique<ReplayQueue>(*reader_, options, transceiver->settings().baud_rate);
    start_ = SteadyClock::instance().now();
    port_->set_locked(true);
    start_button_->setText(QStringLiteral("&Stop"));
    status_->setText(QStringLiteral("Replaying..."));
    timer_.start(1);
    step();
}

void ReplayDlg::step() {
    if (!queue_) return;
    CTransceiver_Lin* transceiver = port_->transceiver();
    if (!transceiver) {
        stop(QStringLiteral("The bus was taken by another dialog."));
        return;
    }
    Clock& clock = SteadyClock::instance();
    const auto now_us = [&] { return std::llround(clock.seconds(clock.now() - start_) * 1e6); };
    while (const ReplaySend* send = queue_->peek()) {
        if (queue_->due_us() > now_us()) break;
        send_replayed(*transceiver, *send);
        queue_->sent(now_us());
    }
    if (reader_->size())
        progress_->setValue(static_cast<int>(1000.0 * static_cast<double>(reader_->offset()) /
                                             static_cast<double>(reader_->size())));
    if (queue_->peek()) return;
    if (!reader_->error().empty())
        stop(QString::fromStdString(reader_->error()) +
             QStringLiteral(" (%1 frames before it were sent)").arg(queue_->sent_count()));
    else
        stop(QStringLiteral("%1 frames sent").arg(queue_->sent_count()));
    progress_->setValue(1000);
}

void ReplayDlg::stop(const QString& status) {
    timer_.stop();
    queue_.reset();
    reader_.reset();
    port_->set_locked(false);
    start_button_->setText(QStringLiteral("&Start"));
    status_->setText(status);
}

void ReplayDlg::bus_gone() {
    port_gone(host_.main_settings().port_number);
}

void ReplayDlg::port_gone(std::uint8_t port) {
    if (replaying() && port == port_->port())
        stop(QStringLiteral("The bus was let go after %1 frames").arg(queue_->sent_count()));
}

QString ask_replay_capture(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Replay capture"), QString(),
        QStringLiteral("Captures (*.pcapng *.pcap *.csv *.jsonl *.json *.asc);;All files (*)"));
}

#include "gui/port_choice.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

PortChoice::PortChoice(tarvek::TransceiverHost& host, QWidget* dialog)
    : QWidget(dialog), host_(host), port_(host.main_settings().port_number) {
    setObjectName("port_choice");
    combo_ = new QComboBox(this);
    combo_->setObjectName("port_combo");
    auto* label = new QLabel("Port:", this);
    label->setObjectName("port_choice_label");
    label->setBuddy(combo_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(combo_);
    layout->addStretch(1);

    connect(combo_, &QComboBox::activated, this, [this](int index) {
        take(static_cast<std::uint8_t>(combo_->itemData(index).toUInt()));
    });
    // Ports open and close in the main window while a tool stands beside it: the list is read
    // again whenever the user comes back to the tool.
    if (dialog) dialog->installEventFilter(this);
    refresh();
}

void PortChoice::refresh() {
    if (locked_) return;
    const std::vector<tarvek::TransceiverHost::OpenPort> ports = host_.open_ports();
    std::uint8_t chosen = ports.empty() ? host_.main_settings().port_number : ports.front().number;
    {
        const QSignalBlocker block(combo_);
        combo_->clear();
        for (const tarvek::TransceiverHost::OpenPort& p : ports) {
            combo_->addItem(QString::fromStdString(p.name), p.number);
            if (p.number == port_) chosen = port_;
        }
        combo_->setCurrentIndex(combo_->findData(chosen));
    }
    setVisible(ports.size() > 1);
    take(chosen);
}

bool PortChoice::choose(std::uint8_t port) {
    if (locked_) return false;
    const int index = combo_->findData(port);
    if (index < 0) return false;
    combo_->setCurrentIndex(index);
    take(port);
    return true;
}

void PortChoice::set_locked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    combo_->setEnabled(!locked);
    if (!locked) refresh();
}

void PortChoice::take(std::uint8_t port) {
    if (port == port_) return;
    port_ = port;
    Q_EMIT port_chosen(port);
}

bool PortChoice::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) refresh();
    return QWidget::eventFilter(watched, event);
}

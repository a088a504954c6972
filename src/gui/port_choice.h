#pragma once

#include <QWidget>

#include <cstdint>

#include "app/transceiver_host.h"

class QComboBox;

// The "Port" choice of a tool dialog: which of the host's open ports the tool works on. Shown
// only while more than one port is open; with one it stands for that port, unseen, so the
// dialog looks and works as with a single bus.
class PortChoice : public QWidget {
    Q_OBJECT
  public:
    // Reads the open ports now and again whenever `dialog` is shown or activated.
    PortChoice(tarvek::TransceiverHost& host, QWidget* dialog);

    // The chosen port's number; the main port's while none is open.
    std::uint8_t port() const { return port_; }
    // The chosen port's transceiver; null while that port is not open.
    tarvek::CTransceiver_Lin* transceiver() const { return host_.transceiver_on(port_); }

    // Reads the open ports again: the choice stays while its port is open, else it goes to
    // the first (the main one). Nothing changes while locked.
    void refresh();
    // Chooses an open port; false (the choice as it was) for one that is not open or while locked.
    bool choose(std::uint8_t port);
    // Holds the choice while the tool runs on its port.
    void set_locked(bool locked);
    bool locked() const { return locked_; }

  Q_SIGNALS:
    // Another port was chosen, by the user or because the chosen one closed.
    void port_chosen(std::uint8_t port);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void take(std::uint8_t port);

    tarvek::TransceiverHost& host_;
    QComboBox* combo_;
    std::uint8_t port_;
    bool locked_ = false;
};

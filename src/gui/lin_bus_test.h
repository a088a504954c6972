#pragma once

#include <QDialog>
#include <QTimer>

#include "app/transceiver_host.h"
#include "sender/test_sender.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class PortChoice;

// The LIN test dialog ("LIN TestRoutines"): its buttons call TestSender on the transceiver of
// the chosen port (the main window's with one port open); frames that come back show in the
// monitor views, not here.
class LinBusTest : public QDialog {
    Q_OBJECT
  public:
    explicit LinBusTest(tarvek::TransceiverHost& host, QWidget* parent = nullptr);

    // The send-twice timer's period: the second copy goes out this long after the first.
    static constexpr int second_copy_ms = 20;

  private:
    void parse_master_data();
    void send();
    void show_outcome(tarvek::TestSender::Outcome outcome);
    tarvek::ChecksumModel checksum_model() const;

    tarvek::TransceiverHost& host_;
    tarvek::TestSender sender_;
    QTimer second_copy_;
    std::uint8_t second_copy_port_ = 0;
    PortChoice* port_;
    QLineEdit* identifier_;
    QLineEdit* length_;
    QLineEdit* master_data_;
    QButtonGroup* format_;
    QButtonGroup* checksum_;
    QCheckBox* send_twice_;
    QLabel* parse_note_;
    QLabel* send_status_;
};

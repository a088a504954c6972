#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/transceiver_host.h"
#include "diag/diag_job.h"
#include "diag/ldf_nodes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class PortChoice;

// LIN > "Diagnostics...": one request at a time to a node of a description file (or a NAD
// typed in), by named service with its parameters or as raw bytes, through the chosen
// port's transceiver, so the monitor goes on showing the bus. Shows the request and
// response frames and the decoded answer, and keeps a history that can be sent again.
class DiagDlg : public QDialog {
    Q_OBJECT
  public:
    explicit DiagDlg(tarvek::TransceiverHost& host, QWidget* parent = nullptr);
    ~DiagDlg() override;

    // Takes the nodes of a description file; false (with the reason shown) when it cannot
    // be read.
    bool load_file(const QString& path);
    const std::vector<tarvek::diag::DiagNode>& nodes() const { return nodes_; }
    bool busy() const { return job_ != nullptr; }

    // Polls a running exchange; the dialog's timer calls it.
    void poll();
    // The main window lets its transceiver go: a request under way on the main port is
    // cancelled first.
    void bus_gone();
    // The window lets the transceiver of `port` go: a request under way on it is cancelled.
    void port_gone(std::uint8_t port);

  private:
    struct Sent {
        std::uint8_t nad = 0;
        QString label;
        std::vector<std::uint8_t> message;
    };

    void pick_node(int index);
    void send();
    void resend();
    void start(const Sent& sent);
    void finish();
    void end_job();
    void load_port_file();
    void show_result(const QString& text);
    void choose_file();

    tarvek::TransceiverHost& host_;
    std::vector<tarvek::diag::DiagNode> nodes_;
    std::vector<Sent> history_;
    std::unique_ptr<tarvek::diag::DiagJob> job_;
    Sent running_;
    QTimer poll_timer_;

    PortChoice* port_;
    QLabel* file_label_;
    QComboBox* node_;
    QLineEdit* nad_;
    QComboBox* service_;
    QLineEdit* params_;
    QPushButton* send_;
    QPushButton* resend_;
    QPlainTextEdit* frames_;
    QLabel* result_;
    QListWidget* history_list_;
};

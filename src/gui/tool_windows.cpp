// The main window's tools, each a window of its own beside the log.
#include <QDialog>

#include "gui/diag_dlg.h"
#include "gui/lin_bus_test.h"
#include "gui/replay_dlg.h"
#include "gui/simulate_dlg.h"
#include "gui/tarvek_dlg.h"

void CTarvekDlg::show_tool(QDialog* tool) {
    // Closing a tool ends it: its state goes with the window.
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->setModal(false);
    tool->show();
    tool->raise();
    tool->activateWindow();
}

LinBusTest* CTarvekDlg::open_test() {
    if (!test_dlg_) test_dlg_ = new LinBusTest(*this, this);
    show_tool(test_dlg_);
    return test_dlg_;
}

DiagDlg* CTarvekDlg::open_diagnostics() {
    if (!diag_dlg_) {
        diag_dlg_ = new DiagDlg(*this, this);
        connect(this, &CTarvekDlg::bus_replaced, diag_dlg_, &DiagDlg::bus_gone);
    }
    show_tool(diag_dlg_);
    return diag_dlg_;
}

SimulateDlg* CTarvekDlg::open_simulate(const QString& ldf_path) {
    if (!simulate_dlg_) {
        simulate_dlg_ = new SimulateDlg(*this, ldf_path.toStdString(), this);
        connect(this, &CTarvekDlg::bus_replaced, simulate_dlg_, &SimulateDlg::bus_gone);
    }
    show_tool(simulate_dlg_);
    return simulate_dlg_;
}

ReplayDlg* CTarvekDlg::open_replay(const QString& capture_path) {
    if (!replay_dlg_) {
        replay_dlg_ = new ReplayDlg(*this, capture_path.toStdString(), this);
        connect(this, &CTarvekDlg::bus_replaced, replay_dlg_, &ReplayDlg::bus_gone);
    }
    show_tool(replay_dlg_);
    return replay_dlg_;
}

void CTarvekDlg::close_tools() {
    // Deleted now, while the window and its transceiver are whole: their destructors stop
    // what runs on the bus and ask the window for its transceiver.
    delete test_dlg_.data();
    delete diag_dlg_.data();
    delete simulate_dlg_.data();
    delete replay_dlg_.data();
}

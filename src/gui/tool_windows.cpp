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

namespace {
// The tool `slot` holds, made by `make` when there is none; a tool that works on the bus is
// told when the window lets its transceiver go.
template <class Tool, class Make>
Tool* tool_of(CTarvekDlg& window, QPointer<Tool>& slot, Make make) {
    if (!slot) {
        slot = make();
        if constexpr (requires { &Tool::bus_gone; })
            QObject::connect(&window, &CTarvekDlg::bus_replaced, slot.data(), &Tool::bus_gone);
        if constexpr (requires { &Tool::port_gone; })
            QObject::connect(&window, &CTarvekDlg::port_closing, slot.data(), &Tool::port_gone);
    }
    return slot.data();
}
} // namespace

LinBusTest* CTarvekDlg::open_test() {
    LinBusTest* tool = tool_of(*this, test_dlg_, [this] { return new LinBusTest(*this, this); });
    show_tool(tool);
    return tool;
}

DiagDlg* CTarvekDlg::open_diagnostics() {
    DiagDlg* tool = tool_of(*this, diag_dlg_, [this] { return new DiagDlg(*this, this); });
    show_tool(tool);
    return tool;
}

SimulateDlg* CTarvekDlg::open_simulate(const QString& ldf_path) {
    SimulateDlg* tool = tool_of(
        *this, simulate_dlg_, [&] { return new SimulateDlg(*this, ldf_path.toStdString(), this); });
    show_tool(tool);
    return tool;
}

ReplayDlg* CTarvekDlg::open_replay(const QString& capture_path) {
    ReplayDlg* tool = tool_of(
        *this, replay_dlg_, [&] { return new ReplayDlg(*this, capture_path.toStdString(), this); });
    show_tool(tool);
    return tool;
}

void CTarvekDlg::close_tools() {
    // Deleted now, while the window and its transceiver are whole: their destructors stop
    // what runs on the bus and ask the window for its transceiver.
    delete test_dlg_.data();
    delete diag_dlg_.data();
    delete simulate_dlg_.data();
    delete replay_dlg_.data();
}

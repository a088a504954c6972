#pragma once

// Two ports in one window on buses the test drives byte by byte.

#include "main_window_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/find_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/signal_view_model.h"

namespace tarvek::test {

inline constexpr std::int64_t ms = 1'000'000; // the steady clock's ticks
inline const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
inline const std::string door_ldf = TARVEK_SOURCE_DIR "/tests/data/ldf/door.ldf";

// A transceiver without a port on `number`: no receive thread, the test is its byte source.
inline std::unique_ptr<CTransceiver_Lin> portless(std::uint8_t number) {
    PortSettings settings;
    settings.port_number = number;
    settings.port_name = "COM" + std::to_string(number);
    return std::make_unique<CTransceiver_Lin>(settings, TransceiverEnvironment{});
}

// One frame's bytes from `start`, half a millisecond apart.
inline void send(CTransceiver_Lin& t, std::int64_t start, std::uint8_t id,
                 std::vector<std::uint8_t> data) {
    const std::uint8_t pid = protected_id(id);
    std::vector<std::uint8_t> bytes = {0x00, sync_byte, pid};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(enhanced_checksum(pid, data));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        t.byte_input(bytes[i], false, i == 0 ? line_error::brk : line_error::none,
                     start + static_cast<std::int64_t>(i) * ms / 2);
}

// A poll without a byte long after: the last frame ends by its time-out.
inline void quiet(CTransceiver_Lin& t, std::int64_t at = 2'000 * ms) {
    t.byte_input(0, true, line_error::idle, at);
}

// A signal view cell by the signal's name as the view shows it; "" when no row has it.
inline QString signal_cell(const CTarvekDlg& w, const QString& name, const char* column) {
    SignalViewModel* model = w.signal_model();
    const int at = model->column_of(column);
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == name)
            return model->index(r, at).data().toString().trimmed();
    return {};
}

// The log row Find selects for `text`, or -1 with the bar's note.
inline int find_row(CTarvekDlg& w, const QString& text, QString* note = nullptr) {
    w.find_bar()->text_edit()->setText(text);
    w.find_in_log(true);
    if (note) *note = w.find_bar()->note()->text();
    const QModelIndex current = w.log_view()->currentIndex();
    return current.isValid() && w.log_view()->selectionModel()->isRowSelected(current.row())
               ? current.row()
               : -1;
}

class TwoPortsTest : public MainWindowTest {
  protected:
    // The window with COM1 and COM2 on buses the test drives.
    CTarvekDlg& start_two() {
        CTarvekDlg& w = start("[Port parameters]\nShow welcome dialog on start up=1\n");
        w.set_transceiver(portless(1));
        w.set_transceiver_on(2, portless(2));
        return w;
    }
    // Frames of 0x10 and 0x20 on both buses, interleaved in time but fed port by port.
    void traffic(CTarvekDlg& w) {
        send(*w.transceiver_on(1), 0, 0x10, {1, 2, 3, 4});
        send(*w.transceiver_on(1), 100 * ms, 0x20, {5, 6, 7});
        send(*w.transceiver_on(2), 50 * ms, 0x10, {9});
        send(*w.transceiver_on(2), 150 * ms, 0x10, {8});
        quiet(*w.transceiver_on(1));
        quiet(*w.transceiver_on(2));
        pump();
    }
};

} // namespace tarvek::test

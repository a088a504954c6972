#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_decoding.h"
#include "monitor/port_decodings.h"

namespace tarvek {

// The rows of the signal view. With one bus, every signal of the main port's file under its
// own name. With several, every signal of each port's file, port by port, named by its port
// ("COM2:WindowReq") and counted by that port's decoding, so a frame of 0x10 on one bus never
// moves the signals another bus's file gives 0x10.
class PortSignalRows {
  public:
    PortSignalRows(const MonitorDecoding& main, const PortDecodings& ports);

    // Lays the rows out anew from the decodings as they are now: call after a port came or
    // went or a file was opened or closed. `ports`: the open buses; one or none is one bus.
    void lay_out(std::vector<std::uint8_t> ports);
    std::size_t size() const { return size_; }

    struct Row {
        const MonitorDecoding* decoding = nullptr; // null: no such row (any more)
        int signal = -1;                           // index into the decoding's signals
        std::string name;                          // as the view shows it
        std::string frame;                         // the frame that carries it, "" none
    };
    Row row(std::size_t row) const;

  private:
    struct Section {
        std::optional<std::uint8_t> port; // none: the main decoding, names as they are
        std::size_t first = 0;
        std::size_t count = 0;
    };
    const MonitorDecoding& decoding_of(const Section& section) const;

    const MonitorDecoding& main_;
    const PortDecodings& ports_;
    std::vector<Section> sections_;
    std::size_t size_ = 0;
};

} // namespace tarvek

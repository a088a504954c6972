#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "capture/pcap_format.h"
#include "capture/record_writer.h"

namespace tarvek {

// The 8-byte LIN pseudo-header followed by the data bytes: one packet of a LINKTYPE_LIN
// capture for one trace record; a wake-up record is a wake-up event packet.
std::vector<std::uint8_t> lin_packet(const LinFrameRecord& record);
// An event packet: the pseudo-header with message type 3 and the four bytes of the event
// code, most significant first.
std::vector<std::uint8_t> lin_event_packet(std::uint32_t code);
// The error bits of the pseudo-header for a record's state and identifier parity.
std::uint8_t lin_error_bits(const LinFrameRecord& record);

// The comment of a frame whose input ended inside it.
inline constexpr std::string_view pcapng_cut_comment = "cut: the input ended inside this frame";

// The packet comments that carry what the pseudo-header cannot: the measured time of a frame
// too long, header bytes other than break and sync, a state the error bits do not tell, and
// the mark of a frame cut by the end of its input. Tarvek's reader takes each of them back.
std::vector<std::string> pcapng_comments(const TraceEntry& entry);

// A pcapng file: section header, one interface per port (LINKTYPE_LIN, microsecond time
// stamps; interface N - 1 for port N, so a reader gives each record its port back), one
// enhanced packet block per record, little-endian. A bus sleep and a go-to-sleep event
// are event packets; a frame that took longer than it may carries the block's "packet too
// long" flag; the comments above go beside the packet.
class PcapngWriter final : public FileRecordWriter {
  public:
    // Takes ownership of an open file; `start_unix_us` is the wall-clock time of seconds 0.
    // `interface_names[i]` names the interface of port i + 1 (its device text): those
    // interfaces are described at once, the interface of any other port before its first
    // record, without a name.
    PcapngWriter(std::FILE* file, std::int64_t start_unix_us,
                 const std::vector<std::string>& interface_names = {});
    bool write_entry(const TraceEntry& entry, double seconds) override;

  private:
    bool put_interface(std::string_view name);
    bool put_packet(std::uint8_t port, const std::vector<std::uint8_t>& packet, double seconds,
                    const std::vector<std::uint8_t>& options);
    bool put_block(const std::vector<std::uint8_t>& block) {
        return put(block.data(), block.size());
    }

    std::int64_t start_us_;
    std::size_t interfaces_ = 0;
};

} // namespace tarvek

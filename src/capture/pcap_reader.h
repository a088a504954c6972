#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/capture_reader.h"

namespace tarvek {

// The records of a LINKTYPE_LIN capture, pcapng or classic pcap, in either byte order and
// from any writer. pcapng: every section and every interface; blocks other than the
// section header, interface description and packet blocks are stepped over; packets of
// interfaces of another link type are skipped (and counted). The port of a record is its
// interface's place in the section plus one, so a capture of two buses shows COM 1 and COM 2.
//
// Each packet is the 8-byte LIN pseudo-header and the data: frames keep identifier, data,
// checksum and checksum type; the error bits become the nearest state (checksum error:
// "Checksum"; no slave response: "NoAnswer" without data, "Timeout" with some; invalid
// identifier: "WrongFrame"; framing or overflow: "SyncBreak" without data, "Wrong End Byte"
// with some). The comments Tarvek's writer puts beside a packet give back what the
// pseudo-header cannot hold (see pcapng_comments). Event packets give wake-up, go-to-sleep
// (an event without frame bytes) and bus sleep after inactivity. A time stamp past a signed
// 64-bit count of microseconds and a payload length that disagrees with the packet's are
// faults at their block's offset.
class PcapReader final : public CaptureReader {
  public:
    explicit PcapReader(std::unique_ptr<CaptureInput> input);

  protected:
    bool read(CaptureRecord& out) override;

  private:
    struct Interface {
        std::uint16_t link_type = 0;
        bool decimal = true; // resolution 10^-exponent, else 2^-exponent
        std::uint8_t exponent = 6;
        std::int64_t offset_s = 0; // if_tsoffset
    };

    bool start();
    bool read_pcapng(CaptureRecord& out);
    bool read_pcap(CaptureRecord& out);
    bool read_section_header(std::uint64_t at);
    bool read_interface(const std::uint8_t* body, std::size_t length, std::uint64_t at);
    // A packet of one interface; true when it gave a record.
    bool packet(std::size_t interface, std::uint64_t stamp, const std::uint8_t* data,
                std::size_t length, std::uint64_t at, CaptureRecord& out, bool& failed);
    // The options behind an enhanced packet's data: the flag and comment of a frame too long.
    void packet_options(const std::uint8_t* options, std::size_t length, CaptureRecord& out) const;
    // Numbers in the byte order of the file.
    std::uint16_t u16(const std::uint8_t* p) const;
    std::uint32_t u32(const std::uint8_t* p) const;

    bool started_ = false;
    bool pcapng_ = true;
    bool big_endian_ = false; // the byte order of the file, or of its current section
    bool in_section_ = false;
    std::vector<Interface> interfaces_;
    std::int64_t last_time_us_ = 0;
    std::uint64_t records_ = 0;
};

// The state a LIN pseudo-header's error bits stand for; `length` is the number of data bytes.
FrameState state_from_lin_errors(std::uint8_t errors, std::size_t length);

} // namespace tarvek

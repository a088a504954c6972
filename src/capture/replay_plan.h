#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include "capture/capture_reader.h"
#include "capture/capture_record.h"
#include "lin/transceiver_lin.h"

namespace tarvek {

struct ReplayOptions {
    double speed = 1.0;                        // 2 plays twice as fast
    std::bitset<64> only = ~std::bitset<64>{}; // identifiers that are sent
    bool with_responses = false;               // every frame whole, for a bus without its slaves
    std::bitset<64> master_frames;             // frames the master publishes: always sent whole
    // A description file's frame lengths: the answer waited for where the capture saw none.
    FrameLengths lengths{};
    // The bus of a capture of several that is sent; none: the port of the first record.
    std::optional<std::uint8_t> port;
};

// The latest a send can be due, some 35 years after the start: as nanoseconds on a clock
// that has run for as long again it still fits a signed 64-bit count.
inline constexpr std::int64_t replay_due_limit_us = std::int64_t{1} << 50;

// One send of a replay: a frame for the transceiver, or the wake-up byte.
struct ReplaySend {
    std::int64_t due_us = 0;              // after the start of the replay
    std::array<std::uint8_t, 9> buffer{}; // identifier, then the data bytes
    int count = 1;                        // 1 the header alone, -1 the wake-up byte
    ChecksumModel model = ChecksumModel::classic;
    std::uint8_t expected_length = 0; // data bytes of the answer, 0 when the capture had none
};

// Puts a replay's send on the bus. The receive side waits for the answer length the capture
// saw, else the description file's, else eight bytes, so that an answer that comes now is
// read whole.
bool send_replayed(CTransceiver_Lin& transceiver, const ReplaySend& send);

// What the replay of one capture record sends, or nothing (a broken header, an identifier
// left out, an event that is not sent). Times run from `first_us`, the first record's time,
// divided by the speed. As master, a frame goes as its header, so the slave that publishes
// it answers; the master's own frames, the master request 0x3C and, with
// `with_responses`, every frame that had an answer go whole, with the model they had. An
// interface's go-to-sleep event goes as the go-to-sleep command.
std::optional<ReplaySend> replay_send(const CaptureRecord& capture, std::int64_t first_us,
                                      const ReplayOptions& options);

// How long a send holds the bus at `baud` bit/s: the header and the answer it asks for, at
// 10 bits a byte and a tenth more for the gaps. A replay played faster than the bus can
// carry waits for this, so frames never overlap on the wire.
std::int64_t bus_time_us(const ReplaySend& send, std::uint32_t baud);

// The sends of a whole capture in order, read ahead one at a time: what the command line
// and the window's replay both step through. A send is due at its capture time, but never
// before the send before it has left the bus.
class ReplayQueue {
  public:
    ReplayQueue(CaptureReader& reader, ReplayOptions options, std::uint32_t baud);

    // The next send, or null at the end of the capture (or at its fault: reader().error()).
    const ReplaySend* peek();
    // Microseconds after the start when the peeked send is due.
    std::int64_t due_us() const;
    // The peeked send went out `now_us` after the start.
    void sent(std::int64_t now_us);
    std::uint64_t sent_count() const { return sent_; }
    // Records of the other ports of the capture, stepped over: one bus is replayed at a time.
    std::uint64_t other_port_records() const { return other_ports_; }
    CaptureReader& reader() { return reader_; }

  private:
    CaptureReader& reader_;
    ReplayOptions options_;
    std::uint32_t baud_;
    std::optional<std::int64_t> first_us_;
    std::optional<std::uint8_t> port_;
    std::uint64_t other_ports_ = 0;
    std::optional<ReplaySend> next_;
    std::int64_t bus_free_us_ = 0;
    std::uint64_t sent_ = 0;
};

} // namespace tarvek

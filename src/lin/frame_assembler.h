#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "lin/lin_frame_record.h"
#include "lin/trace_entry.h"

namespace tarvek {

// The data length (1..8) of each identifier's frame where it is known; 0 where it is not.
using FrameLengths = std::array<std::uint8_t, 64>;

// The byte input of the receive path: turns the stream of received bytes, with their
// line-error codes and time stamps, into finished trace records.
//
// A frame starts at a break (byte 0x00 flagged as break or framing error) or at a
// software break (an unflagged 0x00 directly followed by 0x55). The break byte, the sync
// byte and the protected identifier fill the header; then the expected number of data bytes
// plus the checksum fill the data field. The expected number is what the sender announced for
// the answer to its own header (announce()), else the length a description file gives the
// identifier (set_frame_lengths()), else 8 (the passive rule). A record is finished:
//  - when all expected bytes arrived: state 0 with the matching model, else 3 "Checksum";
//  - when a break, the inter-byte time-out, the end of the stream or the end of its longest
//    time ends it early (a frame takes at most 1.4 x its nominal time: a plain 0x00 after
//    that, with a margin for the stamps, starts what comes next, a new header when 0x55
//    follows; and no byte read later than the read delay after that belongs to it):
//      header incomplete: 2 "SyncBreak" (a break whose next byte is not 0x55 ends at once);
//      no data byte: 6 "NoAnswer";
//      the bytes so far close a valid checksum: 0, a frame shorter than expected, which is
//      how a passive monitor sees every frame whose length it was not told;
//      the bytes before a last 0x80 close a valid checksum (or there are none): the frame
//      as it was, then the 0x80 as a wake-up record;
//      otherwise 1 "Timeout", length = bytes arrived - 1 (the last one taken as checksum);
//    but when the end of the stream comes while a frame whose bytes close none is open
//    (its time not run out), the frame was cut, not ended by the bus: the entry says so
//    (TraceEntry::cut) and its record holds the header bytes that came and every response
//    byte as data, with no checksum;
//  - when a software break arrives in the data field and the bytes before it close a valid
//    checksum: 8 "swBreak", and the new frame starts with the 0x00 0x55 seen.
// A 0x80 outside a frame is a wake-up record of its own (LinFrameRecord::is_wakeup). Other
// bytes outside a frame (noise) are kept in the header of a record that ends as 2
// "SyncBreak", so nothing on the line goes unseen.
// Every record is stamped with the time of its last byte (the moment it was complete on the
// bus), gets the next sequence number and, with a known rate, the timing of its frame. A
// line quiet for the sleep time is a bus sleep entry; the first record after it wakes the bus.
class FrameAssembler {
  public:
    using Emit = std::function<void(const TraceEntry&)>;

    struct Config {
        std::uint8_t port = 1;
        std::int64_t timeout_ticks = 0; // inter-byte time-out; <= 0 turns it off
        // The time stamps' clock rate and the bus rate. Without a clock rate frames are not
        // timed and the bus never falls asleep.
        std::int64_t ticks_per_second = 0;
        std::uint32_t baud_rate = 19200;
    };

    FrameAssembler(const Config& config, Emit emit);

    void input(std::uint8_t byte, bool no_byte, std::uint8_t error, std::int64_t time);

    // The sender's word on the answer to the header of `pid` it sends at `since`: `length`
    // data bytes (0: the length coded by the identifier bits, above 8: 8). It holds for the
    // first header of `pid` that starts at or after `since`, and only for that one, so the
    // traffic after it is read by the passive rule again. May be called from another thread.
    void announce(std::uint8_t pid, std::uint8_t length, std::int64_t since);

    // The lengths known from a description file, for the headers from now on; all zero
    // brings back the passive rule. May be called from another thread.
    void set_frame_lengths(const FrameLengths& lengths);

    // Called on the input's thread the moment a header's protected identifier arrives, before
    // any response byte: a slave answers from here.
    using HeaderSeen = std::function<void(std::uint8_t pid, std::int64_t time)>;
    void set_header_seen(HeaderSeen hook) { header_seen_ = std::move(hook); }

    // LIN slaves fall asleep after 4 s without traffic.
    static constexpr double sleep_seconds = 4.0;
    // An announcement whose header did not come within this time is dropped.
    static constexpr double announce_seconds = 1.0;
    // Bytes are stamped when read, by a thread the system may let wait a few milliseconds:
    // the slack past a frame's longest time before a plain 0x00 can no longer belong to it.
    static constexpr double stamp_margin_seconds = 0.005;
    // A USB adapter that keeps its latency timer (16 ms) hands bytes over that much later:
    // past the longest time and this, a frame takes no byte at all.
    static constexpr double read_delay_seconds = 0.02;

  private:
    enum class Phase { idle, garbage, header, data };

    struct Announcement {
        bool armed = false;
        std::uint8_t pid = 0;
        std::uint8_t length = 0;
        std::int64_t since = 0;
    };

    void start_record();
    void start_header(std::int64_t break_time);
    void finish(FrameState state, ChecksumModel model, std::int64_t end_time);
    void finish_early(bool end_of_input = false);
    void finish_cut();
    void emit_wakeup(std::int64_t time);
    void emit(TraceEntry& entry);
    bool try_software_break(std::uint8_t byte, std::int64_t time);
    bool closes_frame(unsigned bytes, ChecksumModel& model) const;
    unsigned expected_for(std::uint8_t pid);
    void check_sleep(std::int64_t time);

    Config config_;
    Emit emit_;
    HeaderSeen header_seen_;
    double bit_ticks_ = 0;
    std::int64_t sleep_ticks_ = 0;
    std::int64_t announce_ticks_ = 0;

    std::mutex announce_mutex_; // guards the announcement and the lengths
    Announcement announcement_;
    FrameLengths lengths_{};

    Phase phase_ = Phase::idle;
    LinFrameRecord record_{};
    unsigned header_count_ = 0;
    unsigned data_count_ = 0;
    unsigned expected_ = 8;
    // The last moment a byte can belong to the open frame; 0 while unknown.
    std::int64_t frame_deadline_ = 0;
    std::int64_t margin_ticks_ = 0;
    std::int64_t read_delay_ticks_ = 0;
    // Stamps of the header bytes (break, sync, identifier) and of the data bytes.
    std::int64_t header_times_[3] = {};
    std::int64_t data_times_[LinFrameRecord::data_capacity] = {};
    // Stamps of the last two bytes kept as noise, for a software break that ends them.
    std::int64_t garbage_last_ = 0;
    std::int64_t garbage_prev_ = 0;
    bool last_was_plain_zero_ = false;
    bool last_was_plain_ = false;
    std::int64_t last_time_ = 0;
    std::uint8_t sequence_ = 0;

    bool started_ = false;
    bool asleep_ = false;
    bool wake_pending_ = false;
    std::int64_t last_traffic_ = 0;
};

} // namespace tarvek

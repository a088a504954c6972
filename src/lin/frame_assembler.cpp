#include "lin/frame_assembler.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "lin/frame_timing.h"
#include "lin/lin_rules.h"
#include "serial/device.h"

namespace tarvek {

FrameAssembler::FrameAssembler(const Config& config, Emit emit)
    : config_(config), emit_(std::move(emit)) {
    if (config_.ticks_per_second > 0) {
        const auto ticks = static_cast<double>(config_.ticks_per_second);
        if (config_.baud_rate > 0) bit_ticks_ = ticks / config_.baud_rate;
        sleep_ticks_ = std::llround(sleep_seconds * ticks);
        announce_ticks_ = std::llround(announce_seconds * ticks);
        margin_ticks_ = std::llround(stamp_margin_seconds * ticks);
        read_delay_ticks_ = std::llround(read_delay_seconds * ticks);
    }
}

void FrameAssembler::announce(std::uint8_t pid, std::uint8_t length, std::int64_t since) {
    std::lock_guard lock(announce_mutex_);
    announcement_ = {true, pid, length, since};
}

void FrameAssembler::set_frame_lengths(const FrameLengths& lengths) {
    std::lock_guard lock(announce_mutex_);
    lengths_ = lengths;
}

unsigned FrameAssembler::expected_for(std::uint8_t pid) {
    constexpr unsigned passive = 8;
    std::lock_guard lock(announce_mutex_);
    Announcement& a = announcement_;
    const std::int64_t start = header_times_[0];
    if (a.armed && announce_ticks_ > 0 && start - a.since > announce_ticks_) a.armed = false;
    // Another node's header (a master of the bus's own) before the echo of ours is read by
    // the other rules.
    if (a.armed && a.pid == pid && start >= a.since) {
        a.armed = false;
        return a.length == 0 ? lin1x_response_length(pid) : std::min<unsigned>(a.length, 8);
    }
    const std::uint8_t known = lengths_[pid & 0x3F];
    // A header with wrong parity bits names no frame of the file.
    if (known > 0 && protected_id(pid & 0x3F) == pid) return std::min<unsigned>(known, 8);
    return passive;
}

void FrameAssembler::start_record() {
    record_ = LinFrameRecord{};
    record_.port = config_.port;
    header_count_ = 0;
    data_count_ = 0;
    last_was_plain_zero_ = false;
    last_was_plain_ = false;
    frame_deadline_ = 0;
}

void FrameAssembler::start_header(std::int64_t break_time) {
    start_record();
    record_.header[0] = 0x00;
    header_times_[0] = break_time;
    header_count_ = 1;
    phase_ = Phase::header;
}

void FrameAssembler::emit(TraceEntry& entry) {
    if (wake_pending_ && entry.is_record()) {
        entry.wakes_bus = !entry.record.is_wakeup();
        wake_pending_ = false;
    }
    if (emit_) emit_(entry);
}

void FrameAssembler::finish(FrameState state, ChecksumModel model, std::int64_t end_time) {
    record_.state = state;
    record_.checksum_model = model;
    if (record_.data_length == 255) record_.data_length = 0;
    record_.time_stamp = end_time;
    record_.sequence = ++sequence_;
    TraceEntry entry;
    entry.record = record_;
    if (phase_ == Phase::data && state != FrameState::no_answer && data_count_ > 0) {
        // The response is the data bytes and the checksum in its slot.
        const unsigned last = std::min<unsigned>(record_.data_length, data_count_ - 1);
        entry.timing =
            measure_frame(header_times_[1], header_times_[2], std::span(data_times_, last + 1),
                          record_.data_length, bit_ticks_);
    }
    phase_ = Phase::idle;
    last_was_plain_zero_ = false;
    emit(entry);
}

void FrameAssembler::emit_wakeup(std::int64_t time) {
    TraceEntry entry;
    entry.record.port = config_.port;
    entry.record.data_length = 1;
    entry.record.data[0] = wakeup_byte;
    entry.record.time_stamp = time;
    entry.record.sequence = ++sequence_;
    emit(entry);
}

bool FrameAssembler::closes_frame(unsigned bytes, ChecksumModel& model) const {
    model = detect_checksum_model(record_.protected_id(), std::span(record_.data, bytes - 1),
                                  record_.data[bytes - 1]);
    return model != ChecksumModel::unknown;
}

// The end of the input inside a frame's time: the record keeps what came and no more.
void FrameAssembler::finish_cut() {
    TraceEntry entry;
    entry.cut = true;
    entry.record = record_;
    LinFrameRecord& r = entry.record;
    if (phase_ == Phase::header) {
        r.state = FrameState::sync_break;
        r.data_length = 0;
        entry.header_count = static_cast<std::uint8_t>(header_count_);
    } else {
        r.state = data_count_ == 0 ? FrameState::no_answer : FrameState::timeout;
        r.data_length = static_cast<std::uint8_t>(data_count_);
        r.data[data_count_] = 0;
    }
    r.checksum_model = ChecksumModel::unknown;
    r.time_stamp = data_count_ > 0 ? data_times_[data_count_ - 1] : last_time_;
    r.sequence = ++sequence_;
    phase_ = Phase::idle;
    last_was_plain_zero_ = false;
    emit(entry);
}

// The frame ends before its expected length: see the class comment for the states.
void FrameAssembler::finish_early(bool end_of_input) {
    switch (phase_) {
    case Phase::idle:
        return;
    case Phase::garbage:
        finish(FrameState::sync_break, ChecksumModel::unknown, last_time_);
        return;
    case Phase::header:
        if (end_of_input)
            finish_cut();
        else
            finish(FrameState::sync_break, ChecksumModel::unknown, last_time_);
        return;
    case Phase::data:
        break;
    }
    const unsigned n = data_count_;
    ChecksumModel model = ChecksumModel::unknown;
    // A frame still open at the end of the input is within its time (one whose time ran out
    // was finished before): the end cut it, unless its bytes make a whole frame.
    if (n == 0 && end_of_input) {
        finish_cut();
        return;
    }
    if (n == 0) {
        record_.data_length = 0;
        finish(FrameState::no_answer, ChecksumModel::unknown, header_times_[2]);
        return;
    }
    if (n >= 2 && closes_frame(n, model)) {
        record_.data_length = static_cast<std::uint8_t>(n - 1);
        finish(FrameState::ok, model, data_times_[n - 1]);
        return;
    }
    // A wake-up sent after a frame that was not told its length: the frame stays as it was.
    if (record_.data[n - 1] == wakeup_byte && last_was_plain_ &&
        (n == 1 || (n >= 3 && closes_frame(n - 1, model)))) {
        const std::int64_t wakeup_time = data_times_[n - 1];
        record_.data[n - 1] = 0;
        if (n == 1) {
            record_.data_length = 0;
            finish(FrameState::no_answer, ChecksumModel::unknown, header_times_[2]);
        } else {
            record_.data_length = static_cast<std::uint8_t>(n - 2);
            finish(FrameState::ok, model, data_times_[n - 2]);
        }
        emit_wakeup(wakeup_time);
        return;
    }
    if (end_of_input) {
        finish_cut();
        return;
    }
    record_.data_length = static_cast<std::uint8_t>(std::min(n - 1, 8u));
    finish(FrameState::timeout, ChecksumModel::unknown, data_times_[n - 1]);
}

// An unflagged 0x00 then 0x55 inside the data field: a break that the line did not flag.
// It counts only when the bytes before the 0x00 close a frame with a valid checksum.
bool FrameAssembler::try_software_break(std::uint8_t byte, std::int64_t time) {
    if (byte != sync_byte || !last_was_plain_zero_ || data_count_ < 3) return false;
    const unsigned n = data_count_ - 1; // bytes before the 0x00
    ChecksumModel model = ChecksumModel::unknown;
    if (!closes_frame(n, model)) return false;
    const std::int64_t zero_time = data_times_[n];
    record_.data[n] = 0; // the 0x00 belongs to the next frame
    record_.data_length = static_cast<std::uint8_t>(n - 1);
    finish(FrameState::sw_break, model, data_times_[n - 1]);
    start_header(zero_time);
    record_.header[1] = sync_byte;
    header_times_[1] = time;
    header_count_ = 2;
    return true;
}

void FrameAssembler::check_sleep(std::int64_t time) {
    if (sleep_ticks_ <= 0 || asleep_ || time - last_traffic_ <= sleep_ticks_) return;
    finish_early(); // without a time-out a frame would still be open after seconds of quiet
    asleep_ = true;
    TraceEntry entry;
    entry.kind = TraceEntry::Kind::bus_sleep;
    entry.record.port = config_.port;
    entry.record.data_length = 0;
    entry.record.time_stamp = last_traffic_ + sleep_ticks_;
    if (emit_) emit_(entry);
}

void FrameAssembler::input(std::uint8_t byte, bool no_byte, std::uint8_t error, std::int64_t time) {
    if (!started_) {
        started_ = true;
        last_traffic_ = time;
    }
    if (phase_ != Phase::idle && config_.timeout_ticks > 0 &&
        time - last_time_ > config_.timeout_ticks)
        finish_early();
    // Nothing can still belong to a frame whose longest time ran out, even read late.
    if (phase_ == Phase::data && frame_deadline_ != 0 && time > frame_deadline_ + read_delay_ticks_)
        finish_early();
    check_sleep(time);
    if (no_byte) {
        if (error == line_error::closed) finish_early(true);
        return;
    }
    last_traffic_ = time;
    if (asleep_) {
        asleep_ = false;
        wake_pending_ = true;
    }

    const bool flagged = (error & (line_error::brk | line_error::framing)) != 0;
    const bool plain_zero = byte == 0 && !flagged;
    if (byte == 0 && flagged) {
        // A break ends whatever was open and starts a new header.
        finish_early();
        last_time_ = time;
        start_header(time);
        return;
    }
    if (byte == wakeup_byte && !flagged && (phase_ == Phase::idle || phase_ == Phase::garbage)) {
        if (phase_ == Phase::garbage)
            finish(FrameState::sync_break, ChecksumModel::unknown, last_time_);
        last_time_ = time;
        emit_wakeup(time);
        return;
    }
    last_time_ = time;
    // A plain 0x00 past the frame's longest time is no byte of it: it may start the next
    // header, a break the line did not flag.
    if (phase_ == Phase::data && plain_zero && frame_deadline_ != 0 && time > frame_deadline_)
        finish_early();

    switch (phase_) {
    case Phase::idle:
        start_record();
        phase_ = Phase::garbage;
        [[fallthrough]];
    case Phase::garbage:
        if (byte == sync_byte && last_was_plain_zero_) {
            // Software break outside a frame: what came before the 0x00 is kept as noise.
            record_.header[--header_count_] = 0;
            if (header_count_ > 0)
                finish(FrameState::sync_break, ChecksumModel::unknown, garbage_prev_);
            start_header(garbage_last_);
            record_.header[1] = sync_byte;
            header_times_[1] = time;
            header_count_ = 2;
            return;
        }
        garbage_prev_ = garbage_last_;
        garbage_last_ = time;
        record_.header[header_count_++] = byte;
        last_was_plain_zero_ = plain_zero;
        if (header_count_ == LinFrameRecord::header_capacity)
            finish(FrameState::sync_break, ChecksumModel::unknown, time);
        return;
    case Phase::header:
        header_times_[header_count_] = time;
        record_.header[header_count_++] = byte;
        if (header_count_ == 2 && byte != sync_byte) {
            finish(FrameState::sync_break, ChecksumModel::unknown, time);
            return;
        }
        if (header_count_ == 3) {
            expected_ = expected_for(byte);
            phase_ = Phase::data;
            // The identifier ends at least 34 bits (break, delimiter, sync, identifier) after
            // the break starts, and the frame at most 1.4 x its nominal time after that start.
            constexpr double header_bits = 34;
            if (bit_ticks_ > 0)
                frame_deadline_ =
                    time + std::llround((frame_limit_bits(expected_) - header_bits) * bit_ticks_) +
                    margin_ticks_;
            if (header_seen_) header_seen_(byte, time);
        }
        return;
    case Phase::data:
        if (try_software_break(byte, time)) return;
        data_times_[data_count_] = time;
        record_.data[data_count_++] = byte;
        last_was_plain_zero_ = plain_zero;
        last_was_plain_ = !flagged;
        if (data_count_ == expected_ + 1) {
            record_.data_length = static_cast<std::uint8_t>(expected_);
            ChecksumModel model = ChecksumModel::unknown;
            const bool ok = closes_frame(data_count_, model);
            finish(ok ? FrameState::ok : FrameState::checksum, model, time);
        }
        return;
    }
}

} // namespace tarvek

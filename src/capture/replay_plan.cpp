#include "capture/replay_plan.h"

#include <algorithm>
#include <cmath>

#include "lin/lin_rules.h"

namespace tarvek {

std::optional<ReplaySend> replay_send(const CaptureRecord& capture, std::int64_t first_us,
                                      const ReplayOptions& options) {
    ReplaySend send;
    const double speed = options.speed > 0 ? options.speed : 1.0;
    // A long gap played slowly is a wait of centuries: it waits as long as a clock can count
    // rather than overflow on the way to the clock's ticks.
    const double due = static_cast<double>(capture.time_us - first_us) / speed;
    send.due_us = due >= static_cast<double>(replay_due_limit_us)    ? replay_due_limit_us
                  : due <= -static_cast<double>(replay_due_limit_us) ? -replay_due_limit_us
                                                                     : std::llround(due);
    if (capture.event == CaptureEvent::wakeup) {
        send.count = -1;
        return send;
    }
    // A quiet bus is no frame: there is nothing to send.
    if (capture.event == CaptureEvent::bus_sleep) return std::nullopt;
    // An interface's go-to-sleep event holds no bytes: the master sends the command itself,
    // the master request with 00 and seven FF.
    if (capture.event == CaptureEvent::go_to_sleep) {
        if (!options.only.test(0x3C)) return std::nullopt;
        send.buffer = {0x3C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        send.count = 9;
        send.expected_length = 8;
        return send;
    }
    const LinFrameRecord& r = capture.record;
    // Without a whole header there is no identifier to send.
    if (r.state == FrameState::sync_break) return std::nullopt;
    const std::uint8_t id = r.protected_id() & 0x3F;
    if (!options.only.test(id)) return std::nullopt;
    send.buffer[0] = id;
    const std::size_t n = r.data_length <= 8 ? r.data_length : 0;
    send.expected_length = n > 0 ? static_cast<std::uint8_t>(n) : options.lengths[id];
    const bool answered = n > 0 && r.state != FrameState::no_answer;
    const bool whole =
        answered && (options.with_responses || options.master_frames.test(id) || id == 0x3C);
    if (whole) {
        std::copy(r.data, r.data + n, send.buffer.begin() + 1);
        send.count = static_cast<int>(n) + 1;
        // The diagnostic frames always use the classic checksum; others keep what they had,
        // and a frame whose model was not found gets the enhanced one of LIN 2.x.
        send.model = id >= 0x3C || r.checksum_model == ChecksumModel::classic
                         ? ChecksumModel::classic
                         : ChecksumModel::enhanced;
    }
    return send;
}

bool send_replayed(CTransceiver_Lin& transceiver, const ReplaySend& send) {
    if (send.count < 0) return transceiver.send_wakeup();
    const std::uint8_t expected = send.expected_length > 0 ? send.expected_length : 8;
    return transceiver.send_frame(SendRequest::from_buffer(
        std::span(send.buffer.data(), static_cast<std::size_t>(send.count)), send.model, expected));
}

std::int64_t bus_time_us(const ReplaySend& send, std::uint32_t baud) {
    if (baud == 0) return 0;
    // Break, delimiter, sync and identifier; then data and checksum.
    const int bits = send.count < 0 ? 10 : 34 + 10 * (send.expected_length + 1);
    return static_cast<std::int64_t>(bits) * 1'100'000 / baud;
}

ReplayQueue::ReplayQueue(CaptureReader& reader, ReplayOptions options, std::uint32_t baud)
    : reader_(reader), options_(options), baud_(baud) {}

const ReplaySend* ReplayQueue::peek() {
    CaptureRecord capture;
    while (!next_ && reader_.next(capture)) {
        if (!port_) port_ = options_.port.value_or(capture.record.port);
        if (capture.record.port != *port_) {
            ++other_ports_;
            continue;
        }
        if (!first_us_) first_us_ = capture.time_us;
        next_ = replay_send(capture, *first_us_, options_);
    }
    return next_ ? &*next_ : nullptr;
}

std::int64_t ReplayQueue::due_us() const {
    return next_ ? std::max(next_->due_us, bus_free_us_) : bus_free_us_;
}

void ReplayQueue::sent(std::int64_t now_us) {
    if (!next_) return;
    bus_free_us_ = now_us + bus_time_us(*next_, baud_);
    next_.reset();
    ++sent_;
}

} // namespace tarvek

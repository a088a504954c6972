#include "diag/transceiver_link.h"

#include <algorithm>

#include "lin/lin_rules.h"

namespace tarvek::diag {

namespace {
constexpr std::size_t frame_tail = 9; // eight data bytes and the checksum
} // namespace

TransceiverLink::TransceiverLink(CTransceiver_Lin& transceiver, Clock& clock,
                                 std::function<void()> idle)
    : transceiver_(transceiver), clock_(clock), idle_(std::move(idle)) {
    if (!idle_) idle_ = [this] { clock_.sleep_ms(1); };
    transceiver_.subscribe(trace_);
}

TransceiverLink::~TransceiverLink() {
    transceiver_.unsubscribe(trace_);
}

std::optional<std::vector<std::uint8_t>> TransceiverLink::exchange(const std::uint8_t* buffer,
                                                                   int count, std::uint8_t pid,
                                                                   std::int64_t deadline) {
    trace_.clear(); // what came before answers nothing of ours
    const std::int64_t sent_at = clock_.now();
    // Diagnostic frames carry eight bytes and the classic checksum.
    const auto request = SendRequest::from_buffer(
        std::span(buffer, static_cast<std::size_t>(count)), ChecksumModel::classic, 8);
    if (!transceiver_.send_frame(request)) return std::nullopt;
    std::vector<TraceEntry> entries;
    for (;;) {
        entries.clear();
        trace_.pop_batch(entries, trace_.capacity());
        for (const TraceEntry& e : entries) {
            const LinFrameRecord& r = e.record;
            if (!e.is_record() || r.time_stamp < sent_at || r.header[1] != sync_byte ||
                r.protected_id() != pid)
                continue;
            // Eight data bytes and a checksum in their slot, right or wrong: the caller
            // judges them. Fewer, or a frame cut short, carry no message.
            const bool whole = !e.cut && r.data_length == 8 &&
                               (r.state == FrameState::ok || r.state == FrameState::checksum);
            if (!whole) return std::nullopt;
            return std::vector<std::uint8_t>(r.data, r.data + frame_tail);
        }
        if (clock_.now() >= deadline || transceiver_.device_lost()) return std::nullopt;
        idle_();
    }
}

bool TransceiverLink::send_request(const DiagFrame& frame, int timeout_ms) {
    std::uint8_t buffer[9] = {master_request_id};
    std::copy(frame.begin(), frame.end(), buffer + 1);
    const std::int64_t deadline = clock_.now() + clock_.ticks_from_seconds(timeout_ms / 1000.0);
    const auto echo = exchange(buffer, 9, protected_id(master_request_id), deadline);
    return echo && std::equal(frame.begin(), frame.end(), echo->begin());
}

std::optional<DiagFrame> TransceiverLink::poll_response() {
    const std::uint8_t header[1] = {slave_response_id};
    // Break, sync, identifier and nine bytes with the 40 % slack a frame may take, and the
    // delay of a USB adapter.
    const double baud =
        transceiver_.settings().baud_rate ? transceiver_.settings().baud_rate : 19200.0;
    const double seconds = (34 + 10 * frame_tail) * 1.4 / baud + 0.004;
    const auto tail = exchange(header, 1, protected_id(slave_response_id),
                               clock_.now() + clock_.ticks_from_seconds(seconds));
    if (!tail) return std::nullopt;
    DiagFrame data;
    std::copy_n(tail->begin(), 8, data.begin());
    if (classic_checksum(data) != (*tail)[8]) return std::nullopt;
    return data;
}

} // namespace tarvek::diag

/*
 * Judges a LIN trace against the tables of a description file and the check rules, and hands out
 * each departure as a finding. add() takes the entries in trace order; check_record() runs the
 * identifier, response and timing checks, then passes the header to schedule_, whose judgements
 * come back through judged(). A judgement may concern an earlier header, so hold() keeps the
 * findings sorted by entry and release() emits only those before the header still waiting. The
 * stamp resolution and the share of frames stamped in a burst, both gathered on the way, decide
 * which timing checks apply. finish() belongs after the last entry and before summary().
 */
#include "monitor/conformance_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "lin/frame_timing.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {

constexpr int master_request_id = 0x3C;
constexpr int slave_response_id = 0x3D;
// A frame can take no less than its nominal time; stamps that make it much shorter came in
// a burst.
constexpr double alike_share = 0.9;

std::string fixed3(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Bytes after the header: the data and the checksum, none without an answer.
unsigned response_bytes(const LinFrameRecord& r) {
    if (r.state == FrameState::no_answer || r.data_length > 8) return 0;
    return r.data_length + 1u;
}

} // namespace

// The array is indexed by the enum's value, so its order must follow the declaration of CheckKind.
std::string_view check_kind_name(CheckKind kind) {
    static constexpr std::array<std::string_view, check_kind_count> names = {
        "slot_order", "slot_delay", "no_response", "unknown_id", "length",         "checksum_model",
        "checksum",   "frame_time", "value",       "p2_min",     "schedule_switch"};
    return names[static_cast<std::size_t>(kind)];
}

// A change of schedule table is reported and counted like the other kinds, but it is an event and
// no fault, so the sum leaves it out.
std::uint64_t CheckSummary::faults() const {
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < check_kind_count; ++k)
        if (static_cast<CheckKind>(k) != CheckKind::schedule_switch) n += counts[k];
    return n;
}

// The callback given to schedule_ holds this, so a copied or moved object would still report to
// the old one. schedule_ is built from rules_, not from the parameter, which has been moved from
// by then.
ConformanceCheck::ConformanceCheck(const RuntimeTables& tables, CheckRules rules,
                                   CheckOptions options, Emit emit)
    : tables_(tables), rules_(std::move(rules)), options_(options), emit_(std::move(emit)),
      decoder_(tables),
      schedule_(tables, rules_.sporadic_slots, options.schedule,
                [this](const SeenHeader& h, const SlotJudgement& j) { judged(h, j); }) {
    // A baud rate in the options wins over the file's. With 1,000,000 ticks per second and 19200
    // baud, a bit lasts about 52.08 ticks.
    const std::uint32_t baud = options_.baud_rate ? options_.baud_rate : tables.baud_rate();
    if (baud > 0) bit_ticks_ = static_cast<double>(options_.ticks_per_second) / baud;
    frame_by_id_.fill(-1);
    for (int id = 0; id < 64; ++id)
        frame_by_id_[static_cast<std::size_t>(id)] = tables.find_frame_by_id(id);
    // Rules are looked up by frame index, so there must be one per frame of the tables; frames
    // without a given rule get a default one.
    rules_.frames.resize(tables.frames.size());
}

double ConformanceCheck::ms(std::int64_t ticks) const {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(options_.ticks_per_second);
}

std::string ConformanceCheck::frame_name(int frame) const {
    return frame >= 0 ? tables_.frames[static_cast<std::size_t>(frame)].name : "unknown";
}

// The index counts sleeps, wake-ups and cut frames too, so a finding's entry number is the
// position in the whole trace.
void ConformanceCheck::add(const TraceEntry& entry) {
    const std::uint64_t index = entries_++;
    if (!entry.is_record()) {
        // The schedule starts over when the bus wakes; no delay spans a sleep.
        after_gap_ = true;
        // A response header after the sleep must not be measured against a request sent before it.
        request_open_ = false;
        return;
    }
    // A frame the end of the input cut says nothing about the bus.
    if (!entry.cut && !entry.record.is_wakeup()) check_record(entry, index);
    release();
}

// The schedule goes first, so that judgements it still makes reach held_ before the last release.
void ConformanceCheck::finish() {
    schedule_.finish();
    release();
}

// The resolution is the greatest common divisor of the forward steps between stamps. Stamps 1000,
// 1016 and 1040 give steps of 16 and 24, and so a resolution of 8. It can only get finer as
// records arrive. An equal or earlier stamp adds no step but becomes the base of the next one.
void ConformanceCheck::note_stamp(std::int64_t stamp) {
    if (have_stamp_ && stamp > last_stamp_)
        resolution_ = std::gcd(resolution_, stamp - last_stamp_);
    have_stamp_ = true;
    last_stamp_ = stamp;
}

// Tells whether a frame's measured length can be relied on. A frame with a nominal length of 124
// bits must measure at least 111.6; less means that its bytes were stamped in a burst. An unknown
// bit time also fails the test.
bool ConformanceCheck::frame_resolved(const LinFrameRecord& r, const FrameTiming& t) const {
    if (!t.measured || !std::isfinite(t.frame_bits) || bit_ticks_ <= 0) return false;
    if (t.frame_bits < alike_share * nominal_frame_bits(r.data_length)) return false;
    // A byte lasts ten bit times; stamps coarser than that cannot time a frame.
    return resolution_ > 0 && static_cast<double>(resolution_) <= 10 * bit_ticks_;
}

// Delays count only while no more than half of the timed frames were stamped in a burst. A delay
// is the difference of two stamps, so two steps of the resolution must fit into the allowed
// deviation: with 1 ms of jitter and 0.5 ms of tolerance, stamps may step by 0.75 ms at most.
bool ConformanceCheck::delays_measurable() const {
    if (resolution_ == 0 || alike_ * 2 > timed_) return false;
    return ms(resolution_) * 2 <= rules_.jitter_ms + options_.tolerance_ms;
}

// One answer serves all nodes, so the shortest P2_min decides: if that is 20 ms, the stamps must
// resolve 10 ms or better. The first lookup gives a value even when no nodes are listed.
bool ConformanceCheck::p2_measurable() const {
    double shortest = rules_.p2_min_ms(0x7F);
    for (const CheckRules::Node& n : rules_.nodes)
        shortest = std::min(shortest, n.p2_min_ms);
    return resolution_ > 0 && ms(resolution_) * 2 <= shortest;
}

// The stamp is noted before any return, so that records which are no frames still refine the
// resolution. The two identifier checks return early as well: such a header never reaches the
// schedule, and after_gap_ stays set for the next known one.
void ConformanceCheck::check_record(const TraceEntry& entry, std::uint64_t index) {
    const LinFrameRecord& r = entry.record;
    note_stamp(r.time_stamp);
    // A record that ended in its header (noise, a broken sync) is no frame.
    if (r.state == FrameState::sync_break) return;
    ++frames_;
    const std::uint8_t pid = r.protected_id();
    const int id = pid & 0x3F;
    // Headers without an answer are left out of both counts, since they have no response bytes
    // whose stamps could be compared.
    const bool timed =
        entry.timing.measured && std::isfinite(entry.timing.frame_bits) && response_bytes(r) > 0;
    if (timed) {
        ++timed_;
        if (entry.timing.frame_bits < alike_share * nominal_frame_bits(r.data_length)) ++alike_;
    }
    // The parity bits are recomputed from the six identifier bits. Identifier 0x01 is sent as
    // 0xC1, so a received 0x41 is reported here and not looked up as frame 0x01.
    if (pid != protected_id(static_cast<std::uint8_t>(id))) {
        hold(CheckKind::unknown_id, index, r.time_stamp, id, -1,
             "protected identifier " + hex2(pid) + " has wrong parity bits (" + hex2(id) + " is " +
                 hex2(protected_id(static_cast<std::uint8_t>(id))) + ")",
             hex2(protected_id(static_cast<std::uint8_t>(id))), hex2(pid));
        return;
    }
    const int frame = frame_by_id_[static_cast<std::size_t>(id)];
    if (frame < 0) {
        hold(CheckKind::unknown_id, index, r.time_stamp, id, -1,
             "identifier " + hex2(id) + " is not in the file", std::monostate{},
             static_cast<double>(id));
        return;
    }
    // The header's start: the frame's measured time, else its nominal time, before the stamp.
    const double bits = timed && frame_resolved(r, entry.timing) ? entry.timing.frame_bits
                                                                 : 34.0 + 10.0 * response_bytes(r);
    // The stamp is taken as the frame's end. Eight data bytes and a checksum make 34 + 90 = 124
    // bits, about 6458 ticks at 52.08 ticks per bit; a header without an answer goes back only 34
    // bits.
    const std::int64_t start =
        r.time_stamp - static_cast<std::int64_t>(std::llround(bits * bit_ticks_));
    check_p2(r, id, frame, start, index);
    check_response(r, id, frame, index);
    // The limit is tested only on a resolved frame, because coarse stamps could make a normal one
    // look too long. ms(1) is one tick in milliseconds, so bit_ms is the length of a bit.
    if (entry.timing.too_long() && frame_resolved(r, entry.timing)) {
        const double bit_ms = ms(1) * bit_ticks_;
        const double seen = entry.timing.frame_bits * bit_ms;
        const double limit = entry.timing.limit_bits * bit_ms;
        hold(CheckKind::frame_time, index, r.time_stamp, id, frame,
             frame_name(frame) + " took " + fixed3(seen) + " ms, longer than T_frame_max " +
                 fixed3(limit) + " ms",
             limit, seen);
    }
    // judged() may run inside this call, for this header or an earlier one. The gap flag therefore
    // travels with the header it belongs to, and is cleared only once a header has carried it.
    schedule_.add({id, start, index, r.time_stamp, frame, after_gap_});
    after_gap_ = false;
}

// The steps run from coarse to fine: silence, length, checksum, checksum model, signal values. A
// finding of the first three ends the check, because the later ones would judge bytes that cannot
// be relied on. A wrong checksum model does not, since the data itself was read whole.
void ConformanceCheck::check_response(const LinFrameRecord& r, int id, int frame,
                                      std::uint64_t index) {
    const RtFrame& f = tables_.frames[static_cast<std::size_t>(frame)];
    const CheckRules::FrameRule& rule = rules_.frames[static_cast<std::size_t>(frame)];
    const std::string& name = f.name;
    if (r.state == FrameState::no_answer) {
        if (!rule.may_stay_silent)
            hold(CheckKind::no_response, index, r.time_stamp, id, frame,
                 "no response to the header of " + name,
                 static_cast<double>(expected_response_length(f)), 0.0);
        return;
    }
    const bool read_whole = r.state == FrameState::ok || r.state == FrameState::sw_break;
    const bool bad_sum = r.state == FrameState::checksum || r.state == FrameState::timeout;
    if ((!read_whole && !bad_sum) || r.data_length > 8) return;
    // Two slaves answering one event-triggered header collide: the master resolves that
    // through its collision table, and the spoilt answer is no fault of its own.
    if (!f.carried.empty() && bad_sum) return;
    // An event-triggered frame has the length of the frame that answered.
    int layout = frame;
    if (!f.carried.empty()) {
        decoder_.decode(r, decoded_);
        // Without knowing which frame answered, there is no length to compare with.
        if (decoded_.carried < 0) return;
        layout = decoded_.carried;
    }
    const int expected = expected_response_length(tables_.frames[static_cast<std::size_t>(layout)]);
    // If the file gives 8 bytes and the answer stops after 3, the record holds 2 data bytes and a
    // supposed checksum, so 3 are reported. An answer with all 8 but no checksum also ends here,
    // recorded with 7.
    if (r.data_length != expected) {
        // Passively read, an answer that broke off ends as a time-out, its last byte taken for
        // the checksum: the fault is its length, not its sum.
        const int got = r.state == FrameState::timeout ? r.data_length + 1 : r.data_length;
        const std::string bytes = std::to_string(got) + (got == 1 ? " byte" : " bytes");
        hold(CheckKind::length, index, r.time_stamp, id, frame,
             (r.state == FrameState::timeout ? "the answer to " + name + " broke off after " + bytes
                                             : name + " answered with " + bytes) +
                 "; the file gives " + std::to_string(expected) + " data bytes",
             static_cast<double>(expected), static_cast<double>(got));
        return;
    }
    const std::span<const std::uint8_t> data(r.data, r.data_length);
    const std::uint8_t classic = classic_checksum(data);
    const std::uint8_t enhanced = enhanced_checksum(r.protected_id(), data);
    // The length is right at this point, so a time-out is treated like a wrong checksum.
    if (bad_sum) {
        const std::uint8_t want =
            rule.checksum_model == ChecksumModel::classic ? classic : enhanced;
        hold(CheckKind::checksum, index, r.time_stamp, id, frame,
             name + ": checksum " + hex2(r.checksum()) + " is wrong; the " +
                 std::string(checksum_model_text(rule.checksum_model)) + " checksum is " +
                 hex2(want),
             hex2(want), hex2(r.checksum()));
        return;
    }
    // When both models give the same byte, the record cannot show which one the node used, so
    // nothing is reported.
    if (classic != enhanced && r.checksum_model != rule.checksum_model)
        hold(CheckKind::checksum_model, index, r.time_stamp, id, frame,
             name + " has the " + std::string(checksum_model_text(r.checksum_model)) +
                 " checksum; its node uses the " +
                 std::string(checksum_model_text(rule.checksum_model)),
             std::string(checksum_model_text(rule.checksum_model)),
             std::string(checksum_model_text(r.checksum_model)));
    check_values(r, id, frame, index);
}

// Decodes into decoded_, which check_response() uses too; that method has already copied the index
// it needs. Signals missing from the answer have no value to judge, and a signal without an
// encoding is named with an empty one.
void ConformanceCheck::check_values(const LinFrameRecord& r, int id, int frame,
                                    std::uint64_t index) {
    decoder_.decode(r, decoded_);
    for (const DecodedSignal& s : decoded_.signals) {
        if (s.missing || !s.reading.uncovered) continue;
        const RtSignal& signal = tables_.signals[static_cast<std::size_t>(s.signal)];
        const std::string encoding =
            signal.encoding >= 0 ? tables_.encodings[static_cast<std::size_t>(signal.encoding)].name
                                 : std::string();
        hold(CheckKind::value, index, r.time_stamp, id, frame,
             signal.name + " = " + std::to_string(s.reading.raw) + " is not covered by " + encoding,
             std::monostate{}, static_cast<double>(s.reading.raw));
    }
}

// Pairs a master request with the next slave response header. Only a request read whole opens a
// pair, and a failed one drops the request before it. Headers of other frames in between leave the
// pair open.
void ConformanceCheck::check_p2(const LinFrameRecord& r, int id, int frame, std::int64_t start,
                                std::uint64_t index) {
    if (id == master_request_id) {
        request_open_ = r.state == FrameState::ok && r.data_length >= 1;
        request_nad_ = r.data[0];
        request_end_ = r.time_stamp;
        return;
    }
    if (id != slave_response_id || !request_open_) return;
    // Only the first response header is measured; later ones follow another response and not the
    // request.
    request_open_ = false;
    const double p2 = rules_.p2_min_ms(request_nad_);
    // The gap runs from the end of the request to the start of the response header. With a request
    // ending at 100 ms and a header starting at 123.5 ms, the gap is 23.5 ms, which a P2_min of 50
    // ms turns into a finding unless the tolerance covers the rest.
    const double gap = ms(start - request_end_);
    if (p2_measurable() && gap + options_.tolerance_ms < p2)
        hold(CheckKind::p2_min, index, r.time_stamp, id, frame,
             "the response header came " + fixed3(gap) + " ms after the request to NAD " +
                 hex2(request_nad_) + "; its P2_min is " + fixed3(p2) + " ms",
             p2, gap);
}

// Called by schedule_ with its verdict on a header, possibly after later records were checked.
// Findings therefore take entry, stamp and frame from h and not from the record at hand.
void ConformanceCheck::judged(const SeenHeader& h, const SlotJudgement& j) {
    using Kind = SlotJudgement::Kind;
    const auto table_name = [this](int t) {
        return tables_.schedules[static_cast<std::size_t>(t)].name;
    };
    // A slot as the file writes it: the frame, or the command with its arguments.
    const auto slot_name = [&](int slot) {
        const RtEntry& e = tables_.schedules[static_cast<std::size_t>(j.table)]
                               .entries[static_cast<std::size_t>(slot)];
        return e.text.empty() ? frame_name(e.frame) : e.text;
    };
    const std::string name = frame_name(h.frame);
    switch (j.kind) {
    case Kind::switched:
        hold(CheckKind::schedule_switch, h.entry, h.stamp, h.id, h.frame,
             "schedule table " + table_name(j.previous_table) + " switched to " +
                 table_name(j.table),
             table_name(j.previous_table), table_name(j.table));
        break;
    case Kind::skipped:
        hold(CheckKind::slot_order, h.entry, h.stamp, h.id, h.frame,
             (j.missing == 1
                  ? "slot " + slot_name(j.due_slot) + " missing"
                  : std::to_string(j.missing) + " slots missing from " + slot_name(j.due_slot)) +
                 " before " + name + " in table " + table_name(j.table),
             slot_name(j.due_slot), name);
        break;
    case Kind::out_of_place:
        hold(CheckKind::slot_order, h.entry, h.stamp, h.id, h.frame,
             "header of " + name + " where " + slot_name(j.due_slot) + " was due in table " +
                 table_name(j.table),
             slot_name(j.due_slot), name);
        break;
    case Kind::not_in_table:
        hold(CheckKind::slot_order, h.entry, h.stamp, h.id, h.frame,
             "header of " + name + " is not in table " + table_name(j.table),
             j.due_slot >= 0 ? FindingValue(slot_name(j.due_slot)) : FindingValue(), name);
        break;
    case Kind::in_order:
        // A negative delay means that there is none to compare. With 10 ms in the table and 0.6 ms
        // allowed, a header after 10.5 ms passes and one after 10.7 ms is reported.
        if (j.delay_ms >= 0 && !h.after_gap && delays_measurable()) {
            const double seen = ms(h.start - previous_start_);
            const double allowed = rules_.jitter_ms + options_.tolerance_ms;
            if (std::fabs(seen - j.delay_ms) > allowed)
                hold(CheckKind::slot_delay, h.entry, h.stamp, h.id, h.frame,
                     name + " started " + fixed3(seen) + " ms after " +
                         frame_name(previous_frame_) + "; table " + table_name(j.table) +
                         " gives " + fixed3(j.delay_ms) + " ms (allowed +-" + fixed3(allowed) +
                         " ms)",
                     j.delay_ms, seen);
        }
        break;
    case Kind::found:
    case Kind::unscheduled:
        break;
    }
    // Set after the switch, so that the delay above is still measured from the header judged
    // before. Judgements without a finding set it too, or the next delay would span several slots.
    previous_start_ = h.start;
    previous_frame_ = h.frame;
}

void ConformanceCheck::hold(CheckKind kind, std::uint64_t index, std::int64_t stamp, int id,
                            int frame, std::string text, FindingValue expected, FindingValue seen) {
    Finding f{kind, index, stamp, id, frame, std::move(text), std::move(expected), std::move(seen)};
    // Findings of a header come later than those of the records after it: keep entry order.
    const auto at = std::upper_bound(held_.begin(), held_.end(), index,
                                     [](std::uint64_t i, const Finding& h) { return i < h.entry; });
    // upper_bound places a finding behind those with the same entry number, so findings of one
    // entry keep the order in which they were made.
    held_.insert(at, std::move(f));
}

// Emits the front of held_ up to the entry whose header still waits for its judgement. With
// findings for entries 4, 7 and 9 and header 7 waiting, only 4 goes out, since the schedule may
// yet add to 7. The loop indexes held_ while emit_ runs, so the callback must not call add() or
// finish() on this object.
void ConformanceCheck::release() {
    if (held_.empty()) return;
    std::uint64_t waiting = 0;
    const bool any = schedule_.waiting(waiting);
    std::size_t n = 0;
    // Counted as they go out, so that the counts are those of the findings told so far.
    for (; n < held_.size() && (!any || held_[n].entry < waiting); ++n) {
        ++counts_[static_cast<std::size_t>(held_[n].kind)];
        emit_(held_[n]);
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

// The counts cover released findings only, so a summary taken before finish() can lack those still
// held. Whether a check was measurable is judged by the figures as they stand now.
CheckSummary ConformanceCheck::summary() const {
    CheckSummary s;
    s.schedule = schedule_.first_table();
    s.frames = frames_;
    s.counts = counts_;
    const auto stamps = [this]() -> std::string {
        if (resolution_ == 0) return "stamps: fewer than two records to judge them by";
        if (alike_ * 2 > timed_)
            return "stamps: the bytes of " + std::to_string(alike_) + " of " +
                   std::to_string(timed_) + " frames were stamped alike";
        return "stamps resolve " + fixed3(ms(resolution_)) + " ms";
    };
    const bool frames_timed = timed_ > alike_ * 2 && resolution_ > 0 && bit_ticks_ > 0 &&
                              static_cast<double>(resolution_) <= 10 * bit_ticks_;
    if (!frames_timed) {
        // The reasons go from the most basic to the finest: no byte times at all, bytes stamped in
        // a burst, then stamps too coarse for a byte.
        if (timed_ == 0)
            s.not_measurable.emplace_back(CheckKind::frame_time,
                                          "stamps: the frames carry no times of their bytes");
        else if (alike_ * 2 > timed_)
            s.not_measurable.emplace_back(CheckKind::frame_time, stamps());
        else
            s.not_measurable.emplace_back(CheckKind::frame_time,
                                          stamps() + ", coarser than a byte time (" +
                                              fixed3(ms(1) * bit_ticks_ * 10) + " ms)");
    }
    if (!delays_measurable()) {
        std::string why = stamps();
        // The allowed deviation is added only when coarse stamps are the reason; for too few
        // records or burst stamps it would explain nothing.
        if (resolution_ > 0 && alike_ * 2 <= timed_)
            why += "; the delays are allowed +-" +
                   fixed3(rules_.jitter_ms + options_.tolerance_ms) + " ms";
        s.not_measurable.emplace_back(CheckKind::slot_delay, why);
    }
    if (!p2_measurable()) s.not_measurable.emplace_back(CheckKind::p2_min, stamps());
    return s;
}

} // namespace tarvek

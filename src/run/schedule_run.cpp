#include "run/schedule_run.h"

#include <algorithm>
#include <ctime>

#include "lin/frame_timing.h"
#include "lin/lin_rules.h"
#include "serial/receive_thread.h"

namespace tarvek {

ScheduleRun::ScheduleRun(const RuntimeTables& tables, CTransceiver_Lin& transceiver, Clock& clock,
                         bool realtime, SlotTiming timing)
    : tables_(tables), transceiver_(transceiver), clock_(clock), realtime_(realtime),
      timing_(timing), values_(initial_values(tables)) {
    // The longest frame at the port's rate, and room for a receive thread that a busy
    // machine let wait: a frame still open when its slot ended is finished by then.
    const double baud =
        transceiver_.settings().baud_rate ? transceiver_.settings().baud_rate : 19200.0;
    settle_ticks_ = clock_.ticks_from_seconds(frame_limit_bits(8) / baud + 0.1);
    transceiver_.subscribe(trace_);
}

ScheduleRun::~ScheduleRun() {
    stop();
    transceiver_.unsubscribe(trace_);
}

void ScheduleRun::join() {
    if (thread_.joinable()) thread_.join();
}

void ScheduleRun::select_schedule(int index) {
    stop();
    pending_schedule_.store(-1);
    schedule_.store(index);
    next_.store(0);
}

void ScheduleRun::switch_schedule(int index) {
    if (!running_.load()) {
        select_schedule(index);
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= tables_.schedules.size()) return;
    if (tables_.schedules[static_cast<std::size_t>(index)].entries.empty()) return;
    pending_schedule_.store(index);
}

void ScheduleRun::start() {
    if (running_.load()) return;
    join();
    // A switch asked for just as the last turn ended applies to this start.
    if (const int pending = pending_schedule_.exchange(-1); pending >= 0) {
        schedule_.store(pending);
        next_.store(0);
    }
    const int schedule = schedule_.load();
    if (schedule < 0 || static_cast<std::size_t>(schedule) >= tables_.schedules.size()) return;
    if (tables_.schedules[static_cast<std::size_t>(schedule)].entries.empty()) return;
    stop_.store(false);
    {
        // What came while stopped answers no frame of this run; once every slot before is
        // evaluated, it need not be kept.
        std::lock_guard lock(mutex_);
        std::lock_guard heard(heard_mutex_);
        if (captures_.empty()) {
            trace_.clear();
            heard_.clear();
        }
    }
    running_.store(true);
    thread_ = std::thread([this] { run(); });
}

void ScheduleRun::stop() {
    stop_.store(true);
    join();
    running_.store(false);
}

void ScheduleRun::capture(int entry, int frame, const SendBuffer& sent, std::int64_t sent_at) {
    Capture c;
    c.entry = entry;
    c.frame = frame;
    c.sent = sent;
    c.sent_at = sent_at;
    c.captured_at = clock_.now();
    std::lock_guard lock(mutex_);
    captures_.push_back(std::move(c));
}

// Sleeps (in steps short enough to notice a stop) until the spin stretch before `deadline`,
// then spins to it; false when stopped.
bool ScheduleRun::wait_for(std::int64_t deadline) {
    const std::int64_t spin = clock_.ticks_from_seconds(timing_.spin_us / 1e6);
    const std::int64_t step = clock_.ticks_from_seconds(0.005);
    while (!stop_.load()) {
        const std::int64_t now = clock_.now();
        const std::int64_t wake = deadline - spin;
        if (now >= wake) break;
        clock_.sleep_until(std::min(wake, now + step));
    }
    if (stop_.load()) return false;
    clock_.wait_until(deadline);
    return true;
}

namespace {
double thread_cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
} // namespace

void ScheduleRun::run() {
    if (realtime_) request_realtime_scheduling();
    const double cpu_start = thread_cpu_now();
    int schedule = schedule_.load();
    const RtSchedule* table = &tables_.schedules[static_cast<std::size_t>(schedule)];
    const std::int64_t one_ms = clock_.ticks_from_seconds(0.001);
    const std::int64_t resync = clock_.ticks_from_seconds(timing_.resync_us / 1e6);
    std::int64_t deadline = clock_.now();
    {
        std::lock_guard lock(mutex_);
        run_start_ = deadline;
    }
    long turns_done = 0;
    int previous = -1;
    int previous_frame = -1;
    SendBuffer previous_sent;
    std::int64_t previous_sent_at = 0;
    auto capture_previous = [&] {
        capture(previous, previous_frame, previous_sent, previous_sent_at);
        previous = -1;
    };

    while (wait_for(deadline)) {
        if (previous >= 0) capture_previous();
        if (const int pending = pending_schedule_.exchange(-1); pending >= 0) {
            schedule = pending;
            table = &tables_.schedules[static_cast<std::size_t>(schedule)];
            schedule_.store(schedule);
            next_.store(0);
        }

        const int index = next_.load();
        const RtEntry& entry = table->entries[static_cast<std::size_t>(index)];
        SendBuffer buffer;
        {
            std::lock_guard lock(mutex_);
            buffer = build_send_buffer(tables_, entry, values_);
        }
        const std::int64_t sent_at = clock_.now();
        if (entry.frame >= 0) transceiver_.send_frame(buffer.request());
        const std::int64_t late = sent_at - deadline;
        if (log_lateness_.load()) {
            std::lock_guard lock(mutex_);
            // A measurement that forgets to take its figures must not grow without end.
            if (lateness_.size() < lateness_limit) lateness_.push_back(late);
        }
        // Jitter stays on the absolute grid; a slot that went out far too late becomes the new
        // reference, so the slots after it keep their full time.
        if (late > resync) {
            deadline += late;
            grid_shift_.fetch_add(late);
        }
        // A slot never runs shorter than 1 ms: a zero delay would spin the bus full.
        deadline += std::max(entry.delay_ms, 1) * one_ms;

        previous = index;
        previous_frame = entry.frame;
        previous_sent = buffer;
        previous_sent_at = sent_at;
        const int next = index + 1 == static_cast<int>(table->entries.size()) ? 0 : index + 1;
        next_.store(next);
        if (next == 0) {
            const long turns = turns_.load();
            if (turns > 0 && ++turns_done >= turns) {
                // The last slot ends after its own delay; its answer is taken then.
                if (wait_for(deadline)) capture_previous();
                break;
            }
        }
    }
    if (previous >= 0) capture_previous();
    {
        std::lock_guard lock(mutex_);
        thread_cpu_seconds_ = thread_cpu_now() - cpu_start;
    }
    running_.store(false);
}

bool ScheduleRun::slot_finished(const Capture& capture, bool stopped) {
    const std::int64_t settled = capture.captured_at + settle_ticks_;
    for (;;) {
        {
            std::lock_guard lock(heard_mutex_);
            const std::size_t before = heard_.size();
            trace_.pop_batch(heard_, trace_capacity);
            for (std::size_t i = before; i < heard_.size(); ++i)
                newest_heard_ = std::max(newest_heard_, heard_[i].record.time_stamp);
            // A record of a later slot: the receive path is done with this one.
            if (newest_heard_ >= capture.captured_at) return true;
        }
        if (clock_.now() >= settled) return true;
        if (!stopped) return false;
        clock_.sleep_ms(1);
    }
}

SlotOutcome ScheduleRun::evaluate(const Capture& c) {
    std::vector<TraceEntry> slot;
    {
        std::lock_guard lock(heard_mutex_);
        // Entries before the slot's send came while no frame of the run was out; entries
        // after its end belong to later slots.
        std::vector<TraceEntry> later;
        for (const TraceEntry& e : heard_) {
            if (e.record.time_stamp >= c.captured_at)
                later.push_back(e);
            else if (e.record.time_stamp >= c.sent_at)
                slot.push_back(e);
        }
        heard_.swap(later);
    }
    SlotOutcome o;
    o.entry = c.entry;
    o.frame = c.frame;
    for (const TraceEntry& e : slot) {
        const std::vector<std::uint8_t> bytes = wire_bytes_of(e);
        o.received.insert(o.received.end(), bytes.begin(), bytes.end());
    }
    const int id = c.sent.bytes[0];
    const LinFrameRecord* heard = slot_answer(slot, id);
    o.evaluation = evaluate_answer(heard, id, c.sent.model);
    // The record keeps the wire's stamp; a slot that heard nothing is stamped at its send.
    if (!heard) o.evaluation.record.time_stamp = c.sent_at;
    o.evaluation.record.port = transceiver_.settings().port_number;
    return o;
}

std::vector<SlotOutcome> ScheduleRun::take_outcomes() {
    std::vector<Capture> captures;
    std::int64_t run_start = 0;
    {
        std::lock_guard lock(mutex_);
        captures.swap(captures_);
        run_start = run_start_;
    }
    const bool stopped = !running_.load();
    std::vector<SlotOutcome> outcomes;
    std::size_t done = 0;
    for (; done < captures.size() && slot_finished(captures[done], stopped); ++done) {
        const Capture& c = captures[done];
        SlotOutcome o = evaluate(c);
        o.ms_since_start = clock_.seconds(c.captured_at - run_start) * 1000.0;
        o.ms_since_previous = previous_evaluation_ < 0
                                  ? 0.0
                                  : clock_.seconds(c.captured_at - previous_evaluation_) * 1000.0;
        previous_evaluation_ = c.captured_at;

        if (o.evaluation.ok() && o.frame >= 0) {
            const RtFrame& frame = tables_.frames[static_cast<std::size_t>(o.frame)];
            if (frame.slave_published) {
                std::lock_guard lock(mutex_);
                for (const RtPlacement& p : frame.signals) {
                    if (p.rejected) continue;
                    const RtSignal& s = tables_.signals[static_cast<std::size_t>(p.signal)];
                    if (signal_fits(s, p.offset, static_cast<int>(o.evaluation.data.size())))
                        values_[static_cast<std::size_t>(p.signal)] =
                            unpack_signal(o.evaluation.data, s, p.offset);
                }
            }
        }
        outcomes.push_back(std::move(o));
    }
    if (done < captures.size()) {
        // Slots whose records the receive path has not finished wait for the next take.
        std::lock_guard lock(mutex_);
        captures_.insert(captures_.begin(), captures.begin() + static_cast<std::ptrdiff_t>(done),
                         captures.end());
    }
    return outcomes;
}

SignalValue ScheduleRun::value(int signal) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(signal) < values_.size()
               ? values_[static_cast<std::size_t>(signal)]
               : SignalValue{};
}

void ScheduleRun::set_value(int signal, SignalValue value) {
    std::lock_guard lock(mutex_);
    if (static_cast<std::size_t>(signal) < values_.size())
        values_[static_cast<std::size_t>(signal)] = std::move(value);
}

std::vector<std::int64_t> ScheduleRun::take_lateness() {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> out;
    out.swap(lateness_);
    return out;
}

double ScheduleRun::thread_cpu_seconds() const {
    std::lock_guard lock(mutex_);
    return thread_cpu_seconds_;
}

} // namespace tarvek

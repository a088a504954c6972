#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "cluster/runtime_tables.h"
#include "cluster/send_buffer.h"
#include "cluster/signal_codec.h"
#include "lin/transceiver_lin.h"
#include "run/answer.h"
#include "serial/clock.h"

namespace tarvek {

// One evaluated slot, ready for display.
struct SlotOutcome {
    int entry = -1;
    int frame = -1;
    Evaluation evaluation;
    std::vector<std::uint8_t> received; // every byte the slot heard, for the hex dump
    double ms_since_previous = 0;       // since the previous evaluation
    double ms_since_start = 0;          // since the start of the run
};

// How the slot thread waits: it sleeps until `spin_us` before a slot's deadline and spins the
// rest, so a slot costs the processor only that stretch. A slot sent more than `resync_us`
// late (the thread woke late) moves the later deadlines by its lateness: the frames after it
// keep their full slot time instead of going out back to back to catch up.
struct SlotTiming {
    int spin_us = 200;
    int resync_us = 500;
};

// Runs one schedule table of the runtime tables as bus master.
//
// Slot n starts at start + the sum of the delays of the entries before it, so delays never
// add up the latency of each slot. The waiting and the sending happen on one thread of its
// own for the whole run (every turn): at each slot it notes when the previous slot ended and
// sends the next frame, announcing the length of its answer to the receive path. The slot's
// answer is the receive path's record of it: the trace entries stamped between the slot's
// send and its end, matched by identifier. Evaluation and decoding happen on the caller's
// thread in take_outcomes(), once the receive path has finished each slot's records. The
// clock must be the transceiver's: slots and records meet by its counter.
class ScheduleRun {
  public:
    ScheduleRun(const RuntimeTables& tables, CTransceiver_Lin& transceiver, Clock& clock,
                bool realtime = true, SlotTiming timing = {});
    // Trace entries held for evaluation: far more than a run's slots make between two takes.
    static constexpr std::size_t trace_capacity = 1u << 16;
    ~ScheduleRun();
    ScheduleRun(const ScheduleRun&) = delete;
    ScheduleRun& operator=(const ScheduleRun&) = delete;

    // Selecting a table stops the run and starts again from its first entry.
    void select_schedule(int index);
    // Switches tables without stopping: the slot under way keeps its time, and the next slot
    // sends the new table's first entry. Stopped, it is select_schedule.
    void switch_schedule(int index);
    int schedule() const { return schedule_.load(); }
    int next_entry() const { return next_.load(); }

    // Start goes on from the next entry; stop takes the answer to the last frame sent.
    void start();
    void stop();
    bool running() const { return running_.load(); }
    // The run stops after the answer to the table's last entry of its `turns`-th turn, counted
    // from start(); 0 runs until stopped.
    void set_turns(long turns) { turns_.store(turns); }
    void set_one_turn(bool on) { set_turns(on ? 1 : 0); }

    SignalValue value(int signal) const;
    // A new value for a signal, sent from the next slot on.
    void set_value(int signal, SignalValue value);

    // Evaluates the slots whose records are finished, oldest first. Stopped, it waits (at
    // most a frame's longest time and a little) for the answer to the last slot.
    std::vector<SlotOutcome> take_outcomes();

    // For measurements: while on, how late each slot's send started against its deadline, in
    // clock ticks, is kept until taken (at most lateness_limit figures).
    static constexpr std::size_t lateness_limit = 1u << 20;
    void set_lateness_log(bool on) { log_lateness_.store(on); }
    std::vector<std::int64_t> take_lateness();
    // Processor time the slot thread used in its last run (seconds; 0 before a run ended).
    double thread_cpu_seconds() const;
    // How far slots sent too late have moved the grid of deadlines in all (clock ticks).
    std::int64_t grid_shift() const { return grid_shift_.load(); }

  private:
    struct Capture {
        int entry = -1;
        int frame = -1; // taken when the slot ran: the table may change before evaluation
        SendBuffer sent;
        std::int64_t sent_at = 0;     // just before the slot's send
        std::int64_t captured_at = 0; // the slot's end: the next slot's start, or the stop
    };

    void run();
    bool wait_for(std::int64_t deadline);
    void capture(int entry, int frame, const SendBuffer& sent, std::int64_t sent_at);
    void join();
    // Takes what the receive path finished into heard_; true when the slot is complete.
    bool slot_finished(const Capture& capture, bool stopped);
    SlotOutcome evaluate(const Capture& capture);

    const RuntimeTables& tables_;
    CTransceiver_Lin& transceiver_;
    Clock& clock_;
    bool realtime_;
    SlotTiming timing_;
    std::atomic<int> schedule_{0};
    std::atomic<int> pending_schedule_{-1};
    std::atomic<int> next_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<long> turns_{0};
    std::atomic<bool> log_lateness_{false};
    std::atomic<std::int64_t> grid_shift_{0};
    std::thread thread_;
    // Ticks after a slot's end within which the receive path finishes its last frame.
    std::int64_t settle_ticks_ = 0;

    // The receive path's trace, subscribed for the run's life; read on the caller's thread.
    RecordQueue trace_{trace_capacity};
    std::mutex heard_mutex_; // guards heard_ and newest_heard_
    std::vector<TraceEntry> heard_;
    std::int64_t newest_heard_ = 0;

    mutable std::mutex mutex_; // guards everything below
    std::vector<SignalValue> values_;
    std::vector<Capture> captures_;
    std::vector<std::int64_t> lateness_;
    std::int64_t run_start_ = 0;
    std::int64_t previous_evaluation_ = -1;
    double thread_cpu_seconds_ = 0;
};

} // namespace tarvek

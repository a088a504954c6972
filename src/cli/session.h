#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/record_writer.h"
#include "cli/device_args.h"
#include "cli/json_value.h"
#include "cli/ldf_fields.h"
#include "cluster/runtime_tables.h"
#include "cluster/signal_codec.h"
#include "ldf/ldf.h"
#include "lin/transceiver_lin.h"
#include "monitor/bus_statistics.h"
#include "run/schedule_run.h"
#include "run/slave_sim.h"
#include "serial/clock.h"

namespace tarvek::cli {

struct SessionOptions {
    std::string device;
    std::optional<std::string> ldf;
    std::optional<std::uint32_t> baud;
    std::optional<std::string> record; // the whole session, beside the record command's
};

// The lines a session writes: records, events and replies, each whole under one lock, so a
// record and a reply never share a line, each flushed at once for the pipe.
class SessionOutput {
  public:
    explicit SessionOutput(std::ostream& out) : out_(out) {}
    void line(std::string_view text);
    bool failed() const;

  private:
    mutable std::mutex mutex_;
    std::ostream& out_;
};

// What a wait command looks for in the records after it: every field given must match.
struct WaitCriteria {
    std::optional<std::string> frame{};
    std::optional<int> id{};
    std::optional<std::string> signal{};
    std::optional<JsonValue> equals{};
    std::optional<std::string> state{};
};
bool record_matches(const WaitCriteria& c, const JsonValue& record);

// One long-running bus session driven by JSON command lines: the transceiver and its receive
// thread, a schedule run, simulated nodes and the recorders stay on the core's threads; a
// thread of the session's own turns every trace entry into a line of `out`, as monitor --ldf
// prints it, while handle() runs the commands and answers each with one reply line.
class Session {
  public:
    // Opens the device (the description file's speed unless a baud rate is given). Null with
    // the reasons on `err` when the file or the port cannot be used.
    static std::unique_ptr<Session> open(const SessionOptions& options, std::ostream& out,
                                         std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs one command line and returns its reply line (also written to the output).
    std::string handle(std::string_view line);
    // The reply to a line that was not read (longer than a command may be).
    std::string refuse_line(std::string_view error);
    bool quit_requested() const { return quit_.load(); }
    bool device_lost() const { return lost_.load(); }
    // Stops the schedule and the nodes, writes what is still queued and closes every
    // recording; the exit code (1 after a lost device or a recording that failed).
    int finish();

    SessionOutput& output() { return output_; }

  private:
    struct Reply {
        bool ok = true;
        std::string error;
        std::string fields; // ,"key":value... added to the reply
    };
    struct Recorder {
        std::string path;
        std::unique_ptr<RecordWriter> writer;
        bool failed = false;
    };
    struct Waiter {
        WaitCriteria criteria;
        std::int64_t since = 0;            // records finished before this do not count
        std::int64_t time = 0;             // the returned record's
        std::optional<std::string> record; // the line of the first match
    };

    Session(const SessionOptions& options, std::ostream& out, std::ostream& err);
    Reply dispatch(const JsonValue& command);
    std::string reply(const std::string& id, const Reply& r);
    Reply ping(const JsonValue& c);
    Reply schedule(const JsonValue& c);
    Reply send(const JsonValue& c);
    Reply wakeup_or_sleep(bool wakeup);
    Reply set(const JsonValue& c);
    Reply simulate(const JsonValue& c);
    Reply fault(const JsonValue& c);
    Reply wait(const JsonValue& c);
    Reply diag(const JsonValue& c);
    Reply record(const JsonValue& c);
    Reply stats(const JsonValue& c);

    int frame_of(const JsonValue& c, Reply& r) const;
    bool needs_ldf(Reply& r) const;
    bool run_going() const;
    void start_run(int index);
    void pump();
    bool drain();
    void write_entry(const TraceEntry& entry);
    std::unique_ptr<RecordWriter> open_recorder(const std::string& path, std::string& error);
    void push_slave_frames(int signal);

    SessionOptions options_;
    SessionOutput output_;
    std::ostream& err_; // the core's messages; written by the pump only while it runs
    Clock& clock_;
    std::int64_t start_ = 0;
    std::int64_t start_unix_us_ = 0;
    std::unique_ptr<ldf::LDF> file_;
    RuntimeTables tables_;
    std::unique_ptr<LdfFields> fields_; // the pump's decoder
    std::vector<SignalValue> values_;   // what the master sends and the nodes answer
    bool own_master_ = false;           // the virtual bus runs a master of its own
    bool own_nodes_ = false;            // ... and slave nodes
    PendingMessages messages_;
    std::unique_ptr<CTransceiver_Lin> transceiver_;

    mutable std::mutex run_mutex_; // the run, which the pump also takes outcomes from
    std::unique_ptr<ScheduleRun> run_;
    std::unique_ptr<SlaveSimulation> sim_;
    std::vector<std::unique_ptr<SlaveSimulation>> retired_sims_;

    std::mutex record_mutex_; // recorders and statistics, written by the pump
    std::optional<Recorder> session_recorder_;
    std::optional<Recorder> command_recorder_;
    std::unique_ptr<BusStatistics> stats_;

    // The records of the last while, so a wait also sees those that came since the command
    // before it.
    struct RecentRecord {
        std::int64_t time = 0;
        std::string line;
    };
    static constexpr std::size_t recent_limit = 4096;
    bool offer(Waiter& w, const RecentRecord& r);
    std::int64_t wait_from_ = 0; // the command thread's
    std::mutex wait_mutex_;
    std::deque<RecentRecord> recent_;
    std::condition_variable wait_cv_;
    Waiter* waiter_ = nullptr;

    std::atomic<bool> quit_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> stop_pump_{false};
    std::thread pump_;
};

} // namespace tarvek::cli

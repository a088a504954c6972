#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <limits>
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
#include "monitor/port_merge.h"
#include "run/schedule_run.h"
#include "run/slave_sim.h"
#include "serial/clock.h"

namespace tarvek::cli {

struct SessionOptions {
    std::string device;                    // port 1's, or alone the port its text names
    std::vector<std::string> more_devices; // ports 2, 3, ... of a session on several buses
    std::optional<std::string> ldf;        // the description file of every port...
    std::vector<std::string> port_ldf;     // ...but port i + 1's own where [i] is not empty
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
    std::optional<int> port{};
};
bool record_matches(const WaitCriteria& c, const JsonValue& record);

// A whole number of a command's field within [min, max]; `fallback` when the field is absent,
// nothing with the reason in `error` when it is no such number.
std::optional<long> integer_field(const JsonValue& c, std::string_view key, long min, long max,
                                  long fallback, std::string& error);

// One long-running session on one bus or several, driven by JSON command lines: each port's
// transceiver and receive thread, schedule run and simulated nodes, and the recorders stay on
// the core's threads; a thread of the session's own turns every trace entry of every port, in
// time order, into a line of `out`, as monitor --ldf prints it, while handle() runs the
// commands and answers each with one reply line.
class Session {
  public:
    // Opens the devices (each at its description file's speed unless a baud rate is given).
    // Null with the reasons on `err` when a file or a port cannot be used.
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
        std::optional<int> port{}; // only this port's entries
        bool failed = false;
    };
    struct Waiter {
        WaitCriteria criteria;
        std::int64_t since = 0; // records finished before this do not count
        std::int64_t until = std::numeric_limits<std::int64_t>::max(); // nor those after this
        std::int64_t time = 0;                                         // the returned record's
        std::optional<std::string> record; // the line of the first match
    };
    // One bus of the session: its device, description file and what runs on it.
    struct Port {
        int number = 1;                       // the "port" of its records
        std::shared_ptr<const ldf::LDF> file; // null without a description file
        RuntimeTables tables;
        std::unique_ptr<LdfFields> fields; // the pump's decoder
        std::vector<SignalValue> values;   // what the master sends and the nodes answer
        bool own_master = false;           // the virtual bus runs a master of its own
        bool own_nodes = false;            // ... and slave nodes
        std::unique_ptr<CTransceiver_Lin> transceiver;
        std::unique_ptr<BusStatistics> stats; // under record_mutex_

        // Under run_mutex_: the run, which the pump also takes outcomes from.
        std::unique_ptr<ScheduleRun> run;
        std::unique_ptr<SlaveSimulation> sim;
        std::vector<std::unique_ptr<SlaveSimulation>> retired_sims;
    };

    Session(const SessionOptions& options, std::ostream& out, std::ostream& err);
    bool open_ports(std::ostream& err);
    Reply dispatch(const JsonValue& command);
    std::string reply(const std::string& id, const Reply& r);
    Reply ping(const JsonValue& c);
    Reply schedule(Port& p, const JsonValue& c);
    Reply send(Port& p, const JsonValue& c);
    Reply wakeup_or_sleep(Port& p, bool wakeup);
    Reply set(Port& p, const JsonValue& c);
    Reply simulate(Port& p, const JsonValue& c);
    Reply fault(Port& p, const JsonValue& c);
    Reply wait(Port* p, const JsonValue& c);
    Reply diag(Port& p, const JsonValue& c);
    Reply record(Port* p, const JsonValue& c);
    Reply stats(Port* p, const JsonValue& c);

    // The port a command names by "port"; with one bus that one. Null with the reason in `r`
    // when the port is not open, or when `needed` and several are open but none is named;
    // null with `r` ok when the command may act on every port.
    Port* port_of(const JsonValue& c, bool needed, Reply& r);
    std::string open_ports_text() const;
    Port* port_numbered(int number);
    int frame_of(const Port& p, const JsonValue& c, Reply& r) const;
    bool needs_ldf(const Port& p, Reply& r) const;
    bool run_going(const Port& p) const;
    void start_run(Port& p, int index);
    std::string stats_fields(const Port& p, bool with_port);
    void pump();
    bool drain();
    void tell_lost(const Port& p);
    void write_entry(const TraceEntry& entry);
    std::unique_ptr<RecordWriter> open_recorder(const std::string& path, std::string& error);
    void push_slave_frames(Port& p, int signal);

    SessionOptions options_;
    SessionOutput output_;
    std::ostream& err_; // the core's messages; written by the pump only while it runs
    Clock& clock_;
    std::int64_t start_ = 0;
    std::int64_t start_unix_us_ = 0;
    PendingMessages messages_;
    std::vector<std::unique_ptr<Port>> ports_;
    std::unique_ptr<PortMerge> merge_;         // the pump's: every port's records in time order
    std::int64_t reorder_ticks_ = 0;           // how late the merge may hand a record out
    std::vector<std::string> interface_names_; // of the pcapng recordings
    bool merge_stopped_ = false;               // every port closed: the merge gives out all

    mutable std::mutex run_mutex_; // every port's run and nodes

    std::mutex record_mutex_; // recorders and statistics, written by the pump
    std::optional<Recorder> session_recorder_;
    std::optional<Recorder> command_recorder_;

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

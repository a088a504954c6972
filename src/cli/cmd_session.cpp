#include <chrono>
#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/session.h"

namespace tarvek::cli {

extern const std::string_view session_help =
    R"(usage: tarvek-cli session [--ldf FILE] [--baud N] [--record FILE] DEVICE

A test bench on one bus for scripts and test frameworks: reads one JSON command a line on
standard input and writes JSON lines on standard output: every trace record and bus event
as tarvek-cli monitor --ldf prints it (time in seconds since the session began), as it
happens, and one reply per command,

  {"reply":ID,"ok":true,...}      {"reply":ID,"ok":false,"error":"text"}

ID being the command's "id" (null when it has none, or the line is no JSON). A bad line
gets an error reply and the session goes on. The schedule, the simulated nodes and their
answers run on the core's threads; the script never sits on the response path. Commands:

  {"cmd":"ping"}                                   ok, with the session's "time"
  {"cmd":"schedule","table":"Normal"}              starts, or switches at the next slot;
                                                   "table":null stops
  {"cmd":"send","frame":"BCM_Command","data":"01 02"}   or "id":16; without data the
                                                   header alone (a slave answers)
  {"cmd":"wakeup"}  {"cmd":"sleep"}
  {"cmd":"set","signal":"WiperMode","value":"Fast"}    a logical name, a physical number
                                                   (or text with its unit) or {"raw":N};
                                                   from the next frame that carries it
  {"cmd":"simulate","nodes":["RainSensor"]}        answer as those slave nodes; [] stops
  {"cmd":"fault","frame":"Rain_Status","kind":"no_answer","count":2}   on the virtual
                                                   bus: no_answer, wrong_checksum,
                                                   short_answer, wrong_parity (the
                                                   headers sent), late_answer with "ms"
  {"cmd":"wait","frame":"DoorLeft_Status","signal":"DoorLockLeft","equals":"Locked",
   "timeout_ms":1000}                              the first record after the command that
                                                   matches every field given ("id", "state"
                                                   too), in "record"; else "error":"timeout"
  {"cmd":"diag","nad":32,"service":"read-id","args":[0]}   as tarvek-cli diag; its
                                                   object's members join the reply
  {"cmd":"record","path":"x.pcapng"}               .pcapng, .csv or .jsonl; null stops
  {"cmd":"stats"}                                  the figures of tarvek-cli stats
                                                   --signals since the session began:
                                                   "identifiers", "totals", "signals"
  {"cmd":"quit"}                                   or the end of the input

  --ldf FILE      the description file: names, decoding, schedules, nodes, values
  --baud N        bus rate (default: the file's speed, else 19200)
  --record FILE   record the whole session (beside the record command's files)

At the end the schedule stops and every recording is closed complete. Exit 0 after quit
or the end of the input, 1 when the device went away (an event {"event":"error"} says so)
or a recording could not be written, 2 when the file or the port cannot be used.

example:
  printf '{"cmd":"schedule","table":"Normal"}\n{"cmd":"wait","frame":"Rain_Status"}\n' |
      tarvek-cli session --ldf examples/demo.ldf virtual:examples/demo.ldf)";

namespace {

// Standard input on a thread of its own, so the session notices a lost device while no
// command comes.
class LineReader {
  public:
    explicit LineReader(std::istream& in) : thread_([this, &in] { read(in); }) {}
    ~LineReader() {
        // A thread still blocked in a read of the terminal ends with the process.
        if (thread_.joinable()) thread_.detach();
    }
    // The next line, or nothing at the end of the input or after `wait`.
    std::optional<std::string> next(std::chrono::milliseconds wait, bool& ended) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, wait, [&] { return !lines_.empty() || ended_; });
        ended = lines_.empty() && ended_;
        if (lines_.empty()) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }
    void join_if_ended() {
        std::lock_guard lock(mutex_);
        if (ended_ && thread_.joinable()) thread_.join();
    }

  private:
    void read(std::istream& in) {
        for (std::string line; std::getline(in, line);) {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
            cv_.notify_one();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace

int run_session(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    SessionOptions options;
    options.ldf = args.option("--ldf");
    options.record = args.option("--record");
    if (auto v = args.option("--baud"))
        options.baud = static_cast<std::uint32_t>(parse_c_number_in(*v, "--baud", 50, 4'000'000));
    const std::vector<std::string> rest = args.positional();
    if (rest.size() != 1) throw UsageError{"session: one DEVICE"};
    options.device = rest[0];

    std::unique_ptr<Session> session = Session::open(options, io.out, io.err);
    if (!session) return exit_cannot_run;
    LineReader reader(io.in);
    for (;;) {
        bool ended = false;
        const std::optional<std::string> line = reader.next(std::chrono::milliseconds(20), ended);
        if (line && !line->empty() && line->find_first_not_of(" \t\r") != std::string::npos)
            session->handle(*line);
        if (ended || session->quit_requested() || session->device_lost()) break;
    }
    reader.join_if_ended();
    return session->finish();
}

} // namespace tarvek::cli

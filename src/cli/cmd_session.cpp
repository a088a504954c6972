#include <chrono>
#include <condition_variable>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/session.h"

namespace tarvek::cli {

constexpr Option session_options[] = {
    repeated_option("--ldf", "[PORT=]FILE",
                    "the description file: names, decoding, schedules, nodes, values;\n"
                    "FILE for every port, PORT=FILE for port PORT alone (before one\n"
                    "for every port)"),
    baud_option("bus rate (default: the file's speed, else 19200)"),
    text_option("--record", "FILE",
                "record the whole session (beside the record command's files); a\n"
                "pcapng has one interface per port, named by its DEVICE"),
};

constexpr std::string_view session_usage =
    R"(usage: tarvek-cli session [--ldf [PORT=]FILE]... [--baud N] [--record FILE] DEVICE...

A test bench on one bus or several for scripts and test frameworks: reads one JSON command
a line on standard input and writes JSON lines on standard output: every trace record and
bus event as tarvek-cli monitor --ldf prints it (time in seconds since the session began),
as it happens, and one reply per command,

  {"reply":ID,"ok":true,...}      {"reply":ID,"ok":false,"error":"text"}

ID being the command's "id" (null when it has none, or the line is no JSON). A bad line
gets an error reply and the session goes on. The schedule, the simulated nodes and their
answers run on the core's threads; the script never sits on the response path. Commands:

  {"cmd":"ping"}                                   ok, with the session's "time"
  {"cmd":"schedule","table":"Normal"}              starts, or switches at the next slot;
                                                   "table":null stops
  {"cmd":"send","frame":"BCM_Command","data":"01 02"}   or "id":16; without data the
                                                   header alone (a slave answers)
  {"cmd":"wakeup"}  {"cmd":"sleep"}                 these three wait for a stopped schedule
  {"cmd":"set","signal":"WiperMode","value":"Fast"}    a logical name, a physical number
                                                   (or text with its unit) or {"raw":N};
                                                   from the next frame that carries it
  {"cmd":"simulate","nodes":["RainSensor"]}        answer as those slave nodes (on a real
                                                   port, or the empty "virtual"); [] stops
  {"cmd":"fault","frame":"Rain_Status","kind":"no_answer","count":2}   the next "count"
                                                   answers of the simulated nodes: no_answer,
                                                   wrong_checksum, short_answer; on the
                                                   virtual bus also late_answer with "ms" and
                                                   wrong_parity (of the headers sent)
  {"cmd":"wait","frame":"DoorLeft_Status","signal":"DoorLockLeft","equals":"Locked",
   "timeout_ms":1000}                              the first record that matches every
                                                   field given ("id", "state" too), in
                                                   "record"; else "error":"timeout". It counts
                                                   from the command before it (the answer to
                                                   a send is never missed), or after the
                                                   record the wait before it returned
  {"cmd":"diag","nad":32,"service":"read-id","args":[0]}   as tarvek-cli diag; its
                                                   object's members join the reply; a running
                                                   schedule pauses and starts its table again
  {"cmd":"record","path":"x.pcapng"}               .pcapng, .csv or .jsonl; null stops
  {"cmd":"stats"}                                  the figures of tarvek-cli stats
                                                   --signals since the session began:
                                                   "identifiers", "totals", "signals"
  {"cmd":"quit"}                                   or the end of the input)";

constexpr std::string_view session_end =
    R"(Several DEVICEs are ports 1, 2, ... in their order (one alone keeps the port its name
gives: COM3 is port 3), and every record carries its "port". A command that acts on a bus
(schedule, send, wakeup, sleep, set, simulate, fault, diag) names it with "port":N; with
several devices open one that names none is refused, so a script never hits the wrong bus.
A wait with "port" matches the records of that port only, without it those of every port;
a record command with "port" records that bus alone; stats with "port" gives that bus's
figures, without it "ports": one object of them per port. A port that is not open is
refused with the open ones named. The records of every port come in one stream ordered by
time, so while one port is silent the others' come up to its receive time-out + 50 ms
late; a wait's timeout_ms counts the records' own times and waits that much longer.

At the end the schedule stops and every recording is closed complete. Exit 0 after quit
or the end of the input, 1 when the device went away (an event {"event":"error"} says so)
or a recording could not be written, 2 when the file or the port cannot be used.

examples:
  printf '{"cmd":"schedule","table":"Normal"}\n{"cmd":"wait","frame":"Rain_Status"}\n' |
      tarvek-cli session --ldf examples/demo.ldf virtual:examples/demo.ldf
  printf '{"cmd":"send","port":2,"frame":"Rain_Status"}\n{"cmd":"wait","port":2}\n' |
      tarvek-cli session --ldf examples/demo.ldf virtual virtual:examples/demo.ldf)";

namespace {

constexpr std::size_t line_limit = 1u << 20; // far beyond any command

// Standard input on a thread of its own, so the session notices a lost device while no
// command comes. The lines wait in a state the thread shares, so a thread left blocked in
// its read never touches a reader that is gone.
class LineReader {
  public:
    struct Line {
        std::string text;
        bool too_long = false;
    };

    explicit LineReader(std::istream& in)
        : state_(std::make_shared<State>()), thread_([state = state_, &in] { read(*state, in); }) {}
    // An input that is at its end (a file, a closed pipe) ends the thread at once; one still
    // open (a terminal, a script's pipe after quit) leaves it blocked in its read until the
    // process ends.
    ~LineReader() {
        std::unique_lock lock(state_->mutex);
        state_->cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return state_->ended; });
        const bool ended = state_->ended;
        lock.unlock();
        if (ended)
            thread_.join();
        else
            thread_.detach();
    }
    // The next line, or nothing at the end of the input or after `wait`.
    std::optional<Line> next(std::chrono::milliseconds wait, bool& ended) {
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        s.cv.wait_for(lock, wait, [&] { return !s.lines.empty() || s.ended; });
        ended = s.lines.empty() && s.ended;
        if (s.lines.empty()) return std::nullopt;
        Line line = std::move(s.lines.front());
        s.lines.pop_front();
        return line;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Line> lines;
        bool ended = false;
    };

    // One line up to the limit; the rest of a longer one is read and dropped. False at the
    // end of the input with nothing read.
    static bool read_line(std::streambuf& in, Line& line) {
        line = {};
        for (bool any = false;; any = true) {
            const int c = in.sbumpc();
            if (c == std::char_traits<char>::eof()) return any;
            if (c == '\n') return true;
            if (line.text.size() < line_limit)
                line.text.push_back(static_cast<char>(c));
            else
                line.too_long = true;
        }
    }

    static void read(State& s, std::istream& in) {
        for (Line line; in.rdbuf() && read_line(*in.rdbuf(), line);) {
            std::lock_guard lock(s.mutex);
            s.lines.push_back(std::move(line));
            s.cv.notify_all();
        }
        std::lock_guard lock(s.mutex);
        s.ended = true;
        s.cv.notify_all();
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace

int run_session(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(session_options, std::move(raw));
    SessionOptions options;
    const std::vector<std::string>& ldf_values = args.values("--ldf");
    options.record = args.text("--record");
    options.baud = args.baud();
    const std::vector<std::string>& rest = args.positional();
    if (rest.empty()) throw UsageError{"one DEVICE or more"};
    if (rest.size() > 255) throw UsageError{"at most 255 DEVICEs"};
    options.device = rest[0];
    options.more_devices.assign(rest.begin() + 1, rest.end());
    options.port_ldf = ldf_paths(ldf_values, rest.size());

    std::unique_ptr<Session> session = Session::open(options, io.out, io.err);
    if (!session) return exit_cannot_run;
    LineReader reader(io.in);
    for (;;) {
        bool ended = false;
        const auto line = reader.next(std::chrono::milliseconds(20), ended);
        if (line && line->too_long)
            session->refuse_line("a command line is longer than " + std::to_string(line_limit) +
                                 " bytes");
        else if (line && line->text.find_first_not_of(" \t\r") != std::string::npos)
            session->handle(line->text);
        if (ended || session->quit_requested() || session->device_lost()) break;
    }
    return session->finish();
}

const Command& session_command() {
    static const Command command{
        "session",
        "a test bench driven by JSON lines: schedule, nodes, faults, waits",
        help_text(session_usage, {session_options}, session_end),
        run_session,
        {{"", session_options}}};
    return command;
}

} // namespace tarvek::cli

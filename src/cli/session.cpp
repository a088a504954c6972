/*
 * Carries trace entries from the open ports to the output, the recordings, the statistics and a
 * pending wait, and answers command lines. open() prepares the ports and only then starts the pump
 * thread, which loops over drain() and write_entry(); handle() runs on the caller's thread and
 * shares state with the pump under run_mutex_, record_mutex_ and wait_mutex_. finish() reverses
 * the start: runs stop, the pump is joined, the devices close, the queues are emptied, and the
 * recordings end last. The pump must be joined before that last emptying, because drain() expects
 * a single thread to take from the merge.
 */
#include "cli/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/live_output.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "cluster/send_buffer.h"
#include "device/device_text.h"
#include "device/ldf_bus.h"

namespace tarvek::cli {

// Text, newline and flush happen under one lock, so the pump and the command thread can both call
// this without mixing their lines.
void SessionOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}

// Asks the stream for its state, so an earlier write or flush that failed still shows here.
bool SessionOutput::failed() const {
    std::lock_guard lock(mutex_);
    return !out_;
}

namespace {

// The JSON lines of monitor, with the description file's fields of each record's port.
class JsonLinesRecorder final : public FileRecordWriter {
  public:
    JsonLinesRecorder(std::FILE* file, std::vector<std::pair<int, const RuntimeTables*>> ports)
        : FileRecordWriter(file) {
        // A port without a description file comes with a null pointer and gets no decoder; its
        // lines are then written with the plain record fields.
        for (const auto& [number, tables] : ports)
            if (tables) fields_.emplace_back(number, std::make_unique<LdfFields>(*tables));
    }
    // Bus events pass through without decoded fields, since only records carry data to decode. A
    // false result makes the session mark the recording as failed and stop writing to it.
    bool write_entry(const TraceEntry& entry, double seconds) override {
        std::string line = entry_json(entry, seconds);
        if (entry.is_record())
            for (const auto& [number, fields] : fields_)
                if (number == entry.record.port) fields->add_to(line, entry.record);
        line += '\n';
        return put(line.data(), line.size());
    }

  private:
    std::vector<std::pair<int, std::unique_ptr<LdfFields>>> fields_;
};

} // namespace

// Chooses the format by the path's ending, in lower case only. Needs the ports' tables,
// start_unix_us_ and interface_names_ to be set already, which open_ports() does before its first
// call. Returns null with the reason in `error`.
std::unique_ptr<RecordWriter> Session::open_recorder(const std::string& path, std::string& error) {
    if (path.ends_with(".jsonl") || path.ends_with(".ndjson") || path.ends_with(".json")) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            error = "cannot write '" + path + "': " + std::strerror(errno);
            return nullptr;
        }
        // The pointers lead into Port objects that ports_ holds through unique_ptr, so they do not
        // move when the vector grows.
        std::vector<std::pair<int, const RuntimeTables*>> tables;
        for (const auto& p : ports_)
            tables.emplace_back(p->number, p->file ? &p->tables : nullptr);
        return std::make_unique<JsonLinesRecorder>(file, std::move(tables));
    }
    // Checked before anything is opened, so a path with another ending creates no file.
    if (!path.ends_with(".pcapng") && !path.ends_with(".pcap") && !path.ends_with(".csv")) {
        error = "'" + path + "': a recording is .pcapng, .csv or .jsonl";
        return nullptr;
    }
    return open_record_writer(path, error, start_unix_us_, interface_names_);
}

Session::Session(const SessionOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), output_(out), err_(err), clock_(SteadyClock::instance()) {}

std::unique_ptr<Session> Session::open(const SessionOptions& options, std::ostream& out,
                                       std::ostream& err) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<Session> s(new Session(options, out, err));
    if (!s->open_ports(err)) return nullptr;
    // Started last: the pump walks ports_ and merge_ without a lock, which works because neither
    // is replaced once open_ports() has returned.
    s->pump_ = std::thread([p = s.get()] { p->pump(); });
    return s;
}

// Reads each port's description file (a file named for several ports once), opens the
// session's recording, then the devices: a file that cannot be read opens no port.
bool Session::open_ports(std::ostream& err) {
    std::vector<std::string> devices{options_.device};
    devices.insert(devices.end(), options_.more_devices.begin(), options_.more_devices.end());
    std::vector<PortSettings> settings = live_port_settings(devices, PortSettings{});
    interface_names_ = port_interface_names(settings, devices);
    std::vector<std::string> paths;
    // A port's own file wins over the common one. With ldf "a.ldf" and port_ldf {"", "b.ldf"},
    // port 1 gets a.ldf and port 2 gets b.ldf; with neither, the path is empty and the port runs
    // without a file.
    for (std::size_t i = 0; i < devices.size(); ++i)
        paths.push_back(i < options_.port_ldf.size() && !options_.port_ldf[i].empty()
                            ? options_.port_ldf[i]
                            : options_.ldf.value_or(""));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto p = std::make_unique<Port>();
        p->number = settings[i].port_number;
        const std::string& path = paths[i];
        // The index of the first port with this path. For the paths a, b, a the third port finds
        // 0, which is below its own index 2, so it shares that port's parsed file and takes a copy
        // of its tables.
        const auto first = std::find(paths.begin(), paths.end(), path) - paths.begin();
        if (!path.empty() && static_cast<std::size_t>(first) < i) {
            p->file = ports_[static_cast<std::size_t>(first)]->file;
            p->tables = ports_[static_cast<std::size_t>(first)]->tables;
        }
        if (!path.empty() && !p->file) {
            auto file = std::make_shared<ldf::LDF>(path, false);
            if (!file->file_read) {
                err << "tarvek-cli session: cannot read " << path << '\n';
                return false;
            }
            print_reader_errors(path, *file, err);
            p->tables = convert_ldf(*file);
            p->file = std::move(file);
        }
        if (p->file) {
            p->values = initial_values(p->tables);
            p->fields = std::make_unique<LdfFields>(p->tables);
        }
        p->stats = std::make_unique<BusStatistics>(p->tables);
        // Order of precedence: the speed given for the session, then the description file's, then
        // what the device settings already hold.
        if (options_.baud)
            settings[i].baud_rate = *options_.baud;
        else if (p->file)
            settings[i].baud_rate = p->tables.baud_rate();
        if (const ParsedDevice parsed = parse_device_text(settings[i].device); parsed.named) {
            const DeviceKind kind = parsed.named->kind;
            p->own_master = kind == DeviceKind::bus_file ||
                            (kind == DeviceKind::ldf_bus && parsed.named->master);
            p->own_nodes = kind == DeviceKind::bus_file || kind == DeviceKind::ldf_bus;
        }
        ports_.push_back(std::move(p));
    }

    using namespace std::chrono;
    // Wall clock and session clock are read one right after the other, so that start_unix_us_ and
    // start_ mark the same moment: seconds in the output count from start_, and
    // open_record_writer() gets the wall time.
    start_unix_us_ = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    start_ = clock_.now();
    wait_from_ = start_;
    if (options_.record) {
        std::string error;
        auto writer = open_recorder(*options_.record, error);
        if (!writer) {
            err << "tarvek-cli session: " << error << '\n';
            return false;
        }
        session_recorder_ = Recorder{*options_.record, std::move(writer)};
    }
    std::vector<RecordQueue*> queues;
    std::vector<CTransceiver_Lin*> open;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        // Each port reads its frames with the lengths of its own description file.
        const FrameLengths lengths =
            ports_[i]->file ? frame_lengths(ports_[i]->tables) : FrameLengths{};
        ports_[i]->transceiver = open_transceiver(settings[i], messages_, lengths);
        messages_.print(err);
        if (!ports_[i]->transceiver) return false;
        queues.push_back(&ports_[i]->transceiver->queue());
        open.push_back(ports_[i]->transceiver.get());
    }
    // Needs every transceiver open. The merge keeps pointers to their queues, so the transceivers
    // have to outlive the last drain().
    reorder_ticks_ = reorder_window(open, clock_);
    merge_ = std::make_unique<PortMerge>(queues, reorder_ticks_);
    return true;
}

// After an explicit finish() this second call finds no open transceiver and returns at once; its
// exit code is dropped.
Session::~Session() {
    finish();
}

Session::Port* Session::port_numbered(int number) {
    for (const auto& p : ports_)
        if (p->number == number) return p.get();
    return nullptr;
}

// Runs for each entry on the pump thread, and on the thread in finish() once the pump is joined.
// The line goes out first, then to recordings and statistics, then to a waiting command, with each
// lock released before the next is taken.
void Session::write_entry(const TraceEntry& entry) {
    const double seconds = clock_.seconds(entry.record.time_stamp - start_);
    std::string line = entry_json(entry, seconds);
    // With one device its records are its own whatever port they name.
    Port* port = ports_.size() == 1 ? ports_.front().get() : port_numbered(entry.record.port);
    if (port && port->fields && entry.is_record()) port->fields->add_to(line, entry.record);
    output_.line(line);
    {
        // A recorder without a port takes every entry, one with a port only its own. The first
        // failed write sets `failed`, after which the recorder is skipped; finish() or the record
        // command reports it.
        std::lock_guard lock(record_mutex_);
        for (std::optional<Recorder>* r : {&session_recorder_, &command_recorder_})
            if (*r && !(*r)->failed && (!(*r)->port || *(*r)->port == entry.record.port) &&
                !(*r)->writer->write_entry(entry, seconds))
                (*r)->failed = true;
        if (port && entry.is_record()) port->stats->add(entry.record, seconds);
    }
    // Bus events are printed and recorded but never kept for a wait, so a wait can only be met by
    // a record.
    if (!entry.is_record()) return;
    std::lock_guard lock(wait_mutex_);
    // Stored before it is offered, because offer() reads the stored copy. Dropping the oldest from
    // the front leaves that newest one in place.
    recent_.push_back({entry.record.time_stamp, line});
    if (recent_.size() > recent_limit) recent_.pop_front();
    if (waiter_ && !waiter_->record && offer(*waiter_, recent_.back())) wait_cv_.notify_all();
}

// Under wait_mutex_: takes `r` for the wait when it is late enough and matches.
bool Session::offer(Waiter& w, const RecentRecord& r) {
    // Both ends count: a record exactly at `since` or `until` is accepted.
    if (r.time < w.since || r.time > w.until) return false;
    std::string error;
    // Matches against the printed line, decoded signal fields included, so a wait sees just what
    // the reader of the output sees.
    const auto parsed = parse_json(r.line, error);
    if (!parsed || !record_matches(w.criteria, *parsed)) return false;
    w.record = r.line;
    w.time = r.time;
    return true;
}

// Writes what is queued, every port's records in time order; false when nothing was.
bool Session::drain() {
    std::vector<TraceEntry> batch;
    // While ports are open, pop_ready() gets the current time so it can hold back records that
    // another port might still precede. After closing nothing more can arrive, and everything may
    // go out.
    if (merge_stopped_)
        merge_->pop_all(batch, 256);
    else
        merge_->pop_ready(batch, clock_.now(), 256);
    for (const TraceEntry& entry : batch)
        write_entry(entry);
    {
        // The records are the session's view of the bus; the runs' own evaluations of their
        // slots must still be taken, or they pile up for the length of the session.
        std::lock_guard lock(run_mutex_);
        for (const auto& p : ports_)
            if (p->run) p->run->take_outcomes();
    }
    return !batch.empty();
}

// The port's device went away: the error event, and every wait ends.
void Session::tell_lost(const Port& p) {
    // The receive thread tells why as it ends; the port is closed by finish(), on the thread
    // that also sends.
    std::ostringstream told;
    // Gives the receive thread up to 100 times 2 ms, about 200 ms, to leave its message. Draining
    // meanwhile puts the records from before the loss ahead of the error event.
    for (int i = 0; i < 100 && told.str().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (drain()) {
        }
        messages_.print(told);
    }
    std::string text = told.str();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty()) text = "the device went away";
    err_ << text << '\n';
    // With several buses the event names the one that went.
    const std::string port =
        ports_.size() > 1 ? ",\"port\":" + std::to_string(p.number) : std::string();
    output_.line("{\"event\":\"error\",\"error\":" + json_string(text) + port + "}");
    // lost_ is set under the mutex so that a thread which checks it under the same mutex before
    // sleeping cannot miss the notification.
    std::lock_guard lock(wait_mutex_);
    lost_.store(true);
    wait_cv_.notify_all();
}

void Session::pump() {
    while (!stop_pump_.load()) {
        const bool busy = drain();
        // Only the first loss is told: tell_lost() sets lost_, which holds for the whole session
        // even when other ports still work.
        for (const auto& p : ports_)
            if (p->transceiver->device_lost() && !lost_.load()) tell_lost(*p);
        if (!lost_.load()) messages_.print(err_);
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Only the first call on an open session gives its real exit code, since a later one finds every
// transceiver gone. Also copes with a session whose opening broke off halfway, where some
// transceivers and merge_ may be null.
int Session::finish() {
    const auto opened = [](const auto& p) { return p->transceiver != nullptr; };
    if (std::none_of(ports_.begin(), ports_.end(), opened)) return exit_cannot_run;
    {
        // The runs stop before the devices close, so no schedule is still sending on a port that
        // goes away.
        std::lock_guard lock(run_mutex_);
        for (const auto& p : ports_)
            if (p->run) p->run->stop();
    }
    stop_pump_.store(true);
    if (pump_.joinable()) pump_.join();
    for (const auto& p : ports_)
        if (p->transceiver) {
            p->transceiver->set_responder(nullptr);
            p->transceiver->close();
        }
    // Follows the closing and precedes the last drain, so that whatever an unfinished frame still
    // puts on a queue is written too.
    for (const auto& p : ports_)
        if (p->transceiver) p->transceiver->finish_open_frame();
    // A plain bool is enough, as the pump, its other reader, has been joined.
    merge_stopped_ = true;
    if (merge_)
        while (drain()) {
        }
    {
        // Runs and nodes go before the transceivers they were built on or registered with.
        std::lock_guard lock(run_mutex_);
        for (const auto& p : ports_) {
            p->run.reset();
            p->sim.reset();
            p->retired_sims.clear();
        }
    }
    bool failed = false;
    std::lock_guard lock(record_mutex_);
    for (std::optional<Recorder>* r : {&session_recorder_, &command_recorder_}) {
        if (!*r) continue;
        // finish() stands first in the condition so that the file is ended even when an earlier
        // write had failed.
        if (!(*r)->writer->finish() || (*r)->failed) {
            output_.line("{\"event\":\"error\",\"error\":" +
                         json_string("cannot write '" + (*r)->path + "'") + "}");
            failed = true;
        }
        r->reset();
    }
    for (const auto& p : ports_)
        p->transceiver.reset();
    return lost_.load() || failed ? exit_input_errors : exit_ok;
}

std::string Session::handle(std::string_view line) {
    std::string error;
    const std::optional<JsonValue> command = parse_json(line, error);
    // What a command sets off belongs to the wait that follows it, however soon it comes.
    const JsonValue* cmd = command ? command->find("cmd") : nullptr;
    // A line that does not parse, or has no text in "cmd", moves the mark as well; only a wait
    // leaves it where the command before put it.
    if (!cmd || !cmd->is_string() || cmd->text != "wait") wait_from_ = clock_.now();
    std::string id = "null";
    Reply r;
    if (!command) {
        r = {false, "not a JSON line: " + error, ""};
    } else if (command->type != JsonValue::Type::object) {
        r = {false, "a command is a JSON object", ""};
    } else {
        // The id is echoed as it was written, so a number or a quoted text returns unchanged;
        // without one the reply says null.
        if (const JsonValue* v = command->find("id")) id = v->written;
        r = dispatch(*command);
    }
    return reply(id, r);
}

// Leaves wait_from_ alone, since no command was carried out.
std::string Session::refuse_line(std::string_view error) {
    return reply("null", {false, std::string(error), ""});
}

std::string Session::reply(const std::string& id, const Reply& r) {
    std::string line = "{\"reply\":" + id + ",\"ok\":" + (r.ok ? "true" : "false");
    if (!r.ok) line += ",\"error\":" + json_string(r.error);
    // `fields` is either empty or begins with its own comma, so it can be joined without a check.
    line += r.fields + "}";
    output_.line(line);
    return line;
}

} // namespace tarvek::cli

#include "cli/session.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "cluster/send_buffer.h"
#include "device/device_text.h"
#include "device/ldf_bus.h"

namespace tarvek::cli {

void SessionOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}

bool SessionOutput::failed() const {
    std::lock_guard lock(mutex_);
    return !out_;
}

namespace {

// The JSON lines of monitor, with the description file's fields when there is one.
class JsonLinesRecorder final : public FileRecordWriter {
  public:
    JsonLinesRecorder(std::FILE* file, const RuntimeTables* tables)
        : FileRecordWriter(file), fields_(tables ? std::make_unique<LdfFields>(*tables) : nullptr) {
    }
    bool write_entry(const TraceEntry& entry, double seconds) override {
        std::string line = entry_json(entry, seconds);
        if (fields_ && entry.is_record()) fields_->add_to(line, entry.record);
        line += '\n';
        return put(line.data(), line.size());
    }

  private:
    std::unique_ptr<LdfFields> fields_;
};

} // namespace

std::unique_ptr<RecordWriter> Session::open_recorder(const std::string& path, std::string& error) {
    if (path.ends_with(".jsonl") || path.ends_with(".ndjson") || path.ends_with(".json")) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            error = "cannot write '" + path + "': " + std::strerror(errno);
            return nullptr;
        }
        return std::make_unique<JsonLinesRecorder>(file, file_ ? &tables_ : nullptr);
    }
    if (!path.ends_with(".pcapng") && !path.ends_with(".pcap") && !path.ends_with(".csv")) {
        error = "'" + path + "': a recording is .pcapng, .csv or .jsonl";
        return nullptr;
    }
    return open_record_writer(path, error, start_unix_us_);
}

Session::Session(const SessionOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), output_(out), err_(err), clock_(SteadyClock::instance()) {}

std::unique_ptr<Session> Session::open(const SessionOptions& options, std::ostream& out,
                                       std::ostream& err) {
    std::unique_ptr<Session> s(new Session(options, out, err));
    if (options.ldf) {
        s->file_ = std::make_unique<ldf::LDF>(*options.ldf, false);
        if (!s->file_->file_read) {
            err << "tarvek-cli session: cannot read " << *options.ldf << '\n';
            return nullptr;
        }
        print_reader_errors(*options.ldf, *s->file_, err);
        s->tables_ = convert_ldf(*s->file_);
        s->values_ = initial_values(s->tables_);
        s->fields_ = std::make_unique<LdfFields>(s->tables_);
    }
    s->stats_ = std::make_unique<BusStatistics>(s->tables_);

    PortSettings settings = port_settings_for(options.device);
    if (options.baud)
        settings.baud_rate = *options.baud;
    else if (options.ldf)
        settings.baud_rate = s->tables_.baud_rate();
    if (const ParsedDevice parsed = parse_device_text(settings.device); parsed.named) {
        const DeviceKind kind = parsed.named->kind;
        s->own_master_ =
            kind == DeviceKind::bus_file || (kind == DeviceKind::ldf_bus && parsed.named->master);
        s->own_nodes_ = kind == DeviceKind::bus_file || kind == DeviceKind::ldf_bus;
    }

    using namespace std::chrono;
    s->start_unix_us_ = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    s->start_ = s->clock_.now();
    s->wait_from_ = s->start_;
    if (options.record) {
        std::string error;
        auto writer = s->open_recorder(*options.record, error);
        if (!writer) {
            err << "tarvek-cli session: " << error << '\n';
            return nullptr;
        }
        s->session_recorder_ = Recorder{*options.record, std::move(writer)};
    }
    s->transceiver_ = open_transceiver(settings, s->messages_);
    s->messages_.print(err);
    if (!s->transceiver_) return nullptr;
    s->pump_ = std::thread([p = s.get()] { p->pump(); });
    return s;
}

Session::~Session() {
    finish();
}

void Session::write_entry(const TraceEntry& entry) {
    const double seconds = clock_.seconds(entry.record.time_stamp - start_);
    std::string line = entry_json(entry, seconds);
    if (fields_ && entry.is_record()) fields_->add_to(line, entry.record);
    output_.line(line);
    {
        std::lock_guard lock(record_mutex_);
        for (std::optional<Recorder>* r : {&session_recorder_, &command_recorder_})
            if (*r && !(*r)->failed && !(*r)->writer->write_entry(entry, seconds))
                (*r)->failed = true;
        if (entry.is_record()) stats_->add(entry.record, seconds);
    }
    if (!entry.is_record()) return;
    std::lock_guard lock(wait_mutex_);
    recent_.push_back({entry.record.time_stamp, line});
    if (recent_.size() > recent_limit) recent_.pop_front();
    if (waiter_ && !waiter_->record && offer(*waiter_, recent_.back())) wait_cv_.notify_all();
}

// Under wait_mutex_: takes `r` for the wait when it is late enough and matches.
bool Session::offer(Waiter& w, const RecentRecord& r) {
    if (r.time < w.since) return false;
    std::string error;
    const auto parsed = parse_json(r.line, error);
    if (!parsed || !record_matches(w.criteria, *parsed)) return false;
    w.record = r.line;
    w.time = r.time;
    return true;
}

// Writes what is queued; false when nothing was.
bool Session::drain() {
    std::vector<TraceEntry> batch;
    transceiver_->queue().pop_batch(batch, 256);
    for (const TraceEntry& entry : batch)
        write_entry(entry);
    {
        // The records are the session's view of the bus; the run's own evaluations of its
        // slots must still be taken, or they pile up for the length of the session.
        std::lock_guard lock(run_mutex_);
        if (run_) run_->take_outcomes();
    }
    return !batch.empty();
}

void Session::pump() {
    while (!stop_pump_.load()) {
        const bool busy = drain();
        if (transceiver_->device_lost() && !lost_.load()) {
            // The receive thread tells why as it ends; the port is closed by finish(), on the
            // thread that also sends.
            std::ostringstream told;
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
            output_.line("{\"event\":\"error\",\"error\":" + json_string(text) + "}");
            std::lock_guard lock(wait_mutex_);
            lost_.store(true);
            wait_cv_.notify_all();
        }
        if (!lost_.load()) messages_.print(err_);
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Session::finish() {
    if (!transceiver_) return exit_cannot_run;
    {
        std::lock_guard lock(run_mutex_);
        if (run_) run_->stop();
    }
    stop_pump_.store(true);
    if (pump_.joinable()) pump_.join();
    transceiver_->set_responder(nullptr);
    transceiver_->close();
    transceiver_->finish_open_frame();
    while (drain()) {
    }
    {
        std::lock_guard lock(run_mutex_);
        run_.reset();
        sim_.reset();
        retired_sims_.clear();
    }
    bool failed = false;
    std::lock_guard lock(record_mutex_);
    for (std::optional<Recorder>* r : {&session_recorder_, &command_recorder_}) {
        if (!*r) continue;
        if (!(*r)->writer->finish() || (*r)->failed) {
            output_.line("{\"event\":\"error\",\"error\":" +
                         json_string("cannot write '" + (*r)->path + "'") + "}");
            failed = true;
        }
        r->reset();
    }
    transceiver_.reset();
    return lost_.load() || failed ? exit_input_errors : exit_ok;
}

std::string Session::handle(std::string_view line) {
    std::string error;
    const std::optional<JsonValue> command = parse_json(line, error);
    // What a command sets off belongs to the wait that follows it, however soon it comes.
    const JsonValue* cmd = command ? command->find("cmd") : nullptr;
    if (!cmd || !cmd->is_string() || cmd->text != "wait") wait_from_ = clock_.now();
    std::string id = "null";
    Reply r;
    if (!command) {
        r = {false, "not a JSON line: " + error, ""};
    } else if (command->type != JsonValue::Type::object) {
        r = {false, "a command is a JSON object", ""};
    } else {
        if (const JsonValue* v = command->find("id")) id = v->written;
        r = dispatch(*command);
    }
    return reply(id, r);
}

std::string Session::refuse_line(std::string_view error) {
    return reply("null", {false, std::string(error), ""});
}

std::string Session::reply(const std::string& id, const Reply& r) {
    std::string line = "{\"reply\":" + id + ",\"ok\":" + (r.ok ? "true" : "false");
    if (!r.ok) line += ",\"error\":" + json_string(r.error);
    line += r.fields + "}";
    output_.line(line);
    return line;
}

} // namespace tarvek::cli

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cli/diag_json.h"
#include "cli/record_json.h"
#include "cli/session.h"
#include "cli/stats_json.h"
#include "cluster/send_buffer.h"
#include "diag/diag_client.h"
#include "diag/ldf_nodes.h"
#include "diag/requests.h"
#include "diag/transceiver_link.h"
#include "lin/number_text.h"
#include "sender/master_data.h"
#include "sender/test_frames.h"
#include "sender/test_sender.h"
#include "sim/virtual_bus.h"

namespace tarvek::cli {

namespace {

using Type = JsonValue::Type;

std::string number_text(double v) {
    std::string text;
    append_general(text, v, 10);
    return text;
}

// A whole number of a field within [min, max]; `fallback` when the field is absent.
std::optional<long> integer_field(const JsonValue& c, std::string_view key, long min, long max,
                                  long fallback, std::string& error) {
    const JsonValue* v = c.find(key);
    if (!v || v->is_null()) return fallback;
    if (!v->is_integer() || v->number < static_cast<double>(min) ||
        v->number > static_cast<double>(max)) {
        error = "\"" + std::string(key) + "\" must be a whole number " + std::to_string(min) +
                ".." + std::to_string(max);
        return std::nullopt;
    }
    return static_cast<long>(v->number);
}

// Why a value is refused; for a number, with the physical ranges the encoding holds.
std::string value_refusal(const std::string& text, const RtSignal& signal,
                          const RtEncoding* encoding) {
    std::string why = "'" + text + "' is no value of signal '" + signal.name + "'";
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (!encoding || encoding->physical.empty() || end == text.c_str()) return why;
    why += " (its range:";
    for (std::size_t i = 0; i < encoding->physical.size(); ++i) {
        const RtPhysicalRange& p = encoding->physical[i];
        why += (i ? ", " : " ") + format_value_number(p.min * p.scale + p.offset) + ".." +
               format_value_number(p.max * p.scale + p.offset) + (p.unit.empty() ? "" : " ") +
               p.unit;
    }
    return why + ")";
}

} // namespace

Session::Reply Session::dispatch(const JsonValue& c) {
    const JsonValue* cmd = c.find("cmd");
    if (!cmd || !cmd->is_string()) return {false, "a command needs \"cmd\"", ""};
    const std::string& name = cmd->text;
    if (lost_.load() && name != "quit" && name != "ping")
        return {false, "the device went away", ""};
    if (name == "ping") return ping(c);
    if (name == "quit") {
        quit_.store(true);
        return {};
    }
    if (name == "schedule") return schedule(c);
    if (name == "send") return send(c);
    if (name == "wakeup") return wakeup_or_sleep(true);
    if (name == "sleep") return wakeup_or_sleep(false);
    if (name == "set") return set(c);
    if (name == "simulate") return simulate(c);
    if (name == "fault") return fault(c);
    if (name == "wait") return wait(c);
    if (name == "diag") return diag(c);
    if (name == "record") return record(c);
    if (name == "stats") return stats(c);
    return {false, "unknown command '" + name + "'", ""};
}

Session::Reply Session::ping(const JsonValue&) {
    return {true, "", ",\"time\":" + number_text(clock_.seconds(clock_.now() - start_))};
}

bool Session::needs_ldf(Reply& r) const {
    if (file_) return true;
    r = {false, "no description file: start the session with --ldf FILE", ""};
    return false;
}

bool Session::run_going() const {
    std::lock_guard lock(run_mutex_);
    return run_ && run_->running();
}

// The identifier a command names by "frame" (a name of the file, or a number) or "id";
// -1 with the reason in `r`.
int Session::frame_of(const JsonValue& c, Reply& r) const {
    const JsonValue* frame = c.find("frame");
    const JsonValue* id = c.find("id");
    if (frame && frame->is_string()) {
        if (!needs_ldf(r)) return -1;
        const int index = tables_.find_frame(frame->text);
        if (index < 0) {
            r = {false, "no frame '" + frame->text + "' in the file", ""};
            return -1;
        }
        return tables_.frames[static_cast<std::size_t>(index)].id;
    }
    const JsonValue* number = frame && frame->is_number() ? frame : id;
    if (number && number->is_integer() && number->number >= 0 && number->number <= 63)
        return static_cast<int>(number->number);
    r = {false, number ? "an identifier is a whole number 0..63" : "needs \"frame\" or \"id\"", ""};
    return -1;
}

Session::Reply Session::schedule(const JsonValue& c) {
    const JsonValue* table = c.find("table");
    if (!table) return {false, "needs \"table\" (a name, or null to stop)", ""};
    std::lock_guard lock(run_mutex_);
    if (table->is_null()) {
        if (run_) run_->stop();
        run_.reset();
        return {};
    }
    Reply r;
    if (!table->is_string()) return {false, "\"table\" is a name or null", ""};
    if (!needs_ldf(r)) return r;
    if (tables_.refused()) {
        std::string why = "Errors - no 'description-file' running";
        for (const std::string& e : tables_.schedule_errors)
            why += ": " + e;
        return {false, why, ""};
    }
    if (own_master_)
        return {false, "the virtual bus runs a master of its own: leave ?master off", ""};
    int index = -1;
    for (std::size_t i = 0; i < tables_.schedules.size(); ++i)
        if (tables_.schedules[i].name == table->text) index = static_cast<int>(i);
    if (index < 0) return {false, "no schedule table '" + table->text + "'", ""};
    if (tables_.schedules[static_cast<std::size_t>(index)].entries.empty())
        return {false, "schedule table '" + table->text + "' has no entries to run", ""};
    if (run_ && run_->running()) {
        run_->switch_schedule(index); // at the next slot boundary
        return {};
    }
    start_run(index);
    return {};
}

// Under run_mutex_: a new run of table `index` with the session's values.
void Session::start_run(int index) {
    run_.reset(); // before the new run: the old one turns its byte capture off as it goes
    run_ = std::make_unique<ScheduleRun>(tables_, *transceiver_, clock_);
    for (std::size_t i = 0; i < values_.size(); ++i)
        run_->set_value(static_cast<int>(i), values_[i]);
    run_->select_schedule(index);
    run_->start();
}

Session::Reply Session::send(const JsonValue& c) {
    Reply r;
    const int id = frame_of(c, r);
    if (id < 0) return r;
    if (run_going()) return {false, "a schedule is running: stop it first (\"table\":null)", ""};
    std::uint8_t buffer[9] = {static_cast<std::uint8_t>(id)};
    int count = 1;
    const int index = file_ ? tables_.find_frame_by_id(id) : -1;
    const RtFrame* frame = index >= 0 ? &tables_.frames[static_cast<std::size_t>(index)] : nullptr;
    int expected = frame ? expected_response_length(*frame) : (id < 32 ? 2 : id < 48 ? 4 : 8);
    if (const JsonValue* data = c.find("data"); data && !data->is_null()) {
        if (!data->is_string()) return {false, "\"data\" is hex bytes: \"01 02\"", ""};
        std::array<std::uint8_t, 8> bytes{};
        const MasterDataRead read = read_master_data(data->text, DataFormat::hex_byte, bytes);
        if (read.end == MasterDataRead::End::stopped || read.end == MasterDataRead::End::too_many)
            return {false, "\"data\": " + master_data_note(read), ""};
        std::copy_n(bytes.begin(), read.length, buffer + 1);
        count = 1 + read.length;
        expected = read.length;
    }
    // The frame's own checksum model; without a file the LIN 2.x rule: classic for the
    // diagnostic frames, enhanced for the rest.
    bool enhanced = frame ? frame->checksum_model == ChecksumModel::enhanced : id < 60;
    if (const JsonValue* model = c.find("checksum"); model && model->is_string()) {
        if (model->text != "classic" && model->text != "enhanced")
            return {false, "\"checksum\" is \"classic\" or \"enhanced\"", ""};
        enhanced = model->text == "enhanced";
    }
    const ChecksumModel model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    if (!transceiver_->send_frame(
            SendRequest::from_buffer(std::span(buffer, static_cast<std::size_t>(count)), model,
                                     static_cast<std::uint8_t>(expected))))
        return {false, "the frame could not be written", ""};
    return {};
}

Session::Reply Session::wakeup_or_sleep(bool wakeup) {
    if (run_going()) return {false, "a schedule is running: stop it first (\"table\":null)", ""};
    TestSender sender;
    const TestSender::Outcome o =
        wakeup ? sender.send_wakeup(transceiver_.get()) : sender.send_sleep(transceiver_.get());
    if (o != TestSender::Outcome::sent)
        return {false, std::string(TestSender::outcome_text(o)), ""};
    return {};
}

// The signal's bits in the answers of the virtual bus's nodes to every frame that carries it.
void Session::push_slave_frames(int signal) {
    auto* bus = dynamic_cast<VirtualBus*>(transceiver_->device());
    if (!bus) return;
    const RtSignal& s = tables_.signals[static_cast<std::size_t>(signal)];
    for (const RtFrame& f : tables_.frames) {
        if (!f.slave_published) continue;
        std::array<std::uint8_t, 8> mask{};
        for (const RtPlacement& p : f.signals)
            for (unsigned bit = p.offset; p.signal == signal && bit < p.offset + s.size && bit < 64;
                 ++bit)
                mask[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m == 0; })) continue;
        const std::array<std::uint8_t, 8> data = frame_data(tables_, f, values_);
        bus->set_answer_bits(static_cast<std::uint8_t>(f.id), data, mask);
    }
}

Session::Reply Session::set(const JsonValue& c) {
    Reply r;
    if (!needs_ldf(r)) return r;
    const JsonValue* name = c.find("signal");
    const JsonValue* value = c.find("value");
    if (!name || !name->is_string()) return {false, "needs \"signal\"", ""};
    const int index = tables_.find_signal(name->text);
    if (index < 0) return {false, "no signal '" + name->text + "' in the file", ""};
    const RtSignal& s = tables_.signals[static_cast<std::size_t>(index)];
    SignalValue v;
    if (value && value->type == Type::object && value->find("raw")) {
        const JsonValue* raw = value->find("raw");
        const double max_raw = s.size >= 16 ? 65535.0 : static_cast<double>((1u << s.size) - 1);
        if (s.is_array || !raw->is_integer() || raw->number < 0 || raw->number > max_raw)
            return {false,
                    "raw value out of the range of signal '" + s.name + "' (0.." +
                        number_text(max_raw) + ")",
                    ""};
        v = {static_cast<std::uint16_t>(raw->number)};
    } else if (value && (value->is_string() || value->is_number())) {
        const std::string text = value->is_string() ? value->text : number_text(value->number);
        const RtEncoding* encoding = encoding_of(tables_, s);
        // A value beyond every range of the encoding is refused: only {"raw":N} puts one on
        // the bus.
        if (!parse_signal_value(s, encoding, text, v) ||
            read_signal_value(s, encoding, raw_of(s, v)).uncovered)
            return {false, value_refusal(text, s, encoding), ""};
    } else {
        return {false, "\"value\" is a logical name, a number or {\"raw\":N}", ""};
    }
    values_[static_cast<std::size_t>(index)] = v;
    {
        std::lock_guard lock(run_mutex_);
        if (run_) run_->set_value(index, v);
        std::string unused;
        if (sim_ && sim_->sends(index)) sim_->set_signal(index, v, unused);
    }
    push_slave_frames(index);
    return {};
}

Session::Reply Session::simulate(const JsonValue& c) {
    Reply r;
    if (!needs_ldf(r)) return r;
    const JsonValue* nodes = c.find("nodes");
    if (!nodes || nodes->type != Type::array) return {false, "\"nodes\" is a list of names", ""};
    std::vector<std::string> names;
    for (const JsonValue& n : nodes->items) {
        if (!n.is_string()) return {false, "\"nodes\" is a list of names", ""};
        names.push_back(n.text);
    }
    if (own_nodes_ && !names.empty())
        return {false, "the virtual bus's own nodes answer here: simulate on the device 'virtual'",
                ""};
    std::lock_guard lock(run_mutex_);
    transceiver_->set_responder(nullptr);
    // The receive thread may still be inside the old nodes' answer: they stay until the end.
    if (sim_) retired_sims_.push_back(std::move(sim_));
    if (names.empty()) return {};
    auto sim = std::make_unique<SlaveSimulation>(tables_, *file_, names,
                                                 static_cast<double>(clock_.frequency()) / 1e6);
    if (!sim->errors().empty()) return {false, sim->errors().front(), ""};
    // What the session set so far holds for the nodes too.
    const std::vector<SignalValue> initial = initial_values(tables_);
    std::string unused;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (values_[i] != initial[i] && sim->sends(static_cast<int>(i)))
            sim->set_signal(static_cast<int>(i), values_[i], unused);
    sim_ = std::move(sim);
    transceiver_->set_responder(&sim_->responder());
    return {};
}

Session::Reply Session::fault(const JsonValue& c) {
    Reply r;
    const int id = frame_of(c, r);
    if (id < 0) return r;
    const JsonValue* kind = c.find("kind");
    static constexpr std::pair<std::string_view, SimFaultKind> kinds[] = {
        {"no_answer", SimFaultKind::no_answer},
        {"wrong_checksum", SimFaultKind::wrong_checksum},
        {"short_answer", SimFaultKind::short_answer},
        {"wrong_parity", SimFaultKind::wrong_parity},
        {"late_answer", SimFaultKind::late_answer},
    };
    const auto* found = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
        return kind && kind->is_string() && kind->text == k.first;
    });
    if (found == std::end(kinds))
        return {false,
                "\"kind\" is no_answer, wrong_checksum, short_answer, wrong_parity or late_answer",
                ""};
    std::string error;
    const auto count = integer_field(c, "count", 1, 1'000'000, 1, error);
    const auto ms = integer_field(c, "ms", 0, 10'000, 0, error);
    if (!count || !ms) return {false, error, ""};
    if (found->second == SimFaultKind::late_answer && !c.find("ms"))
        return {false, "late_answer needs \"ms\"", ""};
    // The nodes the session simulates damage their own answers; the virtual bus's nodes do
    // the rest, and only the virtual bus makes late answers and headers with wrong parity.
    const int frame = file_ ? tables_.find_frame_by_id(id) : -1;
    static constexpr std::pair<SimFaultKind, SlaveSimulation::AnswerFault> node_faults[] = {
        {SimFaultKind::no_answer, SlaveSimulation::AnswerFault::no_answer},
        {SimFaultKind::wrong_checksum, SlaveSimulation::AnswerFault::wrong_checksum},
        {SimFaultKind::short_answer, SlaveSimulation::AnswerFault::short_answer},
    };
    for (const auto& [bus_kind, node_kind] : node_faults) {
        std::lock_guard lock(run_mutex_);
        if (bus_kind == found->second && sim_ && frame >= 0 &&
            sim_->inject_fault(frame, node_kind, static_cast<std::uint32_t>(*count)))
            return {};
    }
    auto* bus = dynamic_cast<VirtualBus*>(transceiver_->device());
    const bool bus_only =
        found->second == SimFaultKind::late_answer || found->second == SimFaultKind::wrong_parity;
    if (!bus && bus_only)
        return {false, std::string(found->first) + " is made by the virtual bus only", ""};
    SimFault f;
    f.id = static_cast<std::uint8_t>(id);
    f.kind = found->second;
    f.delay_us = static_cast<std::uint32_t>(*ms * 1000);
    if (!bus || !bus->inject_fault(f, static_cast<std::uint32_t>(*count)))
        return {false, "no simulated node answers this frame: simulate its node", ""};
    return {};
}

Session::Reply Session::wait(const JsonValue& c) {
    Waiter w;
    if (const JsonValue* f = c.find("frame"); f && !f->is_null()) {
        if (f->is_string())
            w.criteria.frame = f->text;
        else if (f->is_integer())
            w.criteria.id = static_cast<int>(f->number);
        else
            return {false, "\"frame\" is a name or an identifier", ""};
    }
    if (const JsonValue* i = c.find("id"); i && !i->is_null()) {
        if (!i->is_integer() || i->number < 0 || i->number > 63)
            return {false, "an identifier is a whole number 0..63", ""};
        w.criteria.id = static_cast<int>(i->number);
    }
    if (const JsonValue* s = c.find("signal"); s && !s->is_null()) {
        if (!s->is_string()) return {false, "\"signal\" is a name", ""};
        Reply r;
        if (!needs_ldf(r)) return r;
        if (tables_.find_signal(s->text) < 0)
            return {false, "no signal '" + s->text + "' in the file", ""};
        w.criteria.signal = s->text;
    }
    if (const JsonValue* e = c.find("equals"); e && !e->is_null()) {
        if (!w.criteria.signal) return {false, "\"equals\" goes with \"signal\"", ""};
        w.criteria.equals = *e;
    }
    if (const JsonValue* s = c.find("state"); s && !s->is_null()) {
        if (!s->is_string()) return {false, "\"state\" is a state text (\"NoAnswer\", \"ok\")", ""};
        w.criteria.state = s->text;
    }
    std::string error;
    const auto timeout = integer_field(c, "timeout_ms", 0, 3'600'000, 1000, error);
    if (!timeout) return {false, error, ""};
    // From the command before it on, or after the record the wait before it returned: the
    // frame that a send, a set or a fault caused is never missed, none is returned twice.
    w.since = wait_from_;
    std::unique_lock lock(wait_mutex_);
    for (const RecentRecord& r : recent_)
        if (offer(w, r)) break;
    if (!w.record) {
        waiter_ = &w;
        wait_cv_.wait_for(lock, std::chrono::milliseconds(*timeout),
                          [&] { return w.record.has_value() || lost_.load(); });
        waiter_ = nullptr;
    }
    if (!w.record) {
        wait_from_ = clock_.now();
        return {false, lost_.load() ? "the device went away" : "timeout", ""};
    }
    wait_from_ = w.time + 1;
    return {true, "", ",\"record\":" + *w.record};
}

Session::Reply Session::diag(const JsonValue& c) {
    std::string error;
    const auto nad = integer_field(c, "nad", 1, 0x7F, -1, error);
    if (!nad || *nad < 0) return {false, error.empty() ? "needs \"nad\"" : error, ""};
    const JsonValue* service = c.find("service");
    if (!service || !service->is_string()) return {false, "needs \"service\"", ""};
    std::vector<std::string> args;
    if (const JsonValue* a = c.find("args"); a && !a->is_null()) {
        if (a->type != Type::array) return {false, "\"args\" is a list", ""};
        for (const JsonValue& item : a->items) {
            if (item.is_string())
                args.push_back(item.text);
            else if (item.is_integer())
                args.push_back(number_text(item.number));
            else
                return {false, "each of \"args\" is a number or a text", ""};
        }
    }
    diag::DiagTimings timings;
    diag::NodeIdentity identity;
    if (file_) {
        const std::vector<diag::DiagNode> nodes = diag::diag_nodes(*file_);
        if (const diag::DiagNode* node =
                diag::node_for_nad(nodes, static_cast<std::uint8_t>(*nad))) {
            timings = node->timings;
            identity = node->identity;
        }
    }
    const diag::BuiltRequest request = diag::build_request(service->text, args, identity);
    if (!request.error.empty()) return {false, request.error, ""};
    // The exchange takes the bus: a running schedule pauses for it and starts its table again
    // after it.
    int paused = -1;
    {
        std::lock_guard lock(run_mutex_);
        paused = run_ && run_->running() ? run_->schedule() : -1;
        run_.reset();
    }
    diag::DiagExchange x;
    {
        diag::TransceiverLink link(*transceiver_, clock_);
        diag::DiagClient client(link, clock_, timings);
        x = client.transact(static_cast<std::uint8_t>(*nad), request.message);
    }
    if (paused >= 0) {
        std::lock_guard lock(run_mutex_);
        start_run(paused);
    }
    const std::string object = diag_exchange_json(x);
    // The answer's members join the reply: {"reply":..,"ok":true,"nad":..,"positive":..}.
    const std::string fields = "," + object.substr(1, object.size() - 2);
    if (!x.error.empty()) return {false, x.error, fields};
    return {true, "", fields};
}

Session::Reply Session::record(const JsonValue& c) {
    const JsonValue* path = c.find("path");
    if (!path || !(path->is_null() || path->is_string()))
        return {false, "needs \"path\" (a file, or null to stop)", ""};
    std::unique_ptr<RecordWriter> writer;
    if (path->is_string()) {
        std::string error;
        if (!(writer = open_recorder(path->text, error))) return {false, error, ""};
    }
    std::optional<Recorder> old;
    {
        std::lock_guard lock(record_mutex_);
        old.swap(command_recorder_);
        if (writer) command_recorder_ = Recorder{path->text, std::move(writer)};
    }
    if (old && (!old->writer->finish() || old->failed))
        return {false, "cannot write '" + old->path + "'", ""};
    return {};
}

Session::Reply Session::stats(const JsonValue&) {
    std::vector<std::string> ids;
    std::vector<std::string> signals;
    {
        std::lock_guard lock(record_mutex_);
        const double rate =
            transceiver_->settings().baud_rate ? transceiver_->settings().baud_rate : 19200.0;
        ids = identifier_lines(*stats_, rate);
        if (file_) signals = signal_lines(*stats_);
    }
    // The last identifier line holds the totals.
    std::string out = ",\"identifiers\":[";
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        out += (i ? "," : "") + ids[i];
    out += "],\"totals\":" + (ids.empty() ? std::string("null") : ids.back());
    out += ",\"signals\":[";
    for (std::size_t i = 0; i < signals.size(); ++i)
        out += (i ? "," : "") + signals[i];
    return {true, "", out + "]"};
}

} // namespace tarvek::cli

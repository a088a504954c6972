/*
 * Turns one parsed command into an action on a bus and a Reply. dispatch() refuses what cannot
 * run, finds the port and calls the handler, which checks its arguments and then acts while the
 * pump thread keeps writing records. Handlers therefore take run_mutex_ around a port's run and
 * simulated nodes, and record_mutex_ around the command's recording and the statistics. A port's
 * `values` link the commands: set stores into them, and a new run, newly simulated nodes and the
 * virtual bus's answers are filled from them. Single frames are refused while a schedule runs,
 * whereas a diagnostic exchange pauses it.
 */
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

// Serves the replies, and also turns JSON numbers back into text for the signal and diagnostic
// code that takes its values as text.
std::string number_text(double v) {
    std::string text;
    append_general(text, v, 10);
    return text;
}

// Why a value is refused; for a number, with the physical ranges the encoding holds.
std::string value_refusal(const std::string& text, const RtSignal& signal,
                          const RtEncoding* encoding) {
    std::string why = "'" + text + "' is no value of signal '" + signal.name + "'";
    char* end = nullptr;
    // Only the start of the text has to be a number. When strtod takes nothing, the value was
    // meant as a logical name, and numeric ranges would not help.
    std::strtod(text.c_str(), &end);
    if (!encoding || encoding->physical.empty() || end == text.c_str()) return why;
    why += " (its range:";
    // Ranges are held as raw limits and shown as physical ones: raw 0 to 254 with scale 0.5 and
    // offset -40 comes to -40 and 87.
    for (std::size_t i = 0; i < encoding->physical.size(); ++i) {
        const RtPhysicalRange& p = encoding->physical[i];
        why += (i ? ", " : " ") + format_value_number(p.min * p.scale + p.offset) + ".." +
               format_value_number(p.max * p.scale + p.offset) + (p.unit.empty() ? "" : " ") +
               p.unit;
    }
    return why + ")";
}

} // namespace

// The fallback is returned without a range check, so a caller can pass a value outside [min, max]
// to recognise an absent field, as diag does with -1. A JSON null counts as absent.
std::optional<long> integer_field(const JsonValue& c, std::string_view key, long min, long max,
                                  long fallback, std::string& error) {
    const JsonValue* v = c.find(key);
    if (!v || v->is_null()) return fallback;
    // Compared as doubles before the cast, because converting a double too large for long is
    // undefined.
    if (!v->is_integer() || v->number < static_cast<double>(min) ||
        v->number > static_cast<double>(max)) {
        error = "\"" + std::string(key) + "\" must be a whole number " + std::to_string(min) +
                ".." + std::to_string(max);
        return std::nullopt;
    }
    return static_cast<long>(v->number);
}

// The order of the checks matters: ping and quit come before the port is looked up, so they work
// with several buses and after a lost device.
Session::Reply Session::dispatch(const JsonValue& c) {
    const JsonValue* cmd = c.find("cmd");
    if (!cmd || !cmd->is_string()) return {false, "a command needs \"cmd\"", ""};
    const std::string& name = cmd->text;
    if (lost_.load() && name != "quit" && name != "ping")
        return {false, "the device went away", ""};
    if (name == "ping") return ping(c);
    if (name == "quit") {
        // Only sets a flag; the owner of the session sees it through quit_requested() and ends the
        // session itself, after this reply has been written.
        quit_.store(true);
        return {};
    }
    // A command that acts on a bus needs to know which one: with several open, a script that
    // names none is refused rather than sent to the first. A wait, a recording and the
    // figures may take every port.
    static constexpr std::string_view on_one_bus[] = {"schedule", "send",     "wakeup", "sleep",
                                                      "set",      "simulate", "fault",  "diag"};
    static constexpr std::string_view on_any_bus[] = {"wait", "record", "stats"};
    // Decides whether a missing "port" is an error. A new command has to be entered in one of the
    // two lists as well as in the chain of calls below, or it is refused as unknown.
    const bool one =
        std::find(std::begin(on_one_bus), std::end(on_one_bus), name) != std::end(on_one_bus);
    if (!one &&
        std::find(std::begin(on_any_bus), std::end(on_any_bus), name) == std::end(on_any_bus))
        return {false, "unknown command '" + name + "'", ""};
    Reply r;
    // A null port with r.ok still true means all ports, which only the commands of the second list
    // can get; the others may dereference p once r.ok has been checked.
    Port* p = port_of(c, one, r);
    if (!r.ok) return r;
    if (name == "schedule") return schedule(*p, c);
    if (name == "send") return send(*p, c);
    if (name == "wakeup") return wakeup_or_sleep(*p, true);
    if (name == "sleep") return wakeup_or_sleep(*p, false);
    if (name == "set") return set(*p, c);
    if (name == "simulate") return simulate(*p, c);
    if (name == "fault") return fault(*p, c);
    if (name == "diag") return diag(*p, c);
    if (name == "wait") return wait(p, c);
    if (name == "record") return record(p, c);
    // Only "stats" is left here, since both lists and the tests above have accounted for the other
    // names.
    return stats(p, c);
}

std::string Session::open_ports_text() const {
    std::string text = ports_.size() == 1 ? "the session's port is " : "the session's ports are ";
    for (std::size_t i = 0; i < ports_.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ports_[i]->number);
    return text;
}

// Three outcomes: a port; null with an error in `r`; or null with `r` untouched, which stands for
// every port.
Session::Port* Session::port_of(const JsonValue& c, bool needed, Reply& r) {
    const JsonValue* v = c.find("port");
    if (!v || v->is_null()) {
        // With one bus the name may be left out, but a port that is named must still be the right
        // one.
        if (ports_.size() == 1) return ports_.front().get();
        if (needed)
            r = {false,
                 "several buses are open: name one with \"port\" (" + open_ports_text() + ")", ""};
        return nullptr;
    }
    if (!v->is_integer()) {
        r = {false, "\"port\" is a port number: " + open_ports_text(), ""};
        return nullptr;
    }
    // The range is tested before the cast to int, so a huge number in the command cannot overflow
    // it; -1 and 300 both end in the "no port" reply.
    Port* p =
        v->number >= 0 && v->number <= 255 ? port_numbered(static_cast<int>(v->number)) : nullptr;
    if (!p) r = {false, "no port " + v->written + ": " + open_ports_text(), ""};
    return p;
}

Session::Reply Session::ping(const JsonValue&) {
    // Counts from start_ like the times of the records, so a script can place its own commands
    // among them.
    return {true, "", ",\"time\":" + number_text(clock_.seconds(clock_.now() - start_))};
}

bool Session::needs_ldf(const Port& p, Reply& r) const {
    if (p.file) return true;
    // With several buses each has its own --ldf.
    const std::string option =
        ports_.size() == 1 ? "--ldf FILE" : "--ldf " + std::to_string(p.number) + "=FILE";
    r = {false, "no description file: start the session with " + option, ""};
    return false;
}

// Takes run_mutex_ itself, so it must not be called with that mutex held: a std::mutex cannot be
// locked twice by one thread.
bool Session::run_going(const Port& p) const {
    std::lock_guard lock(run_mutex_);
    return p.run && p.run->running();
}

// The identifier a command names by "frame" (a name of the file, or a number) or "id";
// -1 with the reason in `r`.
int Session::frame_of(const Port& p, const JsonValue& c, Reply& r) const {
    const JsonValue* frame = c.find("frame");
    const JsonValue* id = c.find("id");
    // A text is always a name, even one made of digits: "frame":"16" is looked up in the file,
    // while "frame":16 is the identifier 16.
    if (frame && frame->is_string()) {
        if (!needs_ldf(p, r)) return -1;
        const int index = p.tables.find_frame(frame->text);
        if (index < 0) {
            r = {false, "no frame '" + frame->text + "' in the file", ""};
            return -1;
        }
        return p.tables.frames[static_cast<std::size_t>(index)].id;
    }
    // A "frame" that is neither text nor number, such as null, gives way to "id". Identifiers run
    // from 0 to 63, so -1 is free to mean failure.
    const JsonValue* number = frame && frame->is_number() ? frame : id;
    if (number && number->is_integer() && number->number >= 0 && number->number <= 63)
        return static_cast<int>(number->number);
    r = {false, number ? "an identifier is a whole number 0..63" : "needs \"frame\" or \"id\"", ""};
    return -1;
}

Session::Reply Session::schedule(Port& p, const JsonValue& c) {
    const JsonValue* table = c.find("table");
    if (!table) return {false, "needs \"table\" (a name, or null to stop)", ""};
    // Held to the end of the command, so the pump never takes outcomes from a run that is being
    // replaced.
    std::lock_guard lock(run_mutex_);
    if (table->is_null()) {
        // Stopping needs neither a description file nor a run: without a run this is simply ok.
        if (p.run) p.run->stop();
        p.run.reset();
        return {};
    }
    Reply r;
    if (!table->is_string()) return {false, "\"table\" is a name or null", ""};
    if (!needs_ldf(p, r)) return r;
    if (p.tables.refused()) {
        std::string why = "Errors - no 'description-file' running";
        for (const std::string& e : p.tables.schedule_errors)
            why += ": " + e;
        return {false, why, ""};
    }
    // Two masters would both send headers on the same bus.
    if (p.own_master)
        return {false, "the virtual bus runs a master of its own: leave ?master off", ""};
    int index = -1;
    // Goes through the whole list, so of two tables with the same name the later one is taken.
    for (std::size_t i = 0; i < p.tables.schedules.size(); ++i)
        if (p.tables.schedules[i].name == table->text) index = static_cast<int>(i);
    if (index < 0) return {false, "no schedule table '" + table->text + "'", ""};
    if (p.tables.schedules[static_cast<std::size_t>(index)].entries.empty())
        return {false, "schedule table '" + table->text + "' has no entries to run", ""};
    // A live run is kept and only changes its table; a run that has ended by itself is replaced by
    // a new one.
    if (p.run && p.run->running()) {
        p.run->switch_schedule(index); // at the next slot boundary
        return {};
    }
    start_run(p, index);
    return {};
}

// Under run_mutex_: a new run of table `index` with the session's values.
void Session::start_run(Port& p, int index) {
    p.run.reset(); // before the new run: the old one turns its byte capture off as it goes
    p.run = std::make_unique<ScheduleRun>(p.tables, *p.transceiver, clock_);
    // The values go in before start(), so the first slot already sends what set stored, even when
    // that was before any schedule ran.
    for (std::size_t i = 0; i < p.values.size(); ++i)
        p.run->set_value(static_cast<int>(i), p.values[i]);
    p.run->select_schedule(index);
    p.run->start();
}

Session::Reply Session::send(Port& p, const JsonValue& c) {
    Reply r;
    const int id = frame_of(p, c, r);
    if (id < 0) return r;
    if (run_going(p)) return {false, "a schedule is running: stop it first (\"table\":null)", ""};
    // One byte of identifier and up to eight of data. With count left at 1 only the header is
    // sent, and a node has to answer.
    std::uint8_t buffer[9] = {static_cast<std::uint8_t>(id)};
    int count = 1;
    const int index = p.file ? p.tables.find_frame_by_id(id) : -1;
    const RtFrame* frame = index >= 0 ? &p.tables.frames[static_cast<std::size_t>(index)] : nullptr;
    // Without the frame in a file, the length follows from the identifier: 0 to 31 two bytes, 32
    // to 47 four, 48 to 63 eight. Identifier 35 thus expects four.
    int expected = frame ? expected_response_length(*frame) : (id < 32 ? 2 : id < 48 ? 4 : 8);
    if (const JsonValue* data = c.find("data"); data && !data->is_null()) {
        if (!data->is_string()) return {false, "\"data\" is hex bytes: \"01 02\"", ""};
        std::array<std::uint8_t, 8> bytes{};
        const MasterDataRead read = read_master_data(data->text, DataFormat::hex_byte, bytes);
        if (read.end == MasterDataRead::End::stopped || read.end == MasterDataRead::End::too_many)
            return {false, "\"data\": " + master_data_note(read), ""};
        std::copy_n(bytes.begin(), read.length, buffer + 1);
        // Data given here sets the length too, whatever the file says of the frame: "01 02 03"
        // makes count 4 and expected 3.
        count = 1 + read.length;
        expected = read.length;
    }
    // The frame's own checksum model; without a file the LIN 2.x rule: classic for the
    // diagnostic frames, enhanced for the rest.
    bool enhanced = frame ? frame->checksum_model == ChecksumModel::enhanced : id < 60;
    if (const JsonValue* model = c.find("checksum"); model && model->is_string()) {
        if (model->text != "classic" && model->text != "enhanced")
            return {false, "\"checksum\" is \"classic\" or \"enhanced\"", ""};
        // An explicit word overrides the model chosen above, so a frame can be sent with the other
        // checksum on purpose.
        enhanced = model->text == "enhanced";
    }
    const ChecksumModel model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    if (!p.transceiver->send_frame(
            SendRequest::from_buffer(std::span(buffer, static_cast<std::size_t>(count)), model,
                                     static_cast<std::uint8_t>(expected))))
        return {false, "the frame could not be written", ""};
    return {};
}

// Both are single transmissions by the master, so like send they are refused while a schedule owns
// the bus.
Session::Reply Session::wakeup_or_sleep(Port& p, bool wakeup) {
    if (run_going(p)) return {false, "a schedule is running: stop it first (\"table\":null)", ""};
    TestSender sender;
    const TestSender::Outcome o =
        wakeup ? sender.send_wakeup(p.transceiver.get()) : sender.send_sleep(p.transceiver.get());
    if (o != TestSender::Outcome::sent)
        return {false, std::string(TestSender::outcome_text(o)), ""};
    return {};
}

// The signal's bits in the answers of the virtual bus's nodes to every frame that carries it.
void Session::push_slave_frames(Port& p, int signal) {
    // Only the virtual bus holds answers that can be changed from here; for any other device there
    // is nothing to do.
    auto* bus = dynamic_cast<VirtualBus*>(p.transceiver->device());
    if (!bus) return;
    const RtSignal& s = p.tables.signals[static_cast<std::size_t>(signal)];
    for (const RtFrame& f : p.tables.frames) {
        // Frames that no slave publishes are not answered by the nodes and are passed over.
        if (!f.slave_published) continue;
        std::array<std::uint8_t, 8> mask{};
        // Marks the signal's bits, the lowest bit of each byte first. A signal of 4 bits at offset
        // 6 takes bits 6 and 7 of byte 0 and bits 0 and 1 of byte 1, giving the masks 0xC0 and
        // 0x03. Placements of other signals fail the loop condition at once and add nothing.
        for (const RtPlacement& at : f.signals)
            for (unsigned bit = at.offset;
                 at.signal == signal && bit < at.offset + s.size && bit < 64; ++bit)
                mask[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        // An empty mask means the frame does not carry this signal.
        if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m == 0; })) continue;
        // Built from the port's stored values, so the new value has to be in p.values before this
        // method is called.
        const std::array<std::uint8_t, 8> data = frame_data(p.tables, f, p.values);
        bus->set_answer_bits(static_cast<std::uint8_t>(f.id), data, mask);
    }
}

Session::Reply Session::set(Port& p, const JsonValue& c) {
    Reply r;
    if (!needs_ldf(p, r)) return r;
    const JsonValue* name = c.find("signal");
    const JsonValue* value = c.find("value");
    if (!name || !name->is_string()) return {false, "needs \"signal\"", ""};
    const int index = p.tables.find_signal(name->text);
    if (index < 0) return {false, "no signal '" + name->text + "' in the file", ""};
    const RtSignal& s = p.tables.signals[static_cast<std::size_t>(index)];
    SignalValue v;
    if (value && value->type == Type::object && value->find("raw")) {
        const JsonValue* raw = value->find("raw");
        // The largest raw value for the signal's width: 3 bits give 7, 8 bits give 255. From 16
        // bits on it is fixed at 65535, the most the uint16_t below can hold, which also avoids
        // too wide a shift.
        const double max_raw = s.size >= 16 ? 65535.0 : static_cast<double>((1u << s.size) - 1);
        if (s.is_array || !raw->is_integer() || raw->number < 0 || raw->number > max_raw)
            return {false,
                    "raw value out of the range of signal '" + s.name + "' (0.." +
                        number_text(max_raw) + ")",
                    ""};
        v = {static_cast<std::uint16_t>(raw->number)};
    } else if (value && (value->is_string() || value->is_number())) {
        // Numbers become text so that 21.5 and "21.5" take the same way through the parser and its
        // range check.
        const std::string text = value->is_string() ? value->text : number_text(value->number);
        const RtEncoding* encoding = encoding_of(p.tables, s);
        // A value beyond every range of the encoding is refused: only {"raw":N} puts one on
        // the bus.
        if (!parse_signal_value(s, encoding, text, v) ||
            read_signal_value(s, encoding, raw_of(s, v)).uncovered)
            return {false, value_refusal(text, s, encoding), ""};
    } else {
        return {false, "\"value\" is a logical name, a number or {\"raw\":N}", ""};
    }
    // Kept for the session, not just for what runs now: a later schedule or simulate command
    // starts from it. Every refusal above returns before this point, so a bad value changes
    // nothing.
    p.values[static_cast<std::size_t>(index)] = v;
    {
        // The run and the nodes keep values of their own and must be told separately. The nodes
        // are told only of signals they send.
        std::lock_guard lock(run_mutex_);
        if (p.run) p.run->set_value(index, v);
        std::string unused;
        if (p.sim && p.sim->sends(index)) p.sim->set_signal(index, v, unused);
    }
    // Comes after the value is stored, because the answers are computed from p.values.
    push_slave_frames(p, index);
    return {};
}

Session::Reply Session::simulate(Port& p, const JsonValue& c) {
    Reply r;
    if (!needs_ldf(p, r)) return r;
    const JsonValue* nodes = c.find("nodes");
    if (!nodes || nodes->type != Type::array) return {false, "\"nodes\" is a list of names", ""};
    // The whole list is checked before the running nodes are touched, so a malformed command
    // leaves them as they are.
    std::vector<std::string> names;
    for (const JsonValue& n : nodes->items) {
        if (!n.is_string()) return {false, "\"nodes\" is a list of names", ""};
        names.push_back(n.text);
    }
    // An empty list is let through even here, since it only takes nodes off.
    if (p.own_nodes && !names.empty())
        return {false, "the virtual bus's own nodes answer here: simulate on the device 'virtual'",
                ""};
    std::lock_guard lock(run_mutex_);
    // Taken off before the nodes are moved away, so that the transceiver is not left pointing at
    // nodes on their way out.
    p.transceiver->set_responder(nullptr);
    // The receive thread may still be inside the old nodes' answer: they stay until the end.
    if (p.sim) p.retired_sims.push_back(std::move(p.sim));
    // An empty list is the way to stop simulating.
    if (names.empty()) return {};
    // The last argument is the clock's ticks per microsecond: a clock of 1,000,000,000 ticks a
    // second gives 1000.
    auto sim = std::make_unique<SlaveSimulation>(p.tables, *p.file, names,
                                                 static_cast<double>(clock_.frequency()) / 1e6);
    // The former nodes are already off by now, so after this refusal none of the session's nodes
    // answers until the next simulate.
    if (!sim->errors().empty()) return {false, sim->errors().front(), ""};
    // What the session set so far holds for the nodes too.
    const std::vector<SignalValue> initial = initial_values(p.tables);
    std::string unused;
    // Only values that differ from the file's initial ones are passed on, and only for signals
    // these nodes send.
    for (std::size_t i = 0; i < p.values.size(); ++i)
        if (p.values[i] != initial[i] && sim->sends(static_cast<int>(i)))
            sim->set_signal(static_cast<int>(i), p.values[i], unused);
    p.sim = std::move(sim);
    // The responder belongs to the object p.sim now owns, so p.sim may not be destroyed while it
    // is registered; replaced nodes are therefore kept in retired_sims.
    p.transceiver->set_responder(&p.sim->responder());
    return {};
}

Session::Reply Session::fault(Port& p, const JsonValue& c) {
    Reply r;
    const int id = frame_of(p, c, r);
    if (id < 0) return r;
    const JsonValue* kind = c.find("kind");
    static constexpr std::pair<std::string_view, SimFaultKind> kinds[] = {
        {"no_answer", SimFaultKind::no_answer},
        {"wrong_checksum", SimFaultKind::wrong_checksum},
        {"short_answer", SimFaultKind::short_answer},
        {"wrong_parity", SimFaultKind::wrong_parity},
        {"late_answer", SimFaultKind::late_answer},
    };
    // A missing "kind", or one that is no text, matches no row and ends in the same refusal as an
    // unknown word.
    const auto* found = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
        return kind && kind->is_string() && kind->text == k.first;
    });
    if (found == std::end(kinds))
        return {false,
                "\"kind\" is no_answer, wrong_checksum, short_answer, wrong_parity or late_answer",
                ""};
    std::string error;
    // Without "count" the fault is made once. The upper limit of "ms" keeps the later conversion
    // in range: 10,000 ms are 10,000,000 us, well within 32 bits.
    const auto count = integer_field(c, "count", 1, 1'000'000, 1, error);
    const auto ms = integer_field(c, "ms", 0, 10'000, 0, error);
    if (!count || !ms) return {false, error, ""};
    if (found->second == SimFaultKind::late_answer && !c.find("ms"))
        return {false, "late_answer needs \"ms\"", ""};
    // The nodes the session simulates damage their own answers; the virtual bus's nodes do
    // the rest, and only the virtual bus makes late answers and headers with wrong parity.
    const int frame = p.file ? p.tables.find_frame_by_id(id) : -1;
    static constexpr std::pair<SimFaultKind, SlaveSimulation::AnswerFault> node_faults[] = {
        {SimFaultKind::no_answer, SlaveSimulation::AnswerFault::no_answer},
        {SimFaultKind::wrong_checksum, SlaveSimulation::AnswerFault::wrong_checksum},
        {SimFaultKind::short_answer, SlaveSimulation::AnswerFault::short_answer},
    };
    // The session's own nodes are asked first. When they do not take the fault, because they do
    // not answer this frame or cannot make this kind, the virtual bus gets its turn below.
    for (const auto& [bus_kind, node_kind] : node_faults) {
        std::lock_guard lock(run_mutex_);
        if (bus_kind == found->second && p.sim && frame >= 0 &&
            p.sim->inject_fault(frame, node_kind, static_cast<std::uint32_t>(*count)))
            return {};
    }
    auto* bus = dynamic_cast<VirtualBus*>(p.transceiver->device());
    const bool bus_only =
        found->second == SimFaultKind::late_answer || found->second == SimFaultKind::wrong_parity;
    // Told apart from the general refusal below, since simulating a node would not help with these
    // two kinds.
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

Session::Reply Session::diag(Port& p, const JsonValue& c) {
    std::string error;
    // The fallback -1 lies outside 1..127, so it marks a missing "nad"; `error` is then empty,
    // which selects the text of the refusal.
    const auto nad = integer_field(c, "nad", 1, 0x7F, -1, error);
    if (!nad || *nad < 0) return {false, error.empty() ? "needs \"nad\"" : error, ""};
    const JsonValue* service = c.find("service");
    if (!service || !service->is_string()) return {false, "needs \"service\"", ""};
    std::vector<std::string> args;
    if (const JsonValue* a = c.find("args"); a && !a->is_null()) {
        if (a->type != Type::array) return {false, "\"args\" is a list", ""};
        for (const JsonValue& item : a->items) {
            // Arguments travel as text; a number must be whole, so 1.5 is refused.
            if (item.is_string())
                args.push_back(item.text);
            else if (item.is_integer())
                args.push_back(number_text(item.number));
            else
                return {false, "each of \"args\" is a number or a text", ""};
        }
    }
    // Default timings and an empty identity stand unless the file has a node with this address.
    // They are read before the bus is used, as the request may be built from the identity.
    diag::DiagTimings timings;
    diag::NodeIdentity identity;
    if (p.file) {
        const std::vector<diag::DiagNode> nodes = diag::diag_nodes(*p.file);
        if (const diag::DiagNode* node =
                diag::node_for_nad(nodes, static_cast<std::uint8_t>(*nad))) {
            timings = node->timings;
            identity = node->identity;
        }
    }
    // Built before the schedule is touched, so a request that cannot be made does not interrupt
    // the bus.
    const diag::BuiltRequest request = diag::build_request(service->text, args, identity);
    if (!request.error.empty()) return {false, request.error, ""};
    // The exchange takes the bus: a running schedule pauses for it and starts its table again
    // after it.
    int paused = -1;
    {
        // Remembers the table's index, or -1 when nothing was running. The lock is released before
        // the exchange, because the pump needs it on each drain() and would otherwise stand still
        // until the answer came.
        std::lock_guard lock(run_mutex_);
        paused = p.run && p.run->running() ? p.run->schedule() : -1;
        p.run.reset();
    }
    diag::DiagExchange x;
    {
        // The inner scope ends the client and its link before the schedule is started again on the
        // same transceiver.
        diag::TransceiverLink link(*p.transceiver, clock_);
        diag::DiagClient client(link, clock_, timings);
        x = client.transact(static_cast<std::uint8_t>(*nad), request.message);
    }
    // Reached after a failed exchange as well, so an unanswered request does not leave the bus
    // without its schedule.
    if (paused >= 0) {
        std::lock_guard lock(run_mutex_);
        start_run(p, paused);
    }
    const std::string object = diag_exchange_json(x);
    // The answer's members join the reply: {"reply":..,"ok":true,"nad":..,"positive":..}.
    const std::string fields = "," + object.substr(1, object.size() - 2);
    // The fields go along with an error too, so the reply still shows what the exchange produced.
    if (!x.error.empty()) return {false, x.error, fields};
    return {true, "", fields};
}

Session::Reply Session::record(Port* p, const JsonValue& c) {
    const JsonValue* path = c.find("path");
    if (!path || !(path->is_null() || path->is_string()))
        return {false, "needs \"path\" (a file, or null to stop)", ""};
    std::unique_ptr<RecordWriter> writer;
    if (path->is_string()) {
        std::string error;
        // The new file is opened first: if that fails, the recording in progress goes on
        // undisturbed.
        if (!(writer = open_recorder(path->text, error))) return {false, error, ""};
    }
    std::optional<Recorder> old;
    {
        // Only the exchange of recorders happens under the lock. The old one is finished after it,
        // so the pump does not wait for that file to be completed.
        std::lock_guard lock(record_mutex_);
        old.swap(command_recorder_);
        if (writer) command_recorder_ = Recorder{path->text, std::move(writer)};
        // A port named records that bus alone.
        if (command_recorder_ && p && ports_.size() > 1) command_recorder_->port = p->number;
    }
    // Reports the recording that just ended; when a new one was asked for, it is already running
    // despite this error.
    if (old && (!old->writer->finish() || old->failed))
        return {false, "cannot write '" + old->path + "'", ""};
    return {};
}

// The figures of one port: "identifiers", "totals", "signals"; with `with_port` its number
// first, and on every line, as tarvek-cli stats prints several buses.
std::string Session::stats_fields(const Port& p, bool with_port) {
    std::vector<std::string> ids;
    std::vector<std::string> signals;
    const std::optional<int> port = with_port ? std::optional<int>(p.number) : std::nullopt;
    {
        // The pump adds records to these statistics under the same lock, so the figures of one
        // port come from one moment.
        std::lock_guard lock(record_mutex_);
        // A port with no set speed is reckoned at 19200, so the rate passed on is never zero.
        const double rate =
            p.transceiver->settings().baud_rate ? p.transceiver->settings().baud_rate : 19200.0;
        ids = identifier_lines(*p.stats, rate, port);
        if (p.file) signals = signal_lines(*p.stats, port);
    }
    // The last identifier line holds the totals.
    std::string out = port ? ",\"port\":" + std::to_string(*port) : std::string();
    out += ",\"identifiers\":[";
    // Written as i + 1 < size so that an empty list ends the loop at once; size - 1 would wrap
    // around to a huge number.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        out += (i ? "," : "") + ids[i];
    out += "],\"totals\":" + (ids.empty() ? std::string("null") : ids.back());
    out += ",\"signals\":[";
    for (std::size_t i = 0; i < signals.size(); ++i)
        out += (i ? "," : "") + signals[i];
    return out + "]";
}

Session::Reply Session::stats(Port* p, const JsonValue&) {
    // The port number is added only where it tells buses apart; with one bus the reply leaves it
    // out.
    if (p) return {true, "", stats_fields(*p, ports_.size() > 1)};
    // Every bus, each in an object of its own: a period or a load across two buses means
    // nothing.
    std::string out = ",\"ports\":[";
    // substr(1) drops the leading comma, since here the fields open an object: ,"port":2,...
    // becomes {"port":2,...}. Each port is read under its own lock, so the pump may add records
    // between two of them.
    for (std::size_t i = 0; i < ports_.size(); ++i)
        out += (i ? ",{" : "{") + stats_fields(*ports_[i], true).substr(1) + "}";
    return {true, "", out + "]"};
}

} // namespace tarvek::cli

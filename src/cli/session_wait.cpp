#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "cli/session.h"

namespace tarvek::cli {

namespace {

using Type = JsonValue::Type;

// How a signal's value of a record compares with a wait's "equals": a logical text, the
// text the signals show ("12 %"), the physical value or {"raw":N}.
bool value_equals(const JsonValue& reading, const JsonValue* shown, const JsonValue& equals) {
    const JsonValue* raw = reading.find("raw");
    const JsonValue* value = reading.find("value");
    const JsonValue* logical = reading.find("logical");
    if (equals.type == Type::object) {
        const JsonValue* want = equals.find("raw");
        return want && raw && raw->written == want->written;
    }
    if (equals.is_number()) {
        if (value && value->is_number()) return std::fabs(value->number - equals.number) < 1e-9;
        return raw && raw->is_number() && raw->number == equals.number;
    }
    if (equals.is_string()) {
        if (logical && logical->is_string() && logical->text == equals.text) return true;
        return shown && shown->is_string() && shown->text == equals.text;
    }
    return false;
}

// The record's identifier: its "id" with a description file, else the low six bits of the
// protected identifier that ends its "header" ("00 55 f0"); -1 without one.
int record_identifier(const JsonValue& record) {
    if (const JsonValue* i = record.find("id"); i && i->is_integer())
        return static_cast<int>(i->number);
    const JsonValue* header = record.find("header");
    if (!header || !header->is_string() || header->text.size() < 8) return -1;
    const unsigned long pid =
        std::strtoul(header->text.substr(header->text.size() - 2).c_str(), nullptr, 16);
    return static_cast<int>(pid & 0x3F);
}

} // namespace

bool record_matches(const WaitCriteria& c, const JsonValue& record) {
    if (c.port) {
        const JsonValue* p = record.find("port");
        if (!p || !p->is_integer() || p->number != *c.port) return false;
    }
    if (c.frame) {
        const JsonValue* f = record.find("frame");
        if (!f || !f->is_string() || f->text != *c.frame) return false;
    }
    if (c.id && record_identifier(record) != *c.id) return false;
    if (c.state) {
        const JsonValue* s = record.find("state_text");
        // A frame without fault has no state text; "ok" names it.
        const std::string text = s && s->is_string() && !s->text.empty() ? s->text : "ok";
        if (text != *c.state) return false;
    }
    if (c.signal) {
        const JsonValue* values = record.find("values");
        const JsonValue* reading = values ? values->find(*c.signal) : nullptr;
        if (!reading) return false;
        if (c.equals) {
            const JsonValue* signals = record.find("signals");
            if (!value_equals(*reading, signals ? signals->find(*c.signal) : nullptr, *c.equals))
                return false;
        }
    }
    return true;
}

Session::Reply Session::wait(Port* p, const JsonValue& c) {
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
        if (p && !needs_ldf(*p, r)) return r;
        if (p && p->tables.find_signal(s->text) < 0)
            return {false, "no signal '" + s->text + "' in the file", ""};
        // On every port: a signal of any port's file.
        const auto has_file = [](const auto& q) { return q->file != nullptr; };
        const auto knows = [&](const auto& q) { return q->tables.find_signal(s->text) >= 0; };
        if (!p && std::none_of(ports_.begin(), ports_.end(), has_file))
            return {false, "no description file: start the session with --ldf FILE", ""};
        if (!p && std::none_of(ports_.begin(), ports_.end(), knows))
            return {false, "no signal '" + s->text + "' in the files", ""};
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
    if (p && ports_.size() > 1) w.criteria.port = p->number;
    std::string error;
    const auto timeout = integer_field(c, "timeout_ms", 0, 3'600'000, 1000, error);
    if (!timeout) return {false, error, ""};
    // From the command before it on, or after the record the wait before it returned: the
    // frame that a send, a set or a fault caused is never missed, none is returned twice.
    w.since = wait_from_;
    // With several ports a record goes out once no other port can still show an earlier one,
    // up to the reorder window late: the time-out counts in bus time, so the wait takes the
    // records stamped within it for as long as they may still come.
    const bool held = ports_.size() > 1;
    const std::int64_t now = clock_.now();
    if (held) w.until = now + clock_.ticks_from_seconds(static_cast<double>(*timeout) / 1000.0);
    const auto hold = std::chrono::milliseconds(
        held ? static_cast<long>(std::ceil(clock_.seconds(reorder_ticks_) * 1000.0)) : 0);
    std::unique_lock lock(wait_mutex_);
    for (const RecentRecord& r : recent_)
        if (offer(w, r)) break;
    if (!w.record) {
        waiter_ = &w;
        wait_cv_.wait_for(lock, std::chrono::milliseconds(*timeout) + hold,
                          [&] { return w.record.has_value() || lost_.load(); });
        waiter_ = nullptr;
    }
    if (!w.record) {
        wait_from_ = held ? w.until + 1 : clock_.now();
        return {false, lost_.load() ? "the device went away" : "timeout", ""};
    }
    wait_from_ = w.time + 1;
    return {true, "", ",\"record\":" + *w.record};
}

} // namespace tarvek::cli

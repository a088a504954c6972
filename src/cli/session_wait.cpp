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

} // namespace tarvek::cli

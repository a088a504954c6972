#include "monitor/log_find.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "lin/lin_rules.h"
#include "monitor/row_texts.h"

namespace tarvek {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const auto end = std::min(text.find_first_of(" \t", start), text.size());
        out.push_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

// A hex number with or without 0x, nothing else.
std::optional<unsigned> hex_value(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

ParsedFind found(LogQuery::Kind kind, FrameState state = FrameState::ok) {
    LogQuery query;
    query.kind = kind;
    query.state = state;
    return {query, {}};
}

ParsedFind failed(std::string error) {
    return {std::nullopt, std::move(error)};
}

ParsedFind identifier(std::string_view text) {
    const auto value = hex_value(text);
    if (!value || *value > 0x3F)
        return failed("\"" + std::string(text) + "\" is no frame identifier (0x00 to 0x3f)");
    LogQuery query;
    query.ids.set(*value);
    return {query, {}};
}

ParsedFind byte_pattern(std::string_view text) {
    LogQuery query;
    query.kind = LogQuery::Kind::bytes;
    for (const auto word : words(text)) {
        if (word == "??") {
            query.bytes.push_back(-1);
            continue;
        }
        const auto value = hex_value(word);
        if (!value || *value > 0xFF)
            return failed("\"" + std::string(word) +
                          "\" is no data byte (00 to ff, or ?? for any)");
        query.bytes.push_back(static_cast<int>(*value));
    }
    if (query.bytes.empty()) return failed("bytes: give the data bytes, as \"bytes 01 ?? ff\"");
    if (query.bytes.size() > LinFrameRecord::data_capacity)
        return failed("bytes: a frame holds at most 16 data bytes");
    return {query, {}};
}

// Identifiers of a frame or signal name, exact first, then regardless of case.
std::optional<std::bitset<64>> named_ids(std::string_view text, const RuntimeTables& tables) {
    const auto ids_of = [&](auto same) -> std::optional<std::bitset<64>> {
        std::bitset<64> ids;
        for (const auto& frame : tables.frames) {
            bool hit = same(frame.name);
            for (const auto& placement : frame.signals) {
                if (placement.signal >= 0 &&
                    static_cast<std::size_t>(placement.signal) < tables.signals.size())
                    hit = hit || same(tables.signals[placement.signal].name);
            }
            if (hit && frame.id >= 0 && frame.id < 64) ids.set(frame.id);
        }
        if (ids.none()) return std::nullopt;
        return ids;
    };
    if (auto ids = ids_of([&](const std::string& name) { return name == text; })) return ids;
    const auto wanted = lower(text);
    return ids_of([&](const std::string& name) { return lower(name) == wanted; });
}

} // namespace

bool LogQuery::matches(const LogStore& log, std::size_t row) const {
    const bool sleep = log.is_bus_sleep(row);
    if (kind == Kind::bus_sleep) return sleep;
    if (sleep) return false;
    const auto& record = log.record(row);
    switch (kind) {
    case Kind::ids:
        return !record.is_wakeup() && ids.test(record.protected_id() & 0x3F);
    case Kind::state:
        return record.state == state;
    case Kind::errors:
        return record.state != FrameState::ok;
    case Kind::bytes: {
        const std::size_t held =
            record.data_length <= LinFrameRecord::data_capacity ? record.data_length : 0;
        if (bytes.size() > held) return false;
        for (std::size_t at = 0; at + bytes.size() <= held; ++at) {
            bool same = true;
            for (std::size_t i = 0; i < bytes.size() && same; ++i)
                same = bytes[i] < 0 || record.data[at + i] == bytes[i];
            if (same) return true;
        }
        return false;
    }
    case Kind::bus_sleep:
        break;
    }
    return false;
}

ParsedFind parse_find(std::string_view text, const RuntimeTables* tables) {
    text = trimmed(text);
    if (text.empty())
        return failed(
            "type what to find: 0x10, a frame or signal name, bytes 01 ?? ff, NoAnswer, errors");
    const auto all = words(text);
    const auto head = lower(all.front());
    const auto rest = trimmed(text.substr(all.front().size()));

    if (head.starts_with("0x")) return identifier(text);
    if (head == "id") return identifier(rest);
    if (head == "bytes" || head == "byte") return byte_pattern(rest);

    const auto wanted = lower(text);
    if (wanted == "errors" || wanted == "error") return found(LogQuery::Kind::errors);
    if (wanted == lower(bus_sleep_text)) return found(LogQuery::Kind::bus_sleep);
    if (wanted == "ok") return found(LogQuery::Kind::state, FrameState::ok);
    for (std::uint8_t number = 1; number <= code(FrameState::sw_break); ++number) {
        const FrameState state{number};
        if (lower(state_text(state)) == wanted) return found(LogQuery::Kind::state, state);
    }
    if (tables) {
        if (const auto ids = named_ids(text, *tables)) {
            LogQuery query;
            query.ids = *ids;
            return {query, {}};
        }
        return failed("\"" + std::string(text) + "\" is no identifier, frame, signal or state");
    }
    return failed("\"" + std::string(text) +
                  "\" is no identifier or state; frame and signal names need a description file");
}

bool PortQuery::matches(const LogStore& log, std::size_t row) const {
    const auto it = ports.find(log.record(row).port);
    if (it != ports.end()) return it->second && it->second->matches(log, row);
    return others && others->matches(log, row);
}

namespace {

// "COM2:" at the start of a find text: the port's number, and the text after it.
std::optional<std::pair<unsigned, std::string_view>> port_prefix(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon < 4) return std::nullopt;
    if (lower(text.substr(0, 3)) != "com") return std::nullopt;
    const std::string_view digits = text.substr(3, colon - 3);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return std::pair{number, trimmed(text.substr(colon + 1))};
}

} // namespace

ParsedPortFind parse_port_find(std::string_view text, std::span<const FindPort> ports) {
    text = trimmed(text);
    if (ports.empty()) return {std::nullopt, parse_find(text, nullptr).error};
    if (const auto prefix = port_prefix(text)) {
        const auto port = std::find_if(ports.begin(), ports.end(), [&](const FindPort& p) {
            return p.number == prefix->first;
        });
        const std::string name = com_port_name(prefix->first);
        if (port == ports.end()) return {std::nullopt, "\"" + name + "\" is no open port"};
        ParsedFind parsed = parse_find(prefix->second, port->tables);
        if (!parsed.query) return {std::nullopt, name + ": " + parsed.error};
        PortQuery query;
        query.ports.emplace(port->number, *parsed.query);
        return {std::move(query), {}};
    }
    PortQuery query;
    std::string error;
    bool error_of_file = false;
    bool found = false;
    for (const FindPort& port : ports) {
        ParsedFind parsed = parse_find(text, port.tables);
        if (&port == &ports.front()) query.others = parsed.query;
        query.ports.emplace(port.number, parsed.query);
        if (parsed.query) {
            found = true;
        } else if (error.empty() || (port.tables && !error_of_file)) {
            // A port with a file says why better than one that has none to look in.
            error = std::move(parsed.error);
            error_of_file = port.tables != nullptr;
        }
    }
    if (!found) return {std::nullopt, std::move(error)};
    return {std::move(query), {}};
}

std::optional<std::size_t> find_row(const LogStore& log, const LogQuery& query,
                                    std::optional<std::size_t> from, bool forward) {
    return find_wrapping(log.size(), from, forward,
                         [&](std::size_t row) { return query.matches(log, row); });
}

std::optional<std::size_t> find_wrapping(std::size_t size, std::optional<std::size_t> from,
                                         bool forward,
                                         const std::function<bool(std::size_t)>& hit) {
    if (size == 0) return std::nullopt;
    std::size_t start;
    if (from && *from < size)
        start = forward ? (*from + 1) % size : (*from + size - 1) % size;
    else
        start = forward ? 0 : size - 1;
    for (std::size_t step = 0; step < size; ++step) {
        const std::size_t row = forward ? (start + step) % size : (start + size - step) % size;
        if (hit(row)) return row;
    }
    return std::nullopt;
}

} // namespace tarvek

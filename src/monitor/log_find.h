#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cluster/runtime_tables.h"
#include "monitor/log_store.h"

namespace tarvek {

// What Find looks for in the log: one of identifiers (given as such, or by a frame or signal
// name of the description file), a data byte pattern, or a state.
struct LogQuery {
    enum class Kind { ids, bytes, state, errors, bus_sleep };
    Kind kind = Kind::ids;
    std::bitset<64> ids;
    std::vector<int> bytes; // 0..255, or -1 for any byte
    FrameState state = FrameState::ok;

    bool matches(const LogStore& log, std::size_t row) const;
};

// A find text read into a query, or the reason it is none.
struct ParsedFind {
    std::optional<LogQuery> query;
    std::string error;
};

// Reads "0x10" or "id 10" (hex), "bytes 01 ?? ff", a state ("NoAnswer", "Checksum"),
// "errors" (every state but ok), "bus sleep", or a frame or signal name of `tables` (null
// without a description file). Case does not matter except where the file's names differ by it.
ParsedFind parse_find(std::string_view text, const RuntimeTables* tables);

// One bus of the log as Find reads it: its rows by the names of its own file (null: none).
struct FindPort {
    std::uint8_t number = 0;
    const RuntimeTables* tables = nullptr;
};

// Find over several buses: a row matches its own port's query, so a frame name finds the rows
// of the buses whose file has it, each by that file's identifier.
struct PortQuery {
    // Each listed port's query; none: its file lacks the name, so its rows never match.
    std::map<std::uint8_t, std::optional<LogQuery>> ports;
    std::optional<LogQuery> others; // the rows of the ports not listed, if any

    bool matches(const LogStore& log, std::size_t row) const;
};

struct ParsedPortFind {
    std::optional<PortQuery> query;
    std::string error;
};

// parse_find() for each of `ports` (the main port first: the rows of a port not listed are
// read through its file). "COM2:TEXT" looks on COM2 alone. A name that no port's file has is
// an error, as is a port that is not listed.
ParsedPortFind parse_port_find(std::string_view text, std::span<const FindPort> ports);

// The next matching row after `from` (or before it, backward), wrapping round the log and
// reaching `from` itself last; without `from` the search starts at the first (or last) row.
std::optional<std::size_t> find_row(const LogStore& log, const LogQuery& query,
                                    std::optional<std::size_t> from, bool forward);
// The same walk over `size` positions of any view (the filtered log): the first `hit`.
std::optional<std::size_t> find_wrapping(std::size_t size, std::optional<std::size_t> from,
                                         bool forward, const std::function<bool(std::size_t)>& hit);

} // namespace tarvek

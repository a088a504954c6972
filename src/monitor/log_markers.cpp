/*
 * Keeps the marked row numbers in one vector, sorted ascending and without duplicates. The order
 * comes from toggle(), which inserts at the place the binary search in lower() found; lookup,
 * removal of dropped rows and the walk in next() all rely on it. The free functions at the end
 * only build status texts.
 */
#include "monitor/log_markers.h"

#include <algorithm>
#include <cassert>

namespace tarvek {

std::vector<LogMarkers::Marker>::const_iterator LogMarkers::lower(std::uint64_t number) const {
    return std::lower_bound(markers_.begin(), markers_.end(), number,
                            [](const Marker& m, std::uint64_t n) { return m.number < n; });
}

// An insert or erase shifts the markers behind it, so an index from index_of() is good only until
// the next toggle() or drop_before().
bool LogMarkers::toggle(std::uint64_t number) {
    const auto at = lower(number);
    if (at != markers_.end() && at->number == number) {
        markers_.erase(at);
        return false;
    }
    markers_.insert(at, Marker{number, {}});
    return true;
}

bool LogMarkers::contains(std::uint64_t number) const {
    const auto at = lower(number);
    return at != markers_.end() && at->number == number;
}

std::optional<std::size_t> LogMarkers::index_of(std::uint64_t number) const {
    const auto at = lower(number);
    if (at == markers_.end() || at->number != number) return std::nullopt;
    return static_cast<std::size_t>(at - markers_.begin());
}

void LogMarkers::set_note(std::size_t index, std::string note) {
    assert(index < markers_.size());
    markers_[index].note = std::move(note);
}

std::vector<std::uint64_t> LogMarkers::drop_before(std::uint64_t first_held) {
    const auto end = lower(first_held);
    std::vector<std::uint64_t> dropped;
    // The numbers are copied out first, as the erase below invalidates the iterators and destroys
    // the markers.
    for (auto it = markers_.cbegin(); it != end; ++it)
        dropped.push_back(it->number);
    markers_.erase(markers_.cbegin(), end);
    return dropped;
}

std::optional<std::uint64_t>
LogMarkers::next(std::optional<std::uint64_t> from, bool forward,
                 const std::function<bool(std::uint64_t)>& shown) const {
    const std::size_t n = markers_.size();
    if (n == 0) return std::nullopt;
    // The first index the walk visits; every step after it goes one further, round the end.
    std::size_t start = 0;
    // With markers 3, 7, 9 and `from` 7, forward visits 9, 3, 7. Past the last marker upper_bound
    // gives n, which the modulo turns into index 0.
    if (forward) {
        if (from)
            start = static_cast<std::size_t>(
                std::upper_bound(markers_.begin(), markers_.end(), *from,
                                 [](std::uint64_t v, const Marker& m) { return v < m.number; }) -
                markers_.begin());
        start %= n;
    } else {
        // `below` counts the markers before `from`. With 3, 7, 9 and `from` 7 it is 1, so start is
        // 0 and the walk visits 3, 9, 7.
        const std::size_t below =
            from ? static_cast<std::size_t>(lower(*from) - markers_.begin()) : n;
        // Adding n before subtracting keeps the unsigned value from underflowing when `below` is
        // 0; the walk then starts at the last marker.
        start = (below + n - 1) % n;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = forward ? (start + k) % n : (start + n - k) % n;
        if (shown(markers_[i].number)) return markers_[i].number;
    }
    return std::nullopt;
}

std::string marker_toggled_text(std::uint64_t number, bool set) {
    return (set ? "Marker set on row " : "Marker cleared from row ") + std::to_string(number);
}

std::string markers_dropped_text(const std::vector<std::uint64_t>& numbers) {
    if (numbers.size() == 1)
        return "Marker on row " + std::to_string(numbers.front()) +
               " removed: its row was dropped from the log";
    return std::to_string(numbers.size()) +
           " markers removed: their rows were dropped from the log";
}

std::string marker_hidden_text(std::uint64_t number) {
    return "Row " + std::to_string(number) + " is hidden by the filter";
}

std::string no_marker_text(bool any_set) {
    return any_set ? "Every marked row is hidden by the filter" : "No markers set (Ctrl+M)";
}

} // namespace tarvek

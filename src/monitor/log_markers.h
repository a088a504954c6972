#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvek {

// Rows of the log the user marked to come back to, each with a note. A marker holds the
// row's number in arrival order (LogStore::number), which stays the row's own while older
// rows are dropped and a filter hides or shows rows; a marker whose row was dropped goes.
class LogMarkers {
  public:
    struct Marker {
        std::uint64_t number = 0;
        std::string note;
    };

    // Sets a marker on the row, or clears the one it has; true when the row is marked now.
    bool toggle(std::uint64_t number);
    bool contains(std::uint64_t number) const;
    // In row order.
    const std::vector<Marker>& markers() const { return markers_; }
    std::size_t size() const { return markers_.size(); }
    bool empty() const { return markers_.empty(); }
    // Index in markers() of the marker on the row, if it has one.
    std::optional<std::size_t> index_of(std::uint64_t number) const;
    void set_note(std::size_t index, std::string note);

    // Drops the markers of rows numbered below `first_held` (the log dropped them) and
    // returns their numbers, oldest first.
    std::vector<std::uint64_t> drop_before(std::uint64_t first_held);
    void clear() { markers_.clear(); }

    // The row of the next marker after row `from` (or before it, backward) that `shown`
    // accepts, wrapping round; `from` itself comes last. Without `from` the walk starts at the
    // first (or last) marker.
    std::optional<std::uint64_t> next(std::optional<std::uint64_t> from, bool forward,
                                      const std::function<bool(std::uint64_t)>& shown) const;

  private:
    std::vector<Marker>::const_iterator lower(std::uint64_t number) const;

    std::vector<Marker> markers_;
};

// Status texts of the markers.
// "Marker set on row 12" or "Marker cleared from row 12".
std::string marker_toggled_text(std::uint64_t number, bool set);
// "Marker on row 12 removed: its row was dropped from the log", or the count of several.
std::string markers_dropped_text(const std::vector<std::uint64_t>& numbers);
// "Row 12 is hidden by the filter"
std::string marker_hidden_text(std::uint64_t number);
// Next or previous with nothing to go to: none set, or every marked row hidden.
std::string no_marker_text(bool any_set);

} // namespace tarvek

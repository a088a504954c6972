/*
 * Tests a set of marked log rows, each kept by its row number and able to carry a note. Toggling
 * sets or clears a mark, next() walks the marks in either direction past rows a filter hides, and
 * drop_before() removes the marks of rows that have left the log. Marks stay sorted by row number
 * whatever order they were set in, and both the stepping and the dropping tests count on that.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "monitor/log_markers.h"

namespace tarvek {
namespace {

// Reduces the markers to their row numbers in stored order, so one comparison checks both content
// and order.
std::vector<std::uint64_t> numbers(const LogMarkers& markers) {
    std::vector<std::uint64_t> out;
    for (const LogMarkers::Marker& m : markers.markers())
        out.push_back(m.number);
    return out;
}

TEST(LogMarkers, ToggleKeepsRowOrderAndClearsAMarkedRow) {
    LogMarkers markers;
    // toggle() returns true when it sets a mark and false when it clears one.
    for (std::uint64_t n : {40u, 7u, 12u})
        EXPECT_TRUE(markers.toggle(n)) << n;
    EXPECT_EQ(numbers(markers), (std::vector<std::uint64_t>{7, 12, 40}));
    // set_note() takes a position in the list, not a row number, so the position is looked up
    // first.
    markers.set_note(*markers.index_of(12), "wiper starts");
    EXPECT_FALSE(markers.toggle(7));
    EXPECT_EQ(numbers(markers), (std::vector<std::uint64_t>{12, 40}));
    EXPECT_TRUE(markers.contains(12));
    EXPECT_FALSE(markers.contains(7));
    EXPECT_FALSE(markers.index_of(13));
    // The note stays with its row when others come and go.
    markers.toggle(3);
    EXPECT_EQ(markers.markers()[*markers.index_of(12)].note, "wiper starts");
    // Set again after a clear, a row starts without the old note.
    markers.toggle(12);
    markers.toggle(12);
    EXPECT_EQ(markers.markers()[*markers.index_of(12)].note, "");
}

// Markers on rows 5, 10, 20, 30; row 20 hidden by the filter in the second half.
TEST(LogMarkers, NextAndPreviousWrapRoundAndSkipHiddenRows) {
    LogMarkers markers;
    for (std::uint64_t n : {5u, 10u, 20u, 30u})
        markers.toggle(n);
    // The last argument of next() tells for a row number whether that row is visible.
    const auto all = [](std::uint64_t) { return true; };
    const auto not_20 = [](std::uint64_t n) { return n != 20; };
    struct Case {
        std::optional<std::uint64_t> from;
        bool forward;
        bool hide_20;
        std::optional<std::uint64_t> expected;
    };
    // `from` need not be marked, or even exist: 12 leads to 20 or back to 10, and 99 wraps to 5.
    // With no start, the walk begins at the end it would wrap to. Hiding 20 makes 10 lead straight
    // to 30.
    const Case cases[] = {
        {std::nullopt, true, false, 5},
        {std::nullopt, false, false, 30},
        {0, true, false, 5},
        {10, true, false, 20}, // from a marked row: the next one
        {12, true, false, 20},
        {30, true, false, 5}, // round the end
        {99, true, false, 5},
        {10, false, false, 5},
        {12, false, false, 10},
        {5, false, false, 30}, // round the start
        {2, false, false, 30},
        {10, true, true, 30}, // the hidden row is skipped
        {30, false, true, 10},
        {std::nullopt, false, true, 30},
    };
    for (const Case& c : cases) {
        const auto got = c.hide_20 ? markers.next(c.from, c.forward, not_20)
                                   : markers.next(c.from, c.forward, all);
        EXPECT_EQ(got, c.expected)
            << (c.from ? std::to_string(*c.from) : "none") << " "
            << (c.forward ? "next" : "previous") << " " << (c.hide_20 ? "hide 20" : "");
    }
}

TEST(LogMarkers, TheOnlyMarkerIsReachedFromItselfAndNoneWhenAllAreHidden) {
    LogMarkers markers;
    // With no markers at all there is nothing to wrap to.
    EXPECT_FALSE(markers.next(std::nullopt, true, [](std::uint64_t) { return true; }));
    markers.toggle(8);
    for (bool forward : {true, false}) {
        // The walk may come full circle back to its start, so a single marker is its own neighbour
        // in both directions.
        EXPECT_EQ(markers.next(8, forward, [](std::uint64_t) { return true; }), 8u);
        // When every marker is hidden, the walk must end after one round with no result.
        EXPECT_FALSE(markers.next(3, forward, [](std::uint64_t) { return false; }));
    }
}

TEST(LogMarkers, DroppingRowsDropsTheirMarkersOnly) {
    LogMarkers markers;
    for (std::uint64_t n : {4095u, 4096u, 9000u})
        markers.toggle(n);
    // The bound itself is kept: 4095 survives a drop before 4095 and goes with 4096. The dropped
    // row numbers are returned in ascending order, empty when none went.
    EXPECT_TRUE(markers.drop_before(4095).empty());
    EXPECT_EQ(markers.drop_before(4096), (std::vector<std::uint64_t>{4095}));
    EXPECT_EQ(numbers(markers), (std::vector<std::uint64_t>{4096, 9000}));
    EXPECT_EQ(markers.drop_before(20000), (std::vector<std::uint64_t>{4096, 9000}));
    EXPECT_TRUE(markers.empty());
}

} // namespace
} // namespace tarvek

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/column_layout.h"

namespace tarvek {
namespace {

using Headings = std::vector<std::string>;

// A view of five columns whose last two come and go (like the decoded columns).
const Headings known = {"No.", "Time", "State", "Frame", "Signals"};
const Headings without_file = {"No.", "Time", "State"};

TEST(ColumnLayout, StoredTextKeepsTheNamedKnownColumnsAndFallsBackOnGarbage) {
    const struct {
        const char* text;
        Headings shown;
    } cases[] = {
        {"", known},
        {"Bogus,,;;x", known},
        {" , ", known},
        {"Time, No. ,Bogus,Time", {"Time", "No."}},
        {"Signals", {"Signals"}},
    };
    for (const auto& c : cases) {
        ColumnLayout layout(known);
        layout.read(c.text);
        EXPECT_EQ(layout.shown(), c.shown) << c.text;
    }
    ColumnLayout layout(known);
    EXPECT_EQ(layout.text(), ""); // the default is not written down
    layout.read("State,No.");
    EXPECT_EQ(layout.text(), "State,No.");
    ColumnLayout again(known);
    again.read(layout.text());
    EXPECT_EQ(again.shown(), layout.shown());
}

TEST(ColumnLayout, PlacesTheColumnsThatAreThereHiddenOnesBesideTheirNeighbour) {
    ColumnLayout layout(known);
    EXPECT_EQ(layout.place(without_file).order, (std::vector<int>{0, 1, 2}));

    layout.read("State,No.,Signals");
    const ColumnLayout::Placement now = layout.place(without_file);
    // Time is hidden and sits after No., the column before it in the model.
    EXPECT_EQ(now.order, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(now.hidden, (std::vector<bool>{false, true, false}));
    const ColumnLayout::Placement with_file = layout.place(known);
    EXPECT_EQ(with_file.order, (std::vector<int>{2, 3, 0, 1, 4}));
    EXPECT_EQ(with_file.hidden, (std::vector<bool>{false, true, false, true, false}));

    // A layout whose columns are all away shows every column rather than none.
    layout.read("Signals");
    const ColumnLayout::Placement empty = layout.place(without_file);
    EXPECT_EQ(empty.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(empty.hidden, (std::vector<bool>{false, false, false}));
}

TEST(ColumnLayout, TakesTheHeaderAndKeepsTheColumnsThatAreAway) {
    ColumnLayout layout(known);
    // Without the file the user moves State first and hides Time.
    layout.take({{"State"}, {"No."}, {"Time", true}});
    EXPECT_EQ(layout.shown(), (Headings{"State", "No.", "Frame", "Signals"}));
    EXPECT_EQ(layout.text(), "State,No.,Frame,Signals");
    // With it, Frame is hidden and Time shown again at the end.
    layout.take({{"State"}, {"No."}, {"Frame", true}, {"Signals"}, {"Time"}});
    EXPECT_EQ(layout.shown(), (Headings{"State", "No.", "Signals", "Time"}));
    // Nothing shown is no layout: it changes nothing.
    layout.take({{"State", true}, {"No.", true}, {"Time", true}});
    EXPECT_EQ(layout.shown(), (Headings{"State", "No.", "Signals", "Time"}));
    // Back to every column in its own order: the default again.
    layout.take({{"No."}, {"Time"}, {"State"}, {"Frame"}, {"Signals"}});
    EXPECT_TRUE(layout.is_default());
}

} // namespace
} // namespace tarvek

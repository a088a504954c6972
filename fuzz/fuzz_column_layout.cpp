// Reads arbitrary bytes as a stored column list: the layout keeps only known headings, each
// once, reads back from its own text, and always lays out a view with a column shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_expect.h"
#include "monitor/column_layout.h"

using namespace tarvek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> known = {"No.", "Time", "Delta", "State", "Frame", "Signals"};
    if (size == 0) return 0;
    // The first byte picks the columns there now (a bit each, at least one).
    const unsigned mask = data[0] | 1u;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    ColumnLayout layout(known);
    layout.read(text);
    const std::vector<std::string>& shown = layout.shown();
    expect(!shown.empty());
    expect(std::set<std::string>(shown.begin(), shown.end()).size() == shown.size());
    for (const std::string& heading : shown)
        expect(std::find(known.begin(), known.end(), heading) != known.end());

    ColumnLayout again(known);
    again.read(layout.text());
    expect(again.shown() == shown);

    std::vector<std::string> present;
    for (std::size_t c = 0; c < known.size(); ++c)
        if (mask & (1u << c)) present.push_back(known[c]);
    const ColumnLayout::Placement placement = layout.place(present);
    std::vector<int> sorted = placement.order;
    std::sort(sorted.begin(), sorted.end());
    expect(sorted.size() == present.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        expect(sorted[i] == static_cast<int>(i));
    expect(std::count(placement.hidden.begin(), placement.hidden.end(), false) > 0);

    // The header laid out so, taken back, shows what it showed.
    std::vector<ColumnLayout::Shown> visual;
    for (int c : placement.order)
        visual.push_back({present[static_cast<std::size_t>(c)],
                          static_cast<bool>(placement.hidden[static_cast<std::size_t>(c)])});
    layout.take(visual);
    const ColumnLayout::Placement back = layout.place(present);
    expect(back.hidden == placement.hidden);
    return 0;
}

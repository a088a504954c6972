/*
 * Draws charts onto canvases that paint nothing and record the calls instead, then looks for
 * expected texts or compares positions. One canvas keeps the texts, the other keeps strokes and
 * text baselines, so each test builds its series and view first, draws, and only then reads the
 * canvas. The remaining tests check the tick steps by themselves and the two real canvases by
 * their output: the SVG as a string, the PNG by inflating it again and reading pixels.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

#include "plot/chart.h"
#include "plot/raster_canvas.h"
#include "plot/svg_canvas.h"

namespace tarvek::plot {
namespace {

// Keeps what the chart writes, to read the cursor's texts back.
class TextCanvas final : public Canvas {
  public:
    void fill_rect(double, double, double, double, Color) override {}
    void line(double, double, double, double, Color, double) override { ++lines; }
    void text(double, double, const std::string& t, Color, Align) override { texts.push_back(t); }
    // Seven units per byte and a fixed height stand in for a font, so the layout comes out the
    // same on every machine.
    double text_width(const std::string& t) const override { return 7.0 * t.size(); }
    double text_height() const override { return 11; }
    // Compares whole texts: "0" is not found in "10", and a value with its unit must match in
    // full.
    bool has(const std::string& t) const {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    std::vector<std::string> texts;
    int lines = 0;
};

// Returns the ramp and fills sw through the reference. Both get 101 samples, 0.1 s apart from 0 to
// 10 s. The ramp climbs from -20 to 30; integer division flips the switch every 25 samples, so
// samples 0 to 24 are 0, 25 to 49 are 1, and 50 to 74 are 0 again.
Series ramp_and_switch(Series& sw) {
    Series ramp;
    ramp.name = "Temperature";
    ramp.unit = "degC";
    sw.name = "Switch";
    sw.step = true;
    sw.texts = {{0, "Off"}, {1, "On"}};
    for (int i = 0; i <= 100; ++i) {
        ramp.add(i * 0.1, -20 + i * 0.5);
        sw.add(i * 0.1, (i / 25) % 2);
    }
    return ramp;
}

TEST(Chart, TheCursorShowsEachSignalsValueAndTheSecondOneTheDifference) {
    Series sw;
    const Series ramp = ramp_and_switch(sw);
    ChartView view;
    view.t0 = 0;
    view.t1 = 10;
    view.cursor = true;
    view.cursor_t = 3.0; // sample 30: -5 degC, switch On (30 / 25 = 1)
    TextCanvas canvas;
    // The series go in as pointers, so both must live until the draw returns.
    Chart().draw(canvas, {&ramp, &sw}, view, 800, 400);
    EXPECT_TRUE(canvas.has("-5 degC"));
    EXPECT_TRUE(canvas.has("On"));
    EXPECT_TRUE(canvas.has("t = 3 s"));
    EXPECT_TRUE(canvas.has("Temperature [degC]"));

    view.second = true;
    view.second_t = 6.0; // sample 60: 10 degC, Off (60 / 25 = 2)
    // A fresh canvas, because the texts pile up: on the first one, texts of the earlier draw would
    // satisfy the checks too.
    TextCanvas both;
    Chart().draw(both, {&ramp, &sw}, view, 800, 400);
    // The difference is second minus first: 10 - (-5) = 15. A signal with logical values shows
    // both names instead, and the time readout gives 6 - 3 = 3 s.
    EXPECT_TRUE(both.has("-5 degC   d = 15 degC"));
    EXPECT_TRUE(both.has("On  ->  Off"));
    EXPECT_TRUE(both.has("t = 3 s   dt = 3 s"));
    // The step lane's axis names its logical values.
    EXPECT_TRUE(both.has("Off"));
}

// The lowest and the highest name must stay at each height; the names between may go when the lane
// gets low. Numbers must never take their place. The canvas does not tell axes apart, so a bare
// "0" to "4" drawn anywhere in the chart fails the test.
TEST(Chart, ALogicalLaneNamesItsValuesHoweverLowItIs) {
    Series wiper;
    wiper.name = "WiperMode";
    wiper.step = true;
    wiper.texts = {{0, "Off"}, {1, "Interval"}, {2, "Slow"}, {3, "Fast"}, {4, "Auto"}};
    for (int i = 0; i <= 40; ++i)
        wiper.add(i * 0.25, i % 5);
    ChartView view;
    // From a lane with room for every name down to one with room for two.
    for (const int height : {600, 200, 120, 90}) {
        TextCanvas canvas;
        Chart().draw(canvas, {&wiper}, view, 800, height);
        EXPECT_TRUE(canvas.has("Off")) << height;
        EXPECT_TRUE(canvas.has("Auto")) << height;
        for (const char* number : {"0", "1", "2", "3", "4"})
            EXPECT_FALSE(canvas.has(number)) << height << ": " << number;
    }
    TextCanvas tall;
    Chart().draw(tall, {&wiper}, view, 800, 600);
    for (const auto& [value, name] : wiper.texts)
        EXPECT_TRUE(tall.has(name)) << name;
}

// Keeps the strokes and where each text stands.
class PlaceCanvas final : public Canvas {
  public:
    void fill_rect(double, double, double, double, Color) override {}
    void line(double, double, double, double, Color, double) override {}
    // One entry for each call, so the number of strokes tells how many traces were drawn.
    void polyline(const std::vector<std::pair<double, double>>& points, Color, double) override {
        strokes.push_back(points);
    }
    void text(double, double y, const std::string& t, Color, Align) override {
        baselines.emplace_back(t, y);
    }
    double text_width(const std::string& t) const override { return 7.0 * t.size(); }
    double text_height() const override { return 11; }
    std::vector<std::vector<std::pair<double, double>>> strokes;
    std::vector<std::pair<std::string, double>> baselines;
};

TEST(Chart, LaneTitlesStandAboveTheirTraces) {
    Series sw;
    Series ramp = ramp_and_switch(sw);
    Series copy = ramp;
    // The copy keeps the unit, hence "Copy [degC]" among the titles, while the switch has no unit
    // and gets no brackets.
    copy.name = "Copy";
    for (const int height : {150, 300, 400, 800}) {
        PlaceCanvas canvas;
        Chart().draw(canvas, {&ramp, &sw, &copy}, ChartView{}, 800, height);
        // One unbroken stroke for each series, in the order the series were passed; the index i
        // below pairs titles and strokes by that order.
        ASSERT_EQ(canvas.strokes.size(), 3u);
        const char* titles[] = {"Temperature [degC]", "Switch", "Copy [degC]"};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto title = std::find_if(canvas.baselines.begin(), canvas.baselines.end(),
                                            [&](const auto& b) { return b.first == titles[i]; });
            ASSERT_NE(title, canvas.baselines.end()) << titles[i];
            // y grows downwards, so the highest point of a trace is its smallest y. The start
            // value lies below any point drawn, so the first point replaces it.
            double highest = 1e9;
            for (const auto& point : canvas.strokes[i])
                highest = std::min(highest, point.second);
            // Below the title's baseline, with room for its descenders.
            EXPECT_GT(highest, title->second + 2) << titles[i] << " at " << height;
        }
    }
}

// Covers a series without samples, a view of zero length on a 1 x 1 area, and a chart without
// series. The first has a text to check; the other two only need to return.
TEST(Chart, AnEmptyOrDegenerateViewDrawsWithoutFault) {
    Series empty;
    empty.name = "Nothing yet";
    TextCanvas canvas;
    ChartView view;
    view.cursor = true;
    Chart().draw(canvas, {&empty}, view, 300, 200);
    EXPECT_TRUE(canvas.has("no value yet"));
    ChartView flat;
    flat.t0 = flat.t1 = 5;
    Chart().draw(canvas, {&empty}, flat, 1, 1);
    Chart().draw(canvas, {}, view, 300, 200);
}

// The count is a wish and not a limit: 95 to 105 with a count of 2 takes steps of 5 and yields
// three ticks. Ticks lie inside the range at multiples of the step, so -0.6 to 0.6 gives -0.5, 0
// and 0.5. An empty range gives no ticks.
TEST(NiceTicks, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double lo, hi;
        int count;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0, 10, 5, {0, 2, 4, 6, 8, 10}},
        {-0.6, 0.6, 3, {-0.5, 0, 0.5}},
        {0.0012, 0.0041, 3, {0.002, 0.003, 0.004}},
        {95, 105, 2, {95, 100, 105}},
        {1, 1, 4, {}},
    };
    for (const Case& c : cases) {
        const auto got = nice_ticks(c.lo, c.hi, c.count);
        // Must stop the test on a mismatch, since the loop indexes both lists by the size of the
        // first.
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.ticks[i], 1e-12) << c.lo << ".." << c.hi;
    }
}

TEST(SvgCanvas, NamesFromTheFileAreEscaped) {
    SvgCanvas svg(100, 50);
    // The text ends in an escape character. XML 1.0 has no way to write it, not even as a
    // reference, so it has to be left out, while the markup characters become entities.
    svg.text(1, 10, "a<b & \"c\"\x1b", {}, Align::left);
    const std::string doc = svg.document();
    EXPECT_NE(doc.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos) << doc;
    EXPECT_EQ(doc.find('\x1b'), std::string::npos);
    // The closing tag with its newline is 7 characters long, so finding it at size - 7 means that
    // nothing follows it.
    EXPECT_EQ(doc.rfind("</svg>\n"), doc.size() - 7);
}

TEST(RasterCanvas, APngHoldsThePictureAsDrawn) {
    RasterCanvas canvas(20, 10);
    canvas.fill_rect(2, 2, 3, 3, {255, 0, 0});
    canvas.line(10, 0, 10, 9, {0, 0, 255}, 1);
    const auto png = encode_png(canvas);
    // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, CRC 4.
    // The fixed offsets below rely on it.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[19], 20); // width, big-endian
    EXPECT_EQ(png[23], 10); // height
    // IDAT follows IHDR (8 + 25 bytes in): inflate it and read pixels back.
    const std::size_t idat = 8 + 25;
    ASSERT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    // A chunk's length is big-endian and counts its data alone. The bytes are widened before the
    // shift, as a promoted int could overflow at 24 bits.
    const std::size_t length = (std::size_t(png[idat]) << 24) | (std::size_t(png[idat + 1]) << 16) |
                               (std::size_t(png[idat + 2]) << 8) | png[idat + 3];
    // Each row is one filter byte and 20 pixels of 3 bytes, 61 in all, so ten rows make 610 bytes.
    std::vector<std::uint8_t> raw(10 * (20 * 3 + 1));
    // Holds the buffer's room going in and the number of bytes written coming out.
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, png.data() + idat + 8, length), Z_OK);
    ASSERT_EQ(raw_size, raw.size());
    // Skips the row's filter byte: pixel (3, 3) starts at 3 * 61 + 1 + 9 = 193. The bytes are
    // taken as colours directly, which holds only for rows stored with filter type 0.
    auto px = [&](int x, int y) {
        const std::size_t i = std::size_t(y) * (20 * 3 + 1) + 1 + std::size_t(x) * 3;
        return std::vector<int>{raw[i], raw[i + 1], raw[i + 2]};
    };
    // The rectangle covers 2 to 4 both ways, so (3, 3) is its centre; (0, 0) was never drawn on
    // and shows the white background.
    EXPECT_EQ(px(3, 3), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(10, 5), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 255, 255}));
    // The last chunk has no data, so the file ends with its type and a 4-byte CRC.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

} // namespace
} // namespace tarvek::plot

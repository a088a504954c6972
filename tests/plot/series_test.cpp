/*
 * Follows samples from their source to what a user reads. Records of LIN frames go into a
 * collector, which turns them into series; the series are then looked up by time, reduced to
 * columns for drawing, written as readouts or exported as CSV. The collector tests choose signals,
 * bytes or bus figures first and feed records in time order after that, because a series holds
 * only what arrives once it has been asked for. Expected numbers come from the demo cluster's file
 * or from small hand-made series.
 */
#include <gtest/gtest.h>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "plot/series.h"
#include "plot/series_collector.h"
#include "plot/series_csv.h"

namespace tarvek::plot {
namespace {

// Drawing one sample per column would lose a spike 1 ms wide. Here 200 s hold 200,000 samples, and
// even a single column over all of them must report the 100 of sample 123,457.
TEST(Decimate, AOneSampleSpikeStaysVisibleAtAnyZoom) {
    Series s;
    constexpr int n = 200'000;
    for (int i = 0; i < n; ++i)
        s.add(i * 0.001, i == 123'457 ? 100.0 : 0.0);
    const double spike_t = 123.457;
    struct Zoom {
        double t0, t1;
        int columns;
    };
    const Zoom zooms[] = {
        {0, 200, 1000},          {0, 200, 7},     {0, 200, 1},    {123, 124, 1920},
        {123.457, 123.458, 500}, {100, 150, 640}, {123.4, 130, 3}};
    for (const Zoom& z : zooms) {
        // There is one column for each one asked for, also where columns outnumber samples: 500
        // columns over 1 ms leave most without a sample, with any unset. The loop below skips
        // those, as their extremes mean nothing.
        const auto cols = decimate(s, z.t0, z.t1, z.columns);
        ASSERT_EQ(cols.size(), static_cast<std::size_t>(z.columns));
        double peak = 0;
        for (const Column& c : cols)
            if (c.any) peak = std::max(peak, c.max);
        // A window includes its start and excludes its end.
        const bool in_view = spike_t >= z.t0 && spike_t < z.t1;
        EXPECT_EQ(peak, in_view ? 100.0 : 0.0) << z.t0 << ".." << z.t1 << " / " << z.columns;
    }
}

TEST(Decimate, EachColumnKeepsItsExtremesAndItsFirstAndLastValue) {
    Series s;
    const double values[] = {5, 1, 9, 3, 7, 2};
    for (int i = 0; i < 6; ++i)
        s.add(i, values[i]);
    // Two columns of three samples each over [0, 6).
    const auto cols = decimate(s, 0, 6, 2);
    // The first column spans 0 to 3 s and holds 5, 1, 9; the second holds 3, 7, 2. First and last
    // are kept in time order apart from the extremes, so neighbouring columns can be joined where
    // the trace really runs.
    EXPECT_EQ(cols[0].min, 1);
    EXPECT_EQ(cols[0].max, 9);
    EXPECT_EQ(cols[0].first, 5);
    EXPECT_EQ(cols[0].last, 9);
    EXPECT_EQ(cols[1].min, 2);
    EXPECT_EQ(cols[1].max, 7);
    EXPECT_EQ(cols[1].last, 2);
    // Outside the samples, and an empty window, hold nothing.
    EXPECT_FALSE(decimate(s, 10, 20, 4)[0].any);
    EXPECT_TRUE(decimate(s, 3, 3, 4)[0].any == false);
}

TEST(SeriesValue, TheValueInForceAtATimeAndItsText) {
    Series s;
    s.name = "Mode";
    s.step = true;
    s.texts = {{0, "Off"}, {1, "On"}};
    s.add(1.0, 0);
    s.add(2.0, 1);
    s.add(1.5, 0); // a clock that stepped back: kept in order, at the last time
    // Before the first sample no value is in force, which differs from a value of 0.
    EXPECT_FALSE(s.value_at(0.5).has_value());
    EXPECT_EQ(*s.value_at(1.0), 0);
    // Two samples now stand at 2.0, a 1 and then a 0. The one added last wins.
    EXPECT_EQ(*s.value_at(2.5), 0);
    EXPECT_EQ(s.t.back(), 2.0);
    // Only values listed in the texts get a name; 7 is not listed and falls back to its number.
    EXPECT_EQ(s.value_text(1), "On");
    EXPECT_EQ(s.value_text(7), "7");
    Series p;
    p.unit = "A";
    // In floating point the result is not exactly -0.6; the readout must hide the stray digits.
    EXPECT_EQ(p.value_text(0.2 * 247 - 50), "-0.6 A");
}

// Records of the demo cluster's door frame, as the receive path makes them.
LinFrameRecord door_left(std::uint8_t position, std::uint8_t lock_bits,
                         FrameState state = FrameState::ok) {
    LinFrameRecord r;
    r.header[0] = 0x00;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(0x20);
    r.data_length = 3;
    r.data[0] = position;
    r.data[1] = lock_bits;
    r.data[2] = 0;
    // The enhanced checksum covers the protected identifier and the data. It sits right behind the
    // data and is not counted in data_length. It is correct whatever state is passed, so a record
    // marked faulty here is faulty by its state alone.
    r.data[3] = enhanced_checksum(r.header[2], std::span(r.data, 3));
    r.state = state;
    return r;
}

TEST(SeriesCollector, SignalsOfTheFileAsNumbersWithUnitsAndLogicalStepsWithTexts) {
    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    const RuntimeTables tables = convert_ldf(file);
    // The collector gets a pointer to the tables, so they are declared before it and outlive it.
    SeriesCollector collect(&tables);
    std::string error;
    ASSERT_TRUE(collect.add_signal("WindowPosLeft", error)) << error;
    ASSERT_TRUE(collect.add_signal("DoorLockLeft", error)) << error;
    // Byte 1 of the frame is the lock byte, so this series shows raw what the lock signal shows
    // decoded.
    ASSERT_TRUE(collect.add_byte(0x20, 1, error));
    EXPECT_FALSE(collect.add_signal("NoSuchSignal", error));
    // LIN identifiers have 6 bits, so 63 is the last one.
    EXPECT_FALSE(collect.add_byte(64, 0, error));

    collect.take(door_left(0, 0xFD), 0.0);
    collect.take(door_left(80, 0xFC), 0.05);
    collect.take(door_left(200, 0xFC, FrameState::checksum), 0.10); // not a value
    collect.take(door_left(200, 0xFD), 0.15);
    const auto& series = collect.series();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].unit, "%");
    EXPECT_FALSE(series[0].step);
    // The encoding's factor is 0.5: raw 0, 80 and 200 become 0, 40 and 100. The record with the
    // checksum state adds nothing here, which leaves three values from four records.
    EXPECT_EQ(series[0].v, (std::vector<double>{0, 40, 100}));
    EXPECT_TRUE(series[1].step);
    // A value holds until the next one: at 0.06 s the record of 0.05 s with 0xFC is in force, at
    // 0.2 s that of 0.15 s with 0xFD.
    EXPECT_EQ(series[1].value_text(*series[1].value_at(0.06)), "Unlocked");
    EXPECT_EQ(series[1].value_text(*series[1].value_at(0.2)), "Locked");
    // Raw bytes take every record that holds the byte, faulty or not.
    EXPECT_EQ(series[2].v, (std::vector<double>{0xFD, 0xFC, 0xFC, 0xFD}));
}

TEST(SeriesCollector, BusFiguresInOneSecondBins) {
    // Bus figures need no signal tables, only the bit rate to turn bits into a load.
    SeriesCollector collect(nullptr, 19200);
    collect.add_bus_figures();
    // Ten frames a second for three seconds and a bit, every fifth one faulty: the last
    // 0.2 s is too short a bin to show.
    for (int i = 0; i < 33; ++i)
        collect.take(door_left(0, 0xFD, i % 5 == 0 ? FrameState::checksum : FrameState::ok),
                     i * 0.1);
    // Ends the input, so the bin still open at 3.2 s is settled before the series are read.
    collect.finish();
    const auto& s = collect.series();
    ASSERT_EQ(s.size(), 3u);
    // Faulty frames count as frames too: each bin has ten, two of them faulty, as samples 0 and 5
    // of every ten are. The points stand at the middle of their bins.
    EXPECT_EQ(s[1].v, (std::vector<double>{10, 10, 10}));
    EXPECT_EQ(s[2].v, (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(s[1].t, (std::vector<double>{0.5, 1.5, 2.5}));
    // 10 frames of (13+1+10+10 header bits + 4 x 10) = 74 bits at 19200 bit/s.
    EXPECT_NEAR(s[0].v[0], 10 * 74 / 19200.0 * 100.0, 1e-9);
    // Shown to a tenth, the figures' resolution: 3.854166... %.
    EXPECT_EQ(s[0].value_text(s[0].v[0]), "3.9 %");
    EXPECT_EQ(s[1].value_text(10.0 / 0.7), "14.3");
}

// The encoding's factor sets the decimals: 0.5 needs one, 0.3937 needs four. Trailing zeros are
// dropped, so 100.0 reads "100", and -0.01 rounds to "0" without a minus sign.
TEST(SeriesCollector, ReadoutsRoundToTheResolutionOfTheSignalsEncoding) {
    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    const RuntimeTables tables = convert_ldf(file);
    SeriesCollector collect(&tables);
    std::string error;
    ASSERT_TRUE(collect.add_signal("WindowPosLeft", error)) << error; // factor 0.5
    ASSERT_TRUE(collect.add_signal("AmbientLight", error)) << error;  // factor 0.3937
    const auto& s = collect.series();
    struct Case {
        std::size_t series;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 100.0, "100 %"},        {0, 50.5, "50.5 %"},       {0, 32.91666667, "32.9 %"},
        {0, -0.01, "0 %"},          {1, 50.3936, "50.3936 %"}, {1, 0.3937 * 3, "1.1811 %"},
        {1, 2.0 / 3.0, "0.6667 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s[c.series].value_text(c.value), c.text) << c.value;
    EXPECT_EQ(decimals_of(1), 0);
    EXPECT_EQ(decimals_of(0.5), 1);
    EXPECT_EQ(decimals_of(0.3937), 4);
    EXPECT_EQ(decimals_of(-40.25), 2);
    // One third has no finite decimal form and stops at six places.
    EXPECT_EQ(decimals_of(1.0 / 3.0), 6);
}

} // namespace
} // namespace tarvek::plot

namespace tarvek::plot {
namespace {

TEST(SeriesCsv, TheSamplesInViewInLongFormWithTextsQuoted) {
    Series a;
    a.name = "Temp, left";
    a.unit = "degC";
    for (int i = 0; i < 5; ++i)
        a.add(i * 0.5, 20 + i);
    // The end of the window is excluded, so the sample at 2.0 s stays out.
    const std::string csv = series_csv({&a}, 0.5, 2.0); // samples at 0.5, 1.0 and 1.5
    EXPECT_EQ(csv, "time_s,signal,value,unit,text\n"
                   "0.500000,\"Temp, left\",21,degC,\n"
                   "1.000000,\"Temp, left\",22,degC,\n"
                   "1.500000,\"Temp, left\",23,degC,\n");
    // A logical value's text, and the one beside a physical value, go in the text column.
    Series mode;
    mode.name = "Mode";
    mode.step = true;
    mode.texts = {{0, "Off"}, {1, "On, fast"}};
    mode.add(0, 0);
    mode.add(1, 1);
    // 7 has no text: the number is still written and the text column stays empty.
    mode.add(2, 7);
    Series temp;
    temp.name = "T";
    temp.unit = "degC";
    // Notes name single values of a physical signal, which otherwise stays a number with its unit.
    temp.notes = {{-20, "Initial"}};
    temp.add(0, -20);
    // Series follow one another whole and are not merged by time, so T at 0 s comes after Mode at
    // 2 s. A comma inside a text needs quotes, as it does in a name.
    EXPECT_EQ(series_csv({&mode, &temp}, 0, 10), "time_s,signal,value,unit,text\n"
                                                 "0.000000,Mode,0,,Off\n"
                                                 "1.000000,Mode,1,,\"On, fast\"\n"
                                                 "2.000000,Mode,7,,\n"
                                                 "0.000000,T,-20,degC,Initial\n");
}

} // namespace
} // namespace tarvek::plot

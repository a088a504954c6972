#include <gtest/gtest.h>

#include <cmath>

#include "cluster/frame_decoder.h"
#include "cluster/ldf_convert.h"
#include "frame_records.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "monitor/bus_figures.h"
#include "monitor/bus_statistics.h"
#include "monitor/view_columns.h"

namespace tarvek {
namespace {

using test::frame_record;

TEST(IdentifierStatistics, PeriodsStatesAndChangedBits) {
    IdentifierStatistics s;
    s.add(frame_record(0x10, {0x01, 0x00}), 1.000);
    s.add(frame_record(0x21, {0x05}), 1.005);
    s.add(frame_record(0x10, {0x01, 0x00}), 1.010);
    s.add(frame_record(0x10, {0x03, 0x80}), 1.030);
    s.add(frame_record(0x10, {0x77, 0x77}, FrameState::checksum), 1.040);
    LinFrameRecord noise;
    noise.state = FrameState::sync_break;
    noise.data_length = 0;
    s.add(noise, 1.045);

    EXPECT_EQ(s.seen(), (std::vector<int>{0x10, 0x21}));
    EXPECT_EQ(s.total(), 6u);
    EXPECT_EQ(s.errors(), 2u); // the checksum fault and the header without an identifier
    EXPECT_NEAR(s.duration_s(), 0.045, 1e-12);
    const IdentifierFigures* f = s.find(0x10);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, 4u);
    EXPECT_EQ(f->states[code(FrameState::ok)], 3u);
    EXPECT_EQ(f->states[code(FrameState::checksum)], 1u);
    EXPECT_EQ(f->errors, 1u);
    EXPECT_DOUBLE_EQ(f->first_s, 1.000);
    EXPECT_DOUBLE_EQ(f->last_s, 1.040);
    // Intervals 10, 20, 10 ms.
    EXPECT_EQ(f->period.intervals, 3u);
    EXPECT_NEAR(f->period.last_ms, 10.0, 1e-9);
    EXPECT_NEAR(f->period.min_ms, 10.0, 1e-9);
    EXPECT_NEAR(f->period.max_ms, 20.0, 1e-9);
    EXPECT_NEAR(f->period.mean_ms, 40.0 / 3, 1e-9);
    EXPECT_NEAR(f->period.jitter_ms(), std::sqrt(200.0 / 9), 1e-9);
    // The faulty frame's bytes are not the data: the last whole frame's are, with the bits
    // that changed against the one before it.
    EXPECT_EQ(f->data_length, 2u);
    EXPECT_EQ(f->data[0], 0x03);
    EXPECT_EQ(f->changed_bits[0], 0x02);
    EXPECT_EQ(f->changed_bits[1], 0x80);
    EXPECT_DOUBLE_EQ(f->last_change_s, 1.030);
    const IdentifierFigures* once = s.find(0x21);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->period.intervals, 0u);
    EXPECT_EQ(once->last_change_s, -1.0);
    EXPECT_EQ(s.find(0x30), nullptr);
}

// Each interval becomes the last one as it comes; the extremes, mean and jitter follow.
TEST(PeriodFigures, EveryIntervalBecomesTheLast) {
    PeriodFigures p;
    const double intervals[] = {10.0, 20.0, 30.0, 15.0};
    for (const double ms : intervals) {
        p.add(ms);
        EXPECT_DOUBLE_EQ(p.last_ms, ms);
    }
    EXPECT_EQ(p.intervals, 4u);
    EXPECT_DOUBLE_EQ(p.min_ms, 10.0);
    EXPECT_DOUBLE_EQ(p.max_ms, 30.0);
    EXPECT_DOUBLE_EQ(p.mean_ms, 18.75);
    EXPECT_NEAR(p.jitter_ms(), std::sqrt(218.75 / 4), 1e-9);
}

TEST(IdentifierStatistics, BusLoadFromTheNominalBitsOfEachRecord) {
    IdentifierStatistics s;
    EXPECT_LT(s.bus_load_pct(19200), 0.0);
    s.add(frame_record(0x30, {1, 2, 3, 4, 5, 6, 7, 8}), 0.0);
    EXPECT_LT(s.bus_load_pct(19200), 0.0); // one record spans no time
    // The second frame's bits (34 of header, 90 of data and checksum) over 10 ms.
    s.add(frame_record(0x30, {1, 2, 3, 4, 5, 6, 7, 8}), 0.010);
    EXPECT_NEAR(s.bus_load_pct(19200), 124.0 / 192.0 * 100.0, 1e-9);
    // A header without an answer takes only the header's bits.
    s.add(frame_record(0x31, {}, FrameState::no_answer), 0.020);
    EXPECT_NEAR(s.bus_load_pct(19200), 158.0 / 384.0 * 100.0, 1e-9);
    EXPECT_EQ(record_bits(frame_record(0x31, {}, FrameState::no_answer)), 34u);
}

const char* const amps = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1; }
Signals {
  Current: 8, 0, S1, M;
  Serial: 16, {0, 0}, S1, M;
  Unused: 4, 0, S1, M;
}
Frames {
  Power: 0x22, S1, 3 { Current, 0; Serial, 8; }
  Spare: 0x23, S1, 1 { Unused, 0; }
}
Signal_encoding_types {
  Amps { physical_value, 0, 250, 0.2, -50, "A"; logical_value, 255, "Not available"; }
}
Signal_representation { Amps: Current; }
)";

TEST(SignalStatistics, ExtremesChangesAndTheLastValue) {
    const auto file = ldf::LDF::from_text(amps, "amps.ldf");
    const RuntimeTables tables = convert_ldf(*file);
    BusStatistics stats(tables);
    stats.add(frame_record(0x22, {250, 0x01, 0x02}), 0.00);
    stats.add(frame_record(0x22, {250, 0x01, 0x02}), 0.01);
    stats.add(frame_record(0x22, {255, 0x01, 0x02}), 0.02); // logical: no physical extreme
    stats.add(frame_record(0x22, {200, 0x01, 0x03}), 0.03);
    stats.add(frame_record(0x22, {10, 0x09, 0x09}, FrameState::checksum), 0.04);
    stats.add(frame_record(0x22, {240}, FrameState::timeout), 0.05);

    const int current = tables.find_signal("Current");
    const SignalFigures& c = stats.signals().at(current);
    EXPECT_EQ(c.count, 4u);
    EXPECT_EQ(c.changes, 2u);
    ASSERT_TRUE(c.has_physical);
    EXPECT_NEAR(c.physical_min, -10.0, 1e-9);
    EXPECT_NEAR(c.physical_max, 0.0, 1e-9);
    EXPECT_EQ(c.raw_max, 255u);
    EXPECT_EQ(reading_text(c.last), "-10");
    EXPECT_DOUBLE_EQ(c.last_change_s, 0.03);
    EXPECT_EQ(stats.signals().home_frame(current), tables.find_frame("Power"));

    const SignalFigures& serial = stats.signals().at(tables.find_signal("Serial"));
    EXPECT_EQ(serial.changes, 1u);
    EXPECT_EQ(reading_text(serial.last), "01 03");
    EXPECT_FALSE(serial.has_physical);
    EXPECT_FALSE(stats.signals().at(tables.find_signal("Unused")).seen());
    // The faulty frames still count for their identifier.
    EXPECT_EQ(stats.identifiers().find(0x22)->count, 6u);
    EXPECT_EQ(stats.identifiers().find(0x22)->errors, 2u);

    stats.clear();
    EXPECT_FALSE(stats.signals().at(current).seen());
    EXPECT_EQ(stats.identifiers().total(), 0u);
}

TEST(SignalStatistics, WithoutADescriptionFileOnlyIdentifiersCount) {
    const RuntimeTables none;
    BusStatistics stats(none);
    const DecodedFrame& d = stats.add(frame_record(0x22, {1, 2, 3}), 0.0);
    EXPECT_EQ(d.frame, -1);
    EXPECT_EQ(stats.signals().size(), 0u);
    EXPECT_EQ(stats.identifiers().find(0x22)->count, 1u);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// A wake-up (the byte 0x80 on a quiet line) is a row of its own: data 80 and nothing else,
// and no frame in the statistics (no identifier, not in the total) or the decoder.
TEST(WakeupRecord, ShowsAsDataAloneAndCountsForNoIdentifier) {
    LinFrameRecord wake;
    wake.state = FrameState::ok;
    wake.data_length = 1;
    wake.data[0] = wakeup_byte;
    ASSERT_TRUE(wake.is_wakeup());
    const RowContext row{wake, 1, 0.5, -1};
    EXPECT_EQ(view_cell_text(row, view_column_index("ID")), "");
    EXPECT_EQ(view_cell_text(row, view_column_index("Header")), "");
    EXPECT_EQ(view_cell_text(row, view_column_index("Checksum")), "");
    const std::string data = view_cell_text(row, view_column_index("Data"));
    EXPECT_EQ(data.substr(0, data.find_last_not_of(' ') + 1), "80"); // padded for the view

    IdentifierStatistics stats;
    stats.add(wake, 0.5);
    EXPECT_EQ(stats.total(), 0u);
    EXPECT_TRUE(stats.seen().empty());

    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    const RuntimeTables tables = convert_ldf(file);
    DecodedFrame decoded;
    FrameDecoder(tables).decode(wake, decoded);
    EXPECT_EQ(decoded.id, -1);
    EXPECT_TRUE(decoded.signals.empty());
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

TEST(IdentifierStatistics, AFrameCutByTheEndOfTheInputIsNoFault) {
    const LinFrameRecord cut = test::frame_record(0x10, {0x01}, FrameState::timeout);
    TraceEntry cut_entry{cut};
    cut_entry.cut = true;
    IdentifierStatistics s;
    s.add(test::frame_record(0x10, {0x01, 0x02}), 1.000);
    s.add(cut_entry, 1.010);
    EXPECT_EQ(s.total(), 2u);
    EXPECT_EQ(s.errors(), 0u);
    const IdentifierFigures* f = s.find(0x10);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, 2u);
    EXPECT_EQ(f->errors, 0u);
    EXPECT_EQ(f->states[code(FrameState::timeout)], 0u);
    // Stamped when the input ended, it gives the identifier no period.
    EXPECT_EQ(f->period.intervals, 0u);
    EXPECT_DOUBLE_EQ(f->last_s, 1.000);
    // The same record ended by the bus is a fault.
    s.add(cut, 1.020);
    EXPECT_EQ(s.errors(), 1u);

    BusFigures figures(1'000'000);
    figures.add(cut_entry);
    EXPECT_EQ(figures.total_errors(), 0u);
    figures.add(cut);
    EXPECT_EQ(figures.total_errors(), 1u);
    EXPECT_EQ(figures.total_frames(), 2u);
}

} // namespace
} // namespace tarvek

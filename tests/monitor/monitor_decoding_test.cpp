#include <gtest/gtest.h>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "monitor/monitor_decoding.h"
#include "monitor/statistics_columns.h"

namespace tarvek {
namespace {

const char* const cluster = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1; }
Signals {
  Current: 8, 0, S1, M;
  Serial: 16, {0, 0}, S1, M;
  Lock: 1, 0, S1, M;
}
Frames {
  Power: 0x22, S1, 4 { Current, 0; Serial, 8; Lock, 24; }
}
Event_triggered_frames { PowerEvent: 0x3A, Power; }
Signal_encoding_types {
  Amps { physical_value, 0, 250, 0.2, -50, "A"; logical_value, 255, "Not available"; }
  Locks { logical_value, 0, "Open"; logical_value, 1, "Locked"; }
}
Signal_representation { Amps: Current; Locks: Lock; }
)";

LinFrameRecord record(int id, std::vector<std::uint8_t> data, std::int64_t stamp = 0,
                      FrameState state = FrameState::ok) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(static_cast<std::uint8_t>(id));
    r.state = state;
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    r.checksum_model = state == FrameState::ok ? ChecksumModel::enhanced : ChecksumModel::unknown;
    r.time_stamp = stamp;
    return r;
}

class Decoding : public ::testing::Test {
  protected:
    void open() {
        const auto file = ldf::LDF::from_text(cluster, "cluster.ldf");
        decoding.set_tables(std::make_unique<RuntimeTables>(convert_ldf(*file)), "cluster.ldf",
                            log);
    }
    LogStore log{1'000'000};
    MonitorDecoding decoding;
};

TEST_F(Decoding, FrameNamesAndOneLineOfSignals) {
    const LinFrameRecord power = record(0x22, {247, 0x41, 0x42, 0x01});
    EXPECT_EQ(decoding.frame_text(power), ""); // no file: nothing to name
    EXPECT_EQ(decoding.summary_text(power), "");
    open();
    LinFrameRecord no_id = record(0x22, {});
    no_id.state = FrameState::sync_break;
    const struct {
        LinFrameRecord record;
        const char* frame;
        const char* summary;
    } cases[] = {
        {power, "Power", "Current=-0.6 A, Serial=41 42, Lock=Locked"},
        {record(0x22, {255, 0, 0, 0}), "Power", "Current=Not available, Serial=00 00, Lock=Open"},
        // Two bytes of four: what lies beyond them is missing, not zero.
        {record(0x22, {250, 0x41}), "Power", "Current=0 A, Serial=missing, Lock=missing"},
        {record(0x25, {1, 2}), "(not in file)", ""},
        // An event-triggered frame reads through the frame its first byte names.
        {record(0x3A, {0xE2, 0x41, 0x42, 0x01}), "PowerEvent (Power)",
         "Current=-4.8 A, Serial=41 42, Lock=Locked"},
        {record(0x3C, {0x20, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}), "MasterReq",
         "NAD 0x20 SF 6: ReadByIdentifier (0xb2) 00 5e 0a 01 02"},
        {no_id, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decoding.frame_text(c.record), c.frame) << c.frame;
        EXPECT_EQ(decoding.summary_text(c.record), c.summary) << c.frame;
    }
}

TEST_F(Decoding, DetailLinesCarryValueUnitRawAndKind) {
    open();
    const RowDecoding row = decoding.describe(record(0x22, {250, 0x41, 0x42, 0x01}));
    EXPECT_EQ(row.frame, "Power");
    ASSERT_EQ(row.lines.size(), 3u);
    const struct {
        const char *name, *value, *unit, *raw, *kind;
    } expected[] = {
        {"Current", "0", "A", "250", "physical"},
        {"Serial", "41 42", "", "41 42", "bytes"},
        {"Lock", "Locked", "", "1", "logical"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const SignalLine& l = row.lines[i];
        EXPECT_EQ(l.name, expected[i].name);
        EXPECT_EQ(l.value, expected[i].value) << l.name;
        EXPECT_EQ(l.unit, expected[i].unit) << l.name;
        EXPECT_EQ(l.raw, expected[i].raw) << l.name;
        EXPECT_EQ(l.kind, expected[i].kind) << l.name;
    }
    EXPECT_TRUE(decoding.describe(record(0x25, {1})).lines.empty());
}

TEST_F(Decoding, FiguresOnTheLogsTimeScaleAndRecountedWhenAFileOpens) {
    // The log's base will be the first record's stamp: the figures use the same. A bus
    // sleep between the frames is held by the log but counted as no frame.
    TraceEntry sleep;
    sleep.kind = TraceEntry::Kind::bus_sleep;
    sleep.record.data_length = 0;
    sleep.record.time_stamp = 5'020'000;
    const std::vector<TraceEntry> batch{{record(0x22, {10, 0, 0, 0}, 5'000'000)},
                                        {record(0x22, {10, 0, 0, 1}, 5'010'000)},
                                        sleep,
                                        {record(0x22, {20, 0, 0, 1}, 5'030'000)}};
    decoding.take(batch, log);
    for (const TraceEntry& e : batch)
        log.append(e);
    EXPECT_TRUE(log.is_bus_sleep(2));
    const IdentifierFigures* power = decoding.statistics().identifiers().find(0x22);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->count, 3u);
    EXPECT_NEAR(power->last_s, log.seconds(3), 1e-12);
    EXPECT_NEAR(power->period.max_ms, 20.0, 1e-9);

    // Opened after the records came: their signals are counted from what the log holds.
    open();
    const RuntimeTables& tables = decoding.tables();
    const SignalFigures& lock = decoding.statistics().signals().at(tables.find_signal("Lock"));
    EXPECT_EQ(lock.count, 3u);
    EXPECT_EQ(lock.changes, 1u);
    EXPECT_NEAR(lock.last_change_s, 0.010, 1e-12);
    EXPECT_EQ(decoding.statistics().identifiers().find(0x22)->count, 3u);
    EXPECT_EQ(decoding.statistics().identifiers().total(), 3u);
    EXPECT_EQ(decoding.statistics().identifiers().seen(), std::vector<int>{0x22});

    decoding.set_tables(nullptr, "cluster.ldf", log);
    EXPECT_FALSE(decoding.has_file());
    EXPECT_EQ(decoding.frame_text(batch[0].record), "");
    EXPECT_EQ(decoding.statistics().identifiers().find(0x22)->count, 3u);
}

// The window reads through the same decoding as the command line: raw 0 of the temperature
// is -20 Degree with its logical text beside it, and a frame whose checksum model a capture
// left unknown still counts for the signals.
TEST(DecodingOfAFile, APhysicalValueWithItsLogicalTextAndFramesOfAnUnknownModel) {
    // Temperature raw 0 with position c4 09 from bit 7; then raw 4 from a capture that named
    // no checksum model.
    const LinFrameRecord initial = record(51, {0x00, 0xE2, 0x04, 0x00}, 1'000'000);
    LinFrameRecord unknown_model = record(51, {0x04, 0x00, 0x00, 0x00}, 1'050'000);
    unknown_model.checksum_model = ChecksumModel::unknown;
    LogStore log{1'000'000};
    log.append(initial);
    log.append(unknown_model);
    // Opened after the records came: the figures count what the log holds.
    const ldf::LDF file(TARVEK_TEST_DATA "/ldf/temperature.ldf", false);
    MonitorDecoding decoding;
    decoding.set_tables(std::make_unique<RuntimeTables>(convert_ldf(file)), "temperature.ldf", log);

    const RowDecoding row = decoding.describe(initial);
    ASSERT_EQ(row.lines.size(), 3u);
    const SignalLine& temp = row.lines[0];
    EXPECT_EQ(temp.name, "Motor1Temp");
    EXPECT_EQ(temp.value, "-20 (Initial)");
    EXPECT_EQ(temp.unit, "Degree");
    EXPECT_EQ(temp.raw, "0");
    EXPECT_EQ(temp.kind, "physical");
    EXPECT_EQ(row.lines[1].value, "c4 09");
    EXPECT_EQ(row.summary,
              "Motor1Temp=-20 Degree (Initial), Motor1Position=c4 09, Motor1LinError=0");

    const SignalFigures& f =
        decoding.statistics().signals().at(decoding.tables().find_signal("Motor1Temp"));
    EXPECT_EQ(f.count, 2u);
    EXPECT_TRUE(f.has_physical);
    EXPECT_EQ(f.physical_min, -20.0);
    EXPECT_EQ(f.physical_max, -18.0);
    // The window's signal view: the last value and the least one.
    EXPECT_EQ(signal_cell_text(f, "Motor1Temp", "Motor1State_Cycl", 2), "-18 Degree");
    EXPECT_EQ(signal_cell_text(f, "Motor1Temp", "Motor1State_Cycl", 3), "-20");
}

TEST(StatisticsColumns, StatesBitsAndSignalCells) {
    IdentifierStatistics ids;
    ids.add(record(0x10, {0x0F, 0x00}), 0.0);
    ids.add(record(0x10, {0x0E, 0x80}), 0.01);
    ids.add(record(0x10, {}, 0, FrameState::no_answer), 0.02);
    ids.add(record(0x10, {1, 2}, 0, FrameState::checksum), 0.03);
    const IdentifierFigures& f = *ids.find(0x10);
    EXPECT_EQ(states_text(f), "ok 2, Checksum 1, NoAnswer 1");
    EXPECT_EQ(data_bits_text(f), "00001110 10000000");
    const auto column = [&](const char* name) {
        return identifier_columns()[static_cast<std::size_t>(identifier_column_index(name))].text(
            f);
    };
    EXPECT_EQ(column("Count"), "4");
    EXPECT_EQ(column("Max ms"), "10.000");
    EXPECT_EQ(column("Data changed"), "   0.010000");
    EXPECT_EQ(identifier_column_index("nothing"), -1);
    // Before a second record there is no period to show.
    IdentifierStatistics one;
    one.add(record(0x11, {1}), 0.0);
    EXPECT_EQ(identifier_columns()[1].text(*one.find(0x11)), "");

    SignalFigures unseen;
    EXPECT_EQ(signal_cell_text(unseen, "Lock", "Power", 0), "Lock");
    EXPECT_EQ(signal_cell_text(unseen, "Lock", "Power", 2), "not seen yet");
    EXPECT_EQ(signal_cell_text(unseen, "Lock", "Power", 3), "");
}

} // namespace
} // namespace tarvek

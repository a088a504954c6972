/*
 * Feeds hand-made frame records, with times in seconds, straight into the statistics and compares
 * the JSON lines built from them, with no capture or command line in between. The demo description
 * supplies the names, the value texts and the baud rate. Whole lines are compared, so the order of
 * the keys and the number of decimals are fixed here too.
 */
#include <gtest/gtest.h>

#include "cli/stats_json.h"
#include "cluster/ldf_convert.h"
#include "frame_records.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"

namespace tarvek::cli {
namespace {

using test::frame_record;

// The demo cluster's figures, fed by each test.
struct DemoStats {
    // Members are initialised in the order they are declared: the tables are built from the file
    // and the statistics from the tables, so this order must stay.
    const ldf::LDF file{TARVEK_SOURCE_DIR "/examples/demo.ldf", false};
    const RuntimeTables tables = convert_ldf(file);
    BusStatistics stats{tables};
};

TEST(StatsJson, ALinePerIdentifierThenTheTotals) {
    DemoStats demo;
    BusStatistics& stats = demo.stats;
    // Rain_Status every 50 ms, one of them with a checksum fault; an identifier the file
    // does not know once.
    stats.add(frame_record(0x30, {0x0C, 0xC4, 0x09, 0xFE, 0x00}), 0.000);
    stats.add(frame_record(0x30, {0x0C, 0xC4, 0x09, 0xFE, 0x01}), 0.050);
    // The faulty frame still counts towards the period: 0, 50 and 100 ms give two gaps of 50 ms.
    // Together with the unanswered header it makes errors 2.
    stats.add(frame_record(0x30, {0x0D, 0xC4, 0x09, 0xFE, 0x02}, FrameState::checksum), 0.100);
    stats.add(frame_record(0x05, {}, FrameState::no_answer), 0.120);
    // The baud rate is needed for the bus load: 120 ms at 19200 bit/s has room for 2304 bits, of
    // which 222 are 9.64 %.
    const std::vector<std::string> lines = identifier_lines(stats, demo.tables.baud_rate());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"id":48,"frame":"Rain_Status","count":3,"states":{"ok":2,)"
                        R"("Checksum":1},"period_ms":{"last":50.000,"min":50.000,)"
                        R"("mean":50.000,"max":50.000,"jitter":0.000},"first_s":0.000000,)"
                        R"("last_s":0.100000})");
    // A single record has no gap to measure, so its period figures are null and not 0.
    EXPECT_EQ(lines[1], R"({"id":5,"frame":null,"count":1,"states":{"NoAnswer":1},)"
                        R"("period_ms":{"last":null,"min":null,"mean":null,"max":null,)"
                        R"("jitter":null},"first_s":0.120000,"last_s":0.120000})");
    // Bits after the first record: 2 x (34 + 60) + 34 = 222 over 120 ms at 19200 bit/s.
    EXPECT_EQ(lines[2], R"({"total":4,"duration_s":0.120000,"bus_load_pct":9.64,"errors":2})");
}

TEST(StatsJson, ALinePerSignal) {
    DemoStats demo;
    BusStatistics& stats = demo.stats;
    stats.add(frame_record(0x30, {0x0C, 0xC4, 0x09, 0xFE, 0x00}), 0.000);
    stats.add(frame_record(0x30, {0x20, 0xC4, 0x09, 0xFE, 0x01}), 0.050);
    const std::vector<std::string> lines = signal_lines(stats);
    ASSERT_EQ(lines.size(), demo.tables.signals.size());
    // Lines stand in the order of the signal table, so a signal's index there finds its line.
    const auto line_of = [&](const std::string& name) {
        return lines[static_cast<std::size_t>(demo.tables.find_signal(name))];
    };
    EXPECT_EQ(line_of("RainIntensity"), R"({"signal":"RainIntensity","frame":"Rain_Status",)"
                                        R"("count":2,"min":12,"max":32,"changes":1,)"
                                        R"("last":"32 %"})");
    // min and max stay numbers, while last is the text for the value: raw 0 reads "No error".
    EXPECT_EQ(line_of("RainSensorError"), R"({"signal":"RainSensorError","frame":"Rain_Status",)"
                                          R"("count":2,"min":0,"max":0,"changes":0,)"
                                          R"("last":"No error"})");
    EXPECT_EQ(line_of("WiperMode"), R"({"signal":"WiperMode","frame":"BCM_Command","count":0,)"
                                    R"("min":null,"max":null,"changes":0,"last":null})");
}

} // namespace
} // namespace tarvek::cli

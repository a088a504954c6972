// Several buses read through their own files: the signal rows, Find and the checks, each
// port by its own description file though the identifiers of the two files overlap.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "monitor/log_find.h"
#include "monitor/monitor_views.h"
#include "monitor/port_checks.h"
#include "monitor/port_decodings.h"
#include "monitor/port_signal_rows.h"

namespace tarvek {
namespace {

// 0x10 is Door in the one file, Window in the other; Current is in both, on other frames.
const char* const file_a = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 5 ms, 0.1 ms; Slaves: S; }
Signals { Lock: 8, 0, S, M; Current: 8, 0, S, M; }
Frames { Door: 0x10, S, 1 { Lock, 0; } Power: 0x22, S, 1 { Current, 0; } }
Schedule_tables { TableA { Door delay 10 ms; Power delay 10 ms; } }
)";
const char* const file_b = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 5 ms, 0.1 ms; Slaves: S; }
Signals { Pos: 8, 0, S, M; Current: 8, 0, S, M; }
Frames { Window: 0x10, S, 1 { Pos, 0; } Amps: 0x30, S, 1 { Current, 0; } }
Schedule_tables { TableB { Window delay 10 ms; Amps delay 10 ms; } }
)";

std::unique_ptr<RuntimeTables> tables_of(const char* text) {
    return std::make_unique<RuntimeTables>(convert_ldf(*ldf::LDF::from_text(text, "x.ldf")));
}

// A good frame of one data byte; `stamp` in microseconds.
LinFrameRecord frame(std::uint8_t port, std::uint8_t id, std::uint8_t byte, std::int64_t stamp) {
    LinFrameRecord r;
    r.port = port;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(id);
    r.data_length = 1;
    r.data[0] = byte;
    r.checksum_model = ChecksumModel::enhanced;
    r.data[1] = enhanced_checksum(r.header[2], std::vector<std::uint8_t>{byte});
    r.time_stamp = stamp;
    return r;
}

// COM1 read through file A (the main decoding), COM2 through file B.
class PortReading : public ::testing::Test {
  protected:
    PortReading() : main(std::uint8_t{1}) {
        main.set_tables(tables_of(file_a), "a.ldf", views.log());
        ports.open(2, tables_of(file_b), "b.ldf", views.log());
    }
    void show(const LinFrameRecord& r) {
        views.show(r);
        const std::vector<TraceEntry> batch = {TraceEntry{r}};
        main.take(batch, views.log());
        ports.take(batch, views.log());
    }

    MonitorViews views{1'000'000};
    MonitorDecoding main;
    PortDecodings ports;
};

TEST_F(PortReading, SignalRowsAreEachPortsSignalsNamedByPortAndCountedFromItsFrames) {
    PortSignalRows rows(main, ports);
    // One bus: the main file's signals under their own names.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.row(0).name, "Lock");
    EXPECT_EQ(rows.row(0).frame, "Door");

    rows.lay_out({2, 1});
    std::vector<std::string> names;
    for (std::size_t r = 0; r < rows.size(); ++r)
        names.push_back(rows.row(r).name + " in " + rows.row(r).frame);
    EXPECT_EQ(names, (std::vector<std::string>{"COM1:Lock in Door", "COM1:Current in Power",
                                               "COM2:Pos in Window", "COM2:Current in Amps"}));
    EXPECT_EQ(rows.row(4).decoding, nullptr);

    // 0x10 on COM2 moves COM2's Pos alone, not COM1's Lock of the same identifier.
    show(frame(2, 0x10, 7, 0));
    show(frame(2, 0x10, 9, 1000));
    const auto figures = [&rows](std::size_t r) {
        const PortSignalRows::Row row = rows.row(r);
        return row.decoding->statistics().signals().at(row.signal);
    };
    EXPECT_FALSE(figures(0).seen());
    EXPECT_EQ(figures(2).count, 2u);
    EXPECT_EQ(figures(2).last.raw, 9u);
    // Current on each bus by its own frame: 0x22 on COM1, 0x30 on COM2.
    show(frame(1, 0x22, 3, 2000));
    show(frame(2, 0x22, 4, 3000));
    EXPECT_EQ(figures(1).count, 1u);
    EXPECT_EQ(figures(1).last.raw, 3u);
    EXPECT_FALSE(figures(3).seen());

    // A file of fewer signals read since the layout: the rows beyond it are none, not stale.
    ports.open(2, nullptr, {}, views.log());
    EXPECT_EQ(rows.row(2).decoding, nullptr);
    rows.lay_out({1, 2});
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(PortReading, FindLooksUpNamesInTheFileOfEachRowsPort) {
    show(frame(1, 0x10, 1, 0));    // 0 Door
    show(frame(2, 0x10, 2, 1000)); // 1 Window
    show(frame(1, 0x22, 3, 2000)); // 2 Power
    show(frame(2, 0x30, 4, 3000)); // 3 Amps
    show(frame(3, 0x10, 5, 4000)); // 4 a port without a file of its own: read as COM1's
    const std::vector<FindPort> open = {{1, &main.tables()}, {2, &ports.own(2)->tables()}};
    struct Case {
        const char* text;
        std::vector<std::size_t> rows;
        const char* error;
    };
    const Case cases[] = {
        {"Door", {0, 4}, ""},
        {"window", {1}, ""},
        {"Pos", {1}, ""},
        {"Current", {2, 3}, ""},
        {"0x10", {0, 1, 4}, ""},
        {"COM2:0x10", {1}, ""},
        {"com1: Door", {0}, ""},
        {"COM2:Door", {}, "COM2: \"Door\" is no identifier, frame, signal or state"},
        {"COM5:Door", {}, "\"COM5\" is no open port"},
        {"Wiper", {}, "\"Wiper\" is no identifier, frame, signal or state"},
    };
    for (const Case& c : cases) {
        const ParsedPortFind parsed = parse_port_find(c.text, open);
        EXPECT_EQ(parsed.error, c.error) << c.text;
        if (!parsed.query) {
            EXPECT_TRUE(c.rows.empty()) << c.text;
            continue;
        }
        std::vector<std::size_t> hits;
        for (std::size_t row = 0; row < views.log().size(); ++row)
            if (parsed.query->matches(views.log(), row)) hits.push_back(row);
        EXPECT_EQ(hits, c.rows) << c.text;
    }
    // Without any file a name is asked of a file, as with one bus.
    const std::vector<FindPort> bare = {{1, nullptr}, {2, nullptr}};
    EXPECT_EQ(parse_port_find("Door", bare).error, parse_find("Door", nullptr).error);
}

// Two buses, each on its own schedule, their headers interleaved in time.
std::vector<TraceEntry> two_schedules() {
    std::vector<TraceEntry> entries;
    for (int slot = 0; slot < 12; ++slot) {
        const std::int64_t at = slot * 10'000;
        entries.push_back(TraceEntry{frame(1, slot % 2 ? 0x22 : 0x10, 1, at)});
        entries.push_back(TraceEntry{frame(2, slot % 2 ? 0x30 : 0x10, 1, at + 4'000)});
    }
    return entries;
}

TEST_F(PortReading, EachBusIsCheckedAgainstItsOwnFileAndScheduleAlone) {
    std::map<int, std::vector<std::string>> found;
    PortChecks checks([&found](std::optional<std::uint8_t> port, const Finding& f) {
        found[port.value_or(0)].push_back(std::string(check_kind_name(f.kind)) + ": " + f.text);
    });
    checks.add_bus(1, main.tables(), default_check_rules(main.tables()), {});
    checks.add_bus(2, ports.own(2)->tables(), default_check_rules(ports.own(2)->tables()), {});
    for (const TraceEntry& entry : two_schedules())
        checks.add(entry);
    // Power's identifier on COM2 is a fault of COM2, which has no frame 0x22.
    checks.add(TraceEntry{frame(2, 0x22, 1, 200'000)});
    checks.finish();
    EXPECT_TRUE(found[1].empty()) << found[1].front();
    ASSERT_EQ(found[2].size(), 1u);
    EXPECT_EQ(found[2][0], "unknown_id: identifier 0x22 is not in the file");
    EXPECT_EQ(checks.buses()[0].check->summary().frames, 12u);
    EXPECT_EQ(checks.buses()[1].check->summary().frames, 13u);
    EXPECT_EQ(checks.bus_of(3), nullptr);

    // The single check of a window of one port, given a capture of both buses: it checks the
    // bus of the first entry and leaves the other's out, rather than taking its headers into
    // the schedule.
    found.clear();
    PortChecks one([&found](std::optional<std::uint8_t> port, const Finding& f) {
        found[port ? *port : 0].push_back(std::string(check_kind_name(f.kind)));
    });
    one.add_bus(std::nullopt, main.tables(), default_check_rules(main.tables()), {});
    for (const TraceEntry& entry : two_schedules())
        one.add(entry);
    one.finish();
    EXPECT_EQ(one.buses()[0].check->summary().frames, 12u);
    EXPECT_TRUE(found[0].empty()) << found[0].front();
    EXPECT_EQ(one.single_port(), std::optional<std::uint8_t>(1));
    EXPECT_EQ(one.left_out(), 12u);
}

} // namespace
} // namespace tarvek

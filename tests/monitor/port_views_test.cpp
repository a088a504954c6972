// Several buses in one monitor: the table per port and identifier, the port filter, the
// drain that merges the ports' queues, and the figures each port's decoding counts.

#include <gtest/gtest.h>

#include <vector>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "lin/record_queue.h"
#include "monitor/monitor_decoding.h"
#include "monitor/monitor_views.h"
#include "monitor/port_decodings.h"
#include "monitor/port_drain.h"

namespace tarvek {
namespace {

// A sound one-byte frame: the checksum goes into data[1], right behind the single data byte, and
// is the classic one, over the data without the identifier. The model field keeps its default.
LinFrameRecord frame(std::uint8_t port, std::uint8_t id, std::uint8_t byte, std::int64_t stamp) {
    LinFrameRecord r;
    r.port = port;
    r.header[1] = 0x55;
    r.header[2] = protected_id(id);
    r.data_length = 1;
    r.data[0] = byte;
    r.data[1] = classic_checksum(std::vector<std::uint8_t>{byte});
    r.time_stamp = stamp;
    return r;
}

// An entry that is no frame: only its kind, port and stamp are set, so a filter has nothing but
// the port to place it by.
TraceEntry sleep_on(std::uint8_t port, std::int64_t stamp) {
    TraceEntry entry;
    entry.kind = TraceEntry::Kind::bus_sleep;
    entry.record.port = port;
    entry.record.time_stamp = stamp;
    return entry;
}

TEST(PortViews, TheSameIdentifierOnTwoPortsIsTwoTableRows) {
    MonitorViews views(1'000'000);
    views.show(frame(1, 0x10, 1, 0));
    views.show(frame(2, 0x10, 2, 1));
    views.show(frame(1, 0x10, 3, 2));
    ASSERT_EQ(views.table_size(), 2u);
    EXPECT_EQ(views.table_record(0).port, 1);
    EXPECT_EQ(views.table_record(0).data[0], 3);
    EXPECT_EQ(views.table_record(1).port, 2);
    EXPECT_EQ(views.table_record(1).data[0], 2);
    // The changes come as first and last row, both included. Rows 0 and 1 were new, which does not
    // count as a change; only the third frame, which rewrote row 0, does. Taking the range also
    // empties it, hence nullopt on the next call.
    EXPECT_EQ(views.take_table_changes(), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(views.take_table_changes(), std::nullopt);
    // The time since the identifier's previous frame is on its own bus.
    EXPECT_EQ(views.log().delta_ticks(1), LogStore::no_delta);
    // Row 2 is measured against row 0, the previous 0x10 on port 1: 2 - 0 = 2 ticks. Against port
    // 2's frame in between it would be 1.
    EXPECT_EQ(views.log().delta_ticks(2), 2);
}

// Six buses with every protected identifier are far more rows than one bus can have.
TEST(PortViews, ChangesAreKeptForTablesOfMoreRowsThanOneBusHas) {
    MonitorViews views(1'000'000);
    std::int64_t stamp = 0;
    // Filling port by port, identifiers ascending, puts identifier i of port p in row (p - 1) * 64
    // + i, which the expected range below relies on.
    for (std::uint8_t port = 1; port <= 6; ++port)
        for (std::uint8_t id = 0; id < 64; ++id)
            views.show(frame(port, id, 0, stamp++));
    ASSERT_EQ(views.table_size(), 6u * 64u);
    // Drops whatever the filling left pending, so that the next range comes from the two frames
    // below alone.
    views.take_table_changes();
    views.show(frame(6, 0x3F, 1, stamp++));
    views.show(frame(5, 0x01, 1, stamp++));
    // Port 5's 0x01 is row 4 * 64 + 1 = 257 and port 6's 0x3F is row 5 * 64 + 63 = 383. The higher
    // row changed first, yet the range still runs from low to high.
    EXPECT_EQ(views.take_table_changes(),
              (std::pair<std::size_t, std::size_t>{4 * 64 + 1, 6 * 64 - 1}));
}

TEST(PortViews, ThePortFilterShowsOneBusInTheLogAndTheTable) {
    MonitorViews views(1'000'000);
    const std::vector<TraceEntry> entries = {TraceEntry{frame(1, 0x10, 1, 0)},
                                             TraceEntry{frame(2, 0x10, 2, 1)}, sleep_on(2, 2),
                                             sleep_on(1, 3), TraceEntry{frame(2, 0x20, 3, 4)}};
    views.commit(entries);
    ViewFilter filter;
    filter.port = 2;
    views.set_filter(filter);
    std::vector<std::size_t> rows;
    // Shown positions are not log rows: each position from shown_first up to, but not including,
    // shown_end maps to the log row it displays.
    for (std::uint64_t p = views.shown_first(); p < views.shown_end(); ++p)
        rows.push_back(*views.shown_row(p));
    // The bus sleep of port 2 is shown with its bus, port 1's is not.
    EXPECT_EQ(rows, (std::vector<std::size_t>{1, 2, 4}));
    // Hidden are the two entries of port 1, log rows 0 and 3.
    EXPECT_EQ(views.hidden_count(), 2u);
    // Port 2 has three entries in the log but two table rows, 0x10 and 0x20: its bus sleep carries
    // no identifier and gets no row.
    ASSERT_EQ(views.table_shown().size(), 2u);
    for (std::size_t row : views.table_shown())
        EXPECT_EQ(views.table_record(row).port, 2);
    // And what comes later.
    views.show(frame(1, 0x30, 4, 5));
    // The filter stays in force for new entries: of the two 0x30 frames only this one is added,
    // taking the shown log rows from 3 to 4 and the shown table rows from 2 to 3.
    views.show(frame(2, 0x30, 5, 6));
    EXPECT_EQ(views.shown_end() - views.shown_first(), 4u);
    EXPECT_EQ(views.table_shown().size(), 3u);
}

// Reads the log back as (port, stamp) pairs in row order, so a test can compare the order in which
// entries were committed.
std::vector<std::pair<int, std::int64_t>> order(const MonitorViews& views) {
    std::vector<std::pair<int, std::int64_t>> out;
    for (std::size_t row = 0; row < views.log().size(); ++row)
        out.emplace_back(views.log().record(row).port, views.log().record(row).time_stamp);
    return out;
}
using Order = std::vector<std::pair<int, std::int64_t>>;

TEST(PortDrain, SeveralQueuesComeInTimeOrderAndAFlushHandsOutWhatWaits) {
    RecordQueue one, two;
    PortDrain drain;
    // The window of 100 is in the same ticks as the stamps. The drain is handed pointers, so the
    // queues are declared before it and outlive it.
    drain.set_queues({&one, &two}, 100);
    one.push(TraceEntry{frame(1, 0x10, 0, 10)});
    one.push(TraceEntry{frame(1, 0x10, 0, 30)});
    two.push(TraceEntry{frame(2, 0x10, 0, 20)});
    MonitorViews views(1'000'000);
    std::vector<TraceEntry> buffer;
    std::size_t tapped = 0;
    // Counts the entries of each batch handed to it, to show that a flush passes through the tap
    // just as a drain does.
    const BatchTap tap = [&](std::span<const TraceEntry> batch) { tapped += batch.size(); };
    // 30 waits: port 2 may still bring something before it.
    EXPECT_EQ(drain.drain(views, buffer, tap, 50), 2u);
    EXPECT_EQ(order(views), (Order{{1, 10}, {2, 20}}));
    EXPECT_EQ(drain.held(), 1u);
    // A flush ignores the window: stamp 30 is only 20 ticks old at time 50 and would otherwise
    // wait until port 2 went past it or the window ran out.
    EXPECT_EQ(drain.flush(views, buffer, tap), 1u);
    EXPECT_EQ(order(views), (Order{{1, 10}, {2, 20}, {1, 30}}));
    // Two entries from the drain and one from the flush: none skipped the tap or went through it
    // twice.
    EXPECT_EQ(tapped, 3u);
}

TEST(PortDrain, OneQueueIsDrainedAtOnceAsBefore) {
    RecordQueue one;
    PortDrain drain;
    drain.set_queues({&one}, 100);
    one.push(TraceEntry{frame(1, 0x10, 0, 10)});
    one.push(TraceEntry{frame(1, 0x10, 0, 30)});
    MonitorViews views(1'000'000);
    std::vector<TraceEntry> buffer;
    // Nothing is held back for another port: the clock time does not matter.
    EXPECT_EQ(drain.drain(views, buffer, {}, 0), 2u);
    EXPECT_EQ(drain.held(), 0u);
    // With no queues set, a drain is still allowed and simply moves nothing.
    drain.set_queues({}, 0);
    EXPECT_EQ(drain.drain(views, buffer, {}, 0), 0u);
}

// One frame, Door on 0x10, is enough: its name shows whether a port is read through this file.
const char* const cluster = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 5 ms, 0.1 ms; Slaves: S; }
Signals { Lock: 8, 0, S, M; }
Frames { Door: 0x10, S, 1 { Lock, 0; } }
)";

// The first three frames are in the log before any decoding exists, while the two in "more" go to
// the decodings but never into the log. The counts therefore tell apart what was read back from
// the log and what was taken live.
TEST(PortDecodings, EachPortCountsItsOwnFramesAndOthersAreReadThroughTheMainOne) {
    MonitorViews views(1'000'000);
    views.show(frame(1, 0x10, 1, 0));
    views.show(frame(2, 0x10, 2, 1));
    views.show(frame(2, 0x10, 3, 2));
    MonitorDecoding main(std::uint8_t{1});
    PortDecodings ports;
    const auto file = ldf::LDF::from_text(cluster, "cluster.ldf");
    ports.open(2, std::make_unique<RuntimeTables>(convert_ldf(*file)), "cluster.ldf", views.log());
    EXPECT_TRUE(ports.any_file(main));
    const std::vector<TraceEntry> more = {TraceEntry{frame(1, 0x10, 4, 3)},
                                          TraceEntry{frame(2, 0x10, 5, 4)}};
    main.take(more, views.log());
    ports.take(more, views.log());
    // Port 2's figures: the two it held when its file opened and the one since.
    EXPECT_EQ(ports.for_port(2, main).statistics().identifiers().find(0x10)->count, 3u);
    // Only the frame with stamp 3. Port 1's earlier frame was logged before this decoding was
    // made, and nothing has yet made it count the log.
    EXPECT_EQ(main.statistics().identifiers().find(0x10)->count, 1u);
    EXPECT_EQ(ports.for_port(2, main).frame_text(frame(2, 0x10, 0, 0)), "Door");
    // Compared by address: a port without a file gets the main decoding itself, not a copy.
    EXPECT_EQ(&ports.for_port(3, main), &main);
    // Counting every port again when the main decoding covers the only bus.
    main.set_port(std::nullopt, views.log());
    // The recount starts afresh from the log, which holds three 0x10 frames over both ports. The
    // two frames of "more" are not in it, so the figure is 3 and not 4 or 5.
    EXPECT_EQ(main.statistics().identifiers().find(0x10)->count, 3u);
    ports.close(2);
    EXPECT_EQ(&ports.for_port(2, main), &main);
}

} // namespace
} // namespace tarvek

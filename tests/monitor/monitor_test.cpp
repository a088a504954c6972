/*
 * Checks how LIN records become the rows, figures and texts that a monitor shows. Entries wait in
 * a RecordQueue, and drain_queue passes them in batches first to an optional tap and then to
 * MonitorViews, which feeds a log in arrival order, a table with one row per identifier and the
 * bus figures. The column functions then turn a held record into cell text. Stamps are ticks
 * chosen by hand, so the tick rate given to a store must match them: most tests count nanoseconds,
 * some 1000 ticks per second. Several tests read state that earlier calls left behind, so the
 * order of their steps matters.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "lin/lin_rules.h"
#include "monitor/log_store.h"
#include "monitor/monitor_views.h"
#include "monitor/queue_drain.h"
#include "monitor/row_texts.h"
#include "monitor/status_text.h"
#include "monitor/view_columns.h"

namespace tarvek {
namespace {

constexpr std::int64_t ns = 1'000'000'000; // the steady clock's ticks per second

// Builds a record as it would come off the bus: sync byte, identifier with parity, data and
// classic checksum. The header's first byte is left alone and shows as 00 in the texts below. The
// record's data array needs room for one byte more than the caller passes, because the checksum
// follows the data.
LinFrameRecord frame(std::uint8_t id, std::vector<std::uint8_t> data, std::int64_t stamp) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = 0x55;
    r.header[2] = protected_id(id);
    // The length leaves out the checksum, so data_length is also the index where that byte is
    // found.
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    // The classic checksum covers the data alone: add the bytes with carry, then invert. For {1,
    // 2} the sum is 3 and the byte is fc; several expected texts below rest on this.
    r.data[data.size()] = classic_checksum(data);
    r.checksum_model = ChecksumModel::classic;
    r.time_stamp = stamp;
    return r;
}

TEST(RowTexts, FormatsOfTheViews) {
    EXPECT_EQ(time_text(0.0), "   0.000");
    EXPECT_EQ(time_text(12.3456), "  12.346");
    EXPECT_EQ(time_text(123456.5), "123456.500");
    EXPECT_EQ(hex_bytes_text(std::vector<std::uint8_t>{0x00, 0xAB, 0x5}), "00 ab 05 ");

    // Identifier 0x01 has both parity bits set, which makes the header byte c1.
    LinFrameRecord r = frame(0x01, {0x11, 0xFF}, 0);
    r.state = FrameState::timeout;
    // Replaces the checksum from frame(), which would be ee: 0x11 + 0xFF gives 0x110, the carry
    // makes it 0x11, inverted 0xEE. Expecting ef therefore proves that the cell shows the stored
    // byte and does not calculate one.
    r.data[2] = 0xEF;
    const struct {
        int column;
        std::string text;
    } cells[] = {
        {column::number, "7"},
        {column::time, "   1.500"},
        {column::port, "COM 1"},
        {column::state, "Timeout"},
        {column::checksum_model, "classic"},
        {column::header, "00 55 c1 "},
        {column::data, "11 ff "},
        {column::checksum, "ef "},
    };
    // The row number and the seconds are passed in by the caller, since a record by itself knows
    // neither its row nor the log's time base.
    for (const auto& c : cells)
        EXPECT_EQ(cell_text(r, c.column, 7, 1.5), c.text) << c.column;

    // Without a set length there is no telling where the data ends and the checksum stands, so
    // both texts are empty.
    LinFrameRecord unknown_length;
    EXPECT_EQ(data_text(unknown_length), "");
    EXPECT_EQ(checksum_text(unknown_length), "");
}

// A float count of seconds since boot loses the milliseconds after hours of uptime; the log
// subtracts ticks, so 30 days up still shows them.
TEST(LogStore, TimeBaseIsTheFirstRecordsOwnStampKeptInTicks) {
    // 30 days are 2,592,000 seconds, where neighbouring float values lie 0.25 s apart. The odd 123
    // ticks keep the base off a whole second.
    const std::int64_t uptime = 30LL * 24 * 3600 * ns + 123;
    LogStore log(ns);
    log.append(frame(1, {1}, uptime));
    log.append(frame(1, {2}, uptime + ns / 1000)); // 1 ms later
    log.append(frame(1, {3}, uptime + 3600 * ns + 7 * ns / 1000));
    EXPECT_EQ(log.cell_text(0, column::time), "   0.000");
    EXPECT_EQ(log.cell_text(1, column::time), "   0.001");
    EXPECT_EQ(log.cell_text(2, column::time), "3600.007");
    EXPECT_EQ(log.cell_text(2, column::number), "2");

    // Clearing must drop the time base as well. If the old one stayed, the next record would read
    // 7200.000 and not 0.000.
    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(log.time_base());
    log.append(frame(1, {4}, uptime + 7200 * ns));
    EXPECT_EQ(log.cell_text(0, column::time), "   0.000");
}

TEST(LogStore, RecordsKeepTheirPlaceAcrossChunks) {
    LogStore log(1000);
    // Two full chunks and five records more, so that a third chunk is begun.
    const std::size_t n = LogStore::chunk_records * 2 + 5;
    for (std::size_t i = 0; i < n; ++i)
        log.append(frame(static_cast<std::uint8_t>(i % 64), {static_cast<std::uint8_t>(i)},
                         static_cast<std::int64_t>(i)));
    ASSERT_EQ(log.size(), n);
    // The indexes on both sides of the first chunk border, where a wrong split into chunk and
    // offset would show, and both ends of the log.
    for (std::size_t i :
         {std::size_t{0}, LogStore::chunk_records - 1, LogStore::chunk_records, n - 1}) {
        // The data byte wraps at 256, so it cannot tell distant records apart; the stamp, which
        // equals the index, can.
        EXPECT_EQ(log.record(i).data[0], static_cast<std::uint8_t>(i)) << i;
        EXPECT_EQ(log.record(i).time_stamp, static_cast<std::int64_t>(i)) << i;
    }
    // A record, its delta and its mark byte, with room for the chunks' slack.
    EXPECT_LE(log.memory_bytes(), n * (sizeof(LinFrameRecord) + sizeof(std::int64_t) + 1) * 3 / 2);
}

TEST(MonitorViews, ThreeFramesOfOneIdentifierGiveThreeLogRowsAndOneTableRow) {
    MonitorViews views(ns);
    views.show(frame(0x10, {1, 2}, 5 * ns));
    views.show(frame(0x10, {3, 4}, 6 * ns));
    // Taking the changes also resets them, so the range read after the third frame belongs to that
    // frame alone.
    EXPECT_TRUE(views.take_table_changes());
    const BatchResult third = views.show(frame(0x10, {5, 6}, 7 * ns));
    EXPECT_EQ(views.log().size(), 3u);
    ASSERT_EQ(views.table_size(), 1u);
    EXPECT_EQ(third.table_inserted, 0u);
    // The pair holds the first and the last changed row, both included: {0, 0} means that row 0
    // changed.
    EXPECT_EQ(views.take_table_changes(), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_FALSE(views.take_table_changes()); // taken
    // The table row shows the newest frame; its number is the table row.
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("No.")), "0");
    // Times count from the first record of the log, here 7 s - 5 s, even though the table has
    // since replaced that record with a newer one.
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Time")), "   2.000000");
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Data")), "05 06 ");
    EXPECT_EQ(views.log().cell_text(1, column::data), "03 04 ");
    // The table's delta is the period of its identifier.
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Delta")), "1.000000");
}

TEST(MonitorViews, NewIdentifierRowShowsHeaderAndChecksumAtOnce) {
    MonitorViews views(ns);
    views.show(frame(0x3C, {1}, 0));
    // For 0x3C both parity bits come out as zero, so the protected byte equals the identifier.
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Header")), "00 55 3c ");
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("Checksum")), "fe ");
}

TEST(MonitorViews, TableChangesCoverOnlyRowsThatExistedAndGotANewerFrame) {
    MonitorViews views(ns);
    views.show(frame(0x01, {1}, 0));
    views.show(frame(0x02, {1}, 1));
    views.show(frame(0x03, {1}, 2));
    // Empties whatever the three inserts left pending, so that the range below comes from the
    // batch alone.
    views.take_table_changes();
    // Table rows follow first arrival: 0x02 is row 1, 0x03 is row 2, and the new 0x05 becomes row
    // 3. The changed range is thus {1, 2}, and row 3 is reported through table_inserted.
    const std::vector<TraceEntry> batch = {
        {frame(0x02, {2}, 3)}, {frame(0x05, {1}, 4)}, {frame(0x03, {2}, 5)}};
    const BatchResult result = views.commit(batch);
    EXPECT_EQ(result.log_added, 3u);
    EXPECT_EQ(result.table_inserted, 1u);
    EXPECT_EQ(views.take_table_changes(), (std::pair<std::size_t, std::size_t>{1, 2}));
    EXPECT_EQ(views.table_view_cell_text(3, view_column_index("Data")), "01 ");
}

// The filter is a view over everything held: changing it shows the older records it lets
// through at once, and nothing is lost by a filter that was set for a while.
TEST(MonitorViews, FilterIsAppliedToWhatIsHeldAndToWhatComes) {
    MonitorViews views(ns);
    LinFrameRecord bad = frame(0x11, {1}, 25);
    bad.state = FrameState::checksum;
    // These become log rows 0 to 3 and table rows 0x10, 0x3C and 0x11, in that order. The row
    // numbers expected below follow from this.
    views.commit(std::vector<TraceEntry>{
        {frame(0x10, {1}, 10)}, {frame(0x3C, {1}, 20)}, {bad}, {frame(0x3C, {2}, 30)}});
    EXPECT_EQ(views.shown_end() - views.shown_first(), 4u);

    ViewFilter only_3c;
    only_3c.ids.ids.set(0x3C);
    views.set_filter(only_3c);
    EXPECT_EQ(views.shown_first(), 0u);
    ASSERT_EQ(views.shown_end(), 2u);
    // shown_row turns a position in the filtered view into a log row: the two 0x3C frames sit in
    // log rows 1 and 3. A position past the end gives no value.
    EXPECT_EQ(views.shown_row(0), 1u);
    EXPECT_EQ(views.shown_row(1), 3u);
    EXPECT_FALSE(views.shown_row(2));
    EXPECT_EQ(views.hidden_count(), 2u);
    ASSERT_EQ(views.table_shown().size(), 1u);
    EXPECT_EQ(views.table_shown()[0], 1u); // 0x3C was the second identifier seen

    // With the filter still set, the new 0x3C frame is log row 4 and takes position 2, while the
    // 0x10 frame is held in log row 5 without being shown.
    views.show(frame(0x3C, {3}, 40));
    views.show(frame(0x10, {3}, 50));
    EXPECT_EQ(views.shown_end(), 3u);
    EXPECT_EQ(views.shown_row(2), 4u);
    // The log row's own number stays the arrival order.
    EXPECT_EQ(views.log_cell_text(*views.shown_row(2), view_column_index("No.")), "4");

    ViewFilter errors;
    errors.errors_only = true;
    views.set_filter(errors);
    ASSERT_EQ(views.shown_end(), 1u);
    EXPECT_EQ(views.shown_row(0), 2u);
    EXPECT_EQ(views.table_shown().size(), 3u); // the table filters by identifier only

    // The frames that arrived under the narrower filter are back too: four from the batch and two
    // shown later.
    views.set_filter(ViewFilter{});
    EXPECT_EQ(views.shown_end() - views.shown_first(), 6u);
    EXPECT_EQ(views.hidden_count(), 0u);
}

TEST(MonitorViews, ClearForgetsEverything) {
    MonitorViews views(ns);
    views.show(frame(0x10, {1}, 10 * ns));
    views.show(frame(0x11, {1}, 11 * ns));
    EXPECT_TRUE(views.first_wall_time_us());
    views.clear();
    EXPECT_EQ(views.log().size(), 0u);
    EXPECT_EQ(views.table_size(), 0u);
    EXPECT_EQ(views.shown_end(), 0u);
    EXPECT_EQ(views.figures().total_frames(), 0u);
    EXPECT_FALSE(views.log().time_base());
    // Its stamp is far from the old ones, so a time base that had survived the clear would give 89
    // s here.
    views.show(frame(0x10, {1}, 99 * ns));
    EXPECT_EQ(views.table_view_cell_text(0, view_column_index("No.")), "0");
    EXPECT_EQ(views.log_cell_text(0, view_column_index("Time")), "   0.000000");
    EXPECT_EQ(views.log_cell_text(0, view_column_index("Delta")), ""); // not the pre-clear one
}

// A bus sleep and a wake-up are rows of the log, but no frame of any identifier: no table
// row, no delta, no frame in the figures, and only an unset filter shows them.
TEST(MonitorViews, BusSleepAndWakeupAreRowsOfNoIdentifier) {
    TraceEntry sleep;
    sleep.kind = TraceEntry::Kind::bus_sleep;
    sleep.record.port = 2;
    sleep.record.data_length = 0;
    sleep.record.time_stamp = 5 * ns;
    LinFrameRecord wake;
    // A wake-up is an ordinary record with a single data byte equal to wakeup_byte and no header
    // filled in. Unlike a bus sleep it has no entry kind set for it.
    wake.port = 2;
    wake.data_length = 1;
    wake.data[0] = wakeup_byte;
    wake.time_stamp = 6 * ns;
    // Both real frames carry identifier 0, the one a header left at zero would also give. An event
    // mistaken for a frame would therefore disturb the table row, the delta or the frame count
    // checked below.
    TraceEntry woken{frame(0x00, {7}, 6 * ns + ns / 100)};
    woken.wakes_bus = true;
    MonitorViews views(ns);
    views.commit(std::vector<TraceEntry>{{frame(0x00, {1}, ns)}, sleep, {wake}, woken});

    ASSERT_EQ(views.log().size(), 4u);
    EXPECT_TRUE(views.log().is_bus_sleep(1));
    EXPECT_FALSE(views.log().is_bus_sleep(2));
    EXPECT_EQ(views.log().entry(1).kind, TraceEntry::Kind::bus_sleep);
    EXPECT_TRUE(views.log().entry(3).wakes_bus);
    const auto cell = [&](std::size_t row, const char* column) {
        return views.log_cell_text(row, view_column_index(column));
    };
    EXPECT_EQ(cell(1, "State"), "bus sleep");
    EXPECT_EQ(cell(1, "Port"), "COM 2");
    // Events share the log's time base: 5 s less the first frame's 1 s.
    EXPECT_EQ(cell(1, "Time"), "   4.000000");
    for (const char* empty : {"Delta", "Checksum model", "ID", "Header", "Data", "Checksum"})
        EXPECT_EQ(cell(1, empty), "") << empty;
    // The log's own cell texts must treat the event like the view's columns do, as both are used
    // for output.
    EXPECT_EQ(views.log().cell_text(1, column::state), "bus sleep");
    EXPECT_EQ(views.log().cell_text(1, column::header), "");
    // The frame of identifier 0 after them is timed from the frame before, not from them.
    EXPECT_EQ(cell(3, "Delta"), "5.010000");
    // A capture's go-to-sleep command is an event row of its own kind, kept as it came.
    TraceEntry command = sleep;
    command.kind = TraceEntry::Kind::go_to_sleep;
    MonitorViews commanded(ns);
    commanded.commit(std::vector<TraceEntry>{command});
    EXPECT_EQ(commanded.log().entry(0).kind, TraceEntry::Kind::go_to_sleep);
    EXPECT_EQ(commanded.log_cell_text(0, view_column_index("State")), "go-to-sleep");
    EXPECT_EQ(commanded.figures().total_frames(), 0u);

    ASSERT_EQ(views.table_size(), 1u);
    // The table row holds the later frame's data, so the wake-up byte did not replace it.
    EXPECT_EQ(views.table_record(0).data[0], 7);
    EXPECT_EQ(views.figures().total_frames(), 2u);

    ViewFilter id_0;
    id_0.ids.ids.set(0);
    views.set_filter(id_0);
    // Of the four rows just the two real frames pass. An event has no identifier that a filter
    // could match.
    EXPECT_EQ(views.shown_end() - views.shown_first(), 2u);
    views.set_filter(ViewFilter{});
    EXPECT_EQ(views.shown_end() - views.shown_first(), 4u);
}

// The checksum cell holds the byte that came, and nothing where none did: in the view and in
// the text that Copy and Save As write.
TEST(MonitorViews, TheChecksumCellIsEmptyWhereNoChecksumByteCame) {
    // The record carries a checksum byte in every case, since frame() wrote one. An empty cell
    // therefore comes from the state or the cut flag and not from a missing byte.
    const auto with = [](FrameState state, bool cut) {
        TraceEntry e{frame(0x10, {1, 2}, ns)};
        e.record.state = state;
        e.cut = cut;
        return e;
    };
    // A timeout alone does not empty the cell: TextsOfALogRow expects fc for one. In the last case
    // it is the cut flag that does.
    const struct {
        const char* what;
        TraceEntry entry;
        std::string checksum;
    } cases[] = {
        {"good frame", with(FrameState::ok, false), "fc "},
        {"checksum error", with(FrameState::checksum, false), "fc "},
        {"no answer", with(FrameState::no_answer, false), ""},
        {"broken header", with(FrameState::sync_break, false), ""},
        {"input ended inside", with(FrameState::timeout, true), ""},
    };
    for (const auto& c : cases) {
        MonitorViews views(ns);
        views.commit(std::vector<TraceEntry>{c.entry});
        EXPECT_EQ(views.log_cell_text(0, view_column_index("Checksum")), c.checksum) << c.what;
        EXPECT_EQ(views.log().cell_text(0, column::checksum), c.checksum) << c.what;
    }
}

// A full log drops its oldest chunk as a whole; numbers, times and the positions of a
// filtered view stay what they were.
TEST(LogStore, FullStoreDropsTheOldestChunkAndKeepsNumbers) {
    constexpr std::size_t chunk = LogStore::chunk_records;
    // Room for exactly two chunks, so the first record beyond them forces a drop.
    MonitorViews views(1000, 2 * chunk);
    ViewFilter only_even;
    for (unsigned id = 0; id < 64; id += 2)
        only_even.ids.ids.set(id);
    // Set before any record comes, so the shown positions grow with the log and are not rebuilt
    // afterwards.
    views.set_filter(only_even);
    // Identifiers 0 and 1 alternate and the filter passes the even one: half of the two chunks,
    // that is one chunk of records, is shown.
    for (std::size_t i = 0; i < 2 * chunk; ++i)
        views.show(frame(static_cast<std::uint8_t>(i % 2), {1}, static_cast<std::int64_t>(i)));
    EXPECT_EQ(views.log().dropped(), 0u);
    EXPECT_EQ(views.shown_end(), chunk);

    // This record does not fit. The oldest chunk goes as a whole, which leaves one chunk and this
    // record.
    views.show(frame(0, {1}, static_cast<std::int64_t>(2 * chunk)));
    const LogStore& log = views.log();
    EXPECT_EQ(log.dropped(), chunk);
    EXPECT_EQ(log.size(), chunk + 1);
    // Row 0 is now the record that arrived as number chunk. Row indexes shift with a drop, but
    // numbers go on counting from the first arrival.
    EXPECT_EQ(log.cell_text(0, column::number), std::to_string(chunk));
    EXPECT_EQ(log.record(0).time_stamp, static_cast<std::int64_t>(chunk));
    // The time still counts from the first record, although that one is gone; its stamp was 0.
    EXPECT_EQ(log.cell_text(log.size() - 1, column::time), time_text(2.0 * chunk / 1000));
    // Half of the dropped records were shown: their positions are gone, the others stay.
    EXPECT_EQ(views.shown_first(), chunk / 2);
    // The end does not move back on a drop. Positions before shown_first() give no value, and the
    // rest keep their meaning, though the log rows they point to have shifted.
    EXPECT_EQ(views.shown_end(), chunk + 1);
    EXPECT_FALSE(views.shown_row(chunk / 2 - 1));
    EXPECT_EQ(views.shown_row(chunk / 2), 0u);
    EXPECT_EQ(views.shown_row(chunk), log.size() - 1);
    // Held are chunk + 1 records and shown are chunk / 2 + 1, which leaves chunk / 2 hidden.
    EXPECT_EQ(views.hidden_count(), chunk / 2);
}

TEST(LogStore, DeltaIsToThePreviousFrameOfTheSameIdentifier) {
    LogStore log(ns);
    log.append(frame(0x10, {1}, 1 * ns));
    log.append(frame(0x20, {1}, 2 * ns));
    log.append(frame(0x10, {1}, 4 * ns));
    // The protected identifier's parity bits do not make another identifier.
    LinFrameRecord bad_parity = frame(0x20, {1}, 7 * ns);
    bad_parity.header[2] = 0x20;
    log.append(bad_parity);
    // The first frame of an identifier has nothing to be measured from, so it gets the no_delta
    // marker and not zero.
    EXPECT_EQ(log.delta_ticks(0), LogStore::no_delta);
    EXPECT_EQ(log.delta_ticks(1), LogStore::no_delta);
    // 4 s - 1 s, with the frame of 0x20 in between passed over.
    EXPECT_EQ(log.delta_ticks(2), 3 * ns);
    EXPECT_EQ(log.delta_ticks(3), 5 * ns);
}

TEST(LogStore, CapacityIsWholeChunksAndAtLeastTwo) {
    EXPECT_EQ(LogStore(1, 0).capacity(), 2 * LogStore::chunk_records);
    // One record more than three chunks needs a fourth: the capacity rounds up to whole chunks.
    EXPECT_EQ(LogStore(1, 3 * LogStore::chunk_records + 1).capacity(), 4 * LogStore::chunk_records);
    // The default asks for five million records, rounded up in the same way.
    EXPECT_EQ(LogStore(1).capacity() / LogStore::chunk_records,
              (5'000'000 + LogStore::chunk_records - 1) / LogStore::chunk_records);
}

TEST(ViewColumns, TextsOfALogRow) {
    MonitorViews views(ns);
    views.show(frame(0x10, {0xAB}, 1 * ns));
    // 1,520,001 ns after the first frame. Six decimals show 0.001520; the last nanosecond is below
    // what the text holds.
    LinFrameRecord timeout = frame(0x10, {0x01, 0x02}, 1 * ns + 1'520'001);
    timeout.state = FrameState::timeout;
    views.show(timeout);
    const struct {
        const char* column;
        std::string text;
    } cells[] = {
        {"No.", "1"},        {"Time", "   0.001520"}, {"Delta", "0.001520"},
        {"Port", "COM 1"},   {"State", "Timeout"},    {"Checksum model", "classic"},
        {"ID", "0x10"},      {"Header", "00 55 50 "}, {"Data", "01 02 "},
        {"Checksum", "fc "},
    };
    // Columns are looked up by title, so a new order of columns leaves these checks valid, and a
    // missing title stops the test before a cell is read with -1.
    for (const auto& cell : cells) {
        const int c = view_column_index(cell.column);
        ASSERT_GE(c, 0) << cell.column;
        EXPECT_EQ(views.log_cell_text(1, c), cell.text) << cell.column;
    }
    // The identifier stands beside the header bytes.
    EXPECT_EQ(view_column_index("ID") + 1, view_column_index("Header"));
    // A column index out of range gives an empty text.
    EXPECT_EQ(views.log_cell_text(1, 99), "");
    EXPECT_EQ(view_column_index("nothing"), -1);
}

TEST(ViewColumns, RowsAsTabSeparatedTextWithTheHeaderLine) {
    const std::vector<std::vector<std::string>> rows = {{"0", "   0.000000", "", "00 55 50 "},
                                                        {"1", "   0.010000", "0.010000", "x"}};
    // Padding blanks at both ends of a cell are removed, while an empty cell keeps its tab so that
    // later cells stay in their column. A row shorter than the header is not filled up.
    const std::string text = rows_as_tsv(rows);
    EXPECT_EQ(text, "No.\tTime\tDelta\tPort\tState\tChecksum model\tID\tHeader\tData\tChecksum\n"
                    "0\t0.000000\t\t00 55 50\n"
                    "1\t0.010000\t0.010000\tx\n");
}

LinFrameRecord at(std::int64_t stamp, FrameState state = FrameState::ok) {
    // The 124 bits are 14 for break and delimiter, 20 for sync and identifier, and 90 for eight
    // data bytes and the checksum at ten bits each.
    LinFrameRecord r = frame(0x10, {1, 2, 3, 4, 5, 6, 7, 8}, stamp); // 124 bits with 13/1
    r.state = state;
    return r;
}

// Figures of the last whole second; a second without any record reads as zero.
TEST(BusFigures, RatesOfTheLastWholeSecond) {
    // At 1000 ticks per second the stamps below read as milliseconds.
    BusFigures figures(1000);
    figures.set_line(19200, 13, 1);
    EXPECT_EQ(figures.rates(5000).frames_per_s, 0.0);
    for (int i = 0; i < 100; ++i)
        figures.add(at(1000 + i * 10, i < 4 ? FrameState::checksum : FrameState::ok));
    // Still inside the first second: nothing whole to show yet.
    EXPECT_EQ(figures.rates(1500).frames_per_s, 0.0);
    // 2100 lies in the second that starts at 2000, so the last whole one is 1000 to 1999 with all
    // 100 frames. The four checksum errors count as frames as well as errors.
    const BusRates first = figures.rates(2100);
    EXPECT_EQ(first.frames_per_s, 100.0);
    EXPECT_EQ(first.errors_per_s, 4.0);
    // 100 frames of 124 bits are 12,400 of the 19,200 bits the line can carry, about 64.6 %.
    EXPECT_NEAR(first.load_pct, 100.0 * 124 * 100 / 19200, 1e-9);

    figures.add(at(2050)); // the next second begins: the first is the last whole one
    EXPECT_EQ(figures.rates(2500).frames_per_s, 100.0);
    // By 3500 the second from 2000 to 2999 is whole and holds the one frame stamped 2050.
    EXPECT_EQ(figures.rates(3500).frames_per_s, 1.0);
    EXPECT_EQ(figures.rates(4000).frames_per_s, 0.0); // a quiet second

    figures.add(at(7000)); // after a gap the second before was empty
    // The last whole second runs from 6000 to 6999, within the gap, so the counts of an older
    // second must not carry over.
    EXPECT_EQ(figures.rates(7200).frames_per_s, 0.0);
    EXPECT_EQ(figures.total_frames(), 102u);
    EXPECT_EQ(figures.total_errors(), 4u);
}

TEST(BusFigures, LoadFollowsTheLine) {
    BusFigures figures(1000);
    figures.set_line(9600, 13, 1);
    for (int i = 0; i < 10; ++i)
        figures.add(at(i * 100));
    // Ten frames make 1240 bits, about 12.9 % of 9600.
    EXPECT_NEAR(figures.rates(1500).load_pct, 100.0 * 1240 / 9600, 1e-9);
}

TEST(StatusText, FiguresAndCounts) {
    // The load is rounded to one decimal, so 61.94 reads 61.9.
    EXPECT_EQ(rates_text({1000, 2, 61.94}), "1000 frames/s, 2 errors/s, bus load 61.9 %");
    EXPECT_EQ(store_text(12345, 4096, 7), "12345 held, 4096 dropped, 7 lost");
    // No new rows give an empty text and not "0 new".
    EXPECT_EQ(new_rows_text(0), "");
    EXPECT_EQ(new_rows_text(12), "12 new");
}

TEST(QueueDrain, TakesEverythingWaitingInBoundedBatchesAndShowsEachToTheTap) {
    RecordQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.push(frame(static_cast<std::uint8_t>(i % 3), {1}, i));
    MonitorViews views(ns);
    std::vector<TraceEntry> buffer;
    std::vector<std::size_t> batches;
    // The batch sizes noted so far must add up to the size of the log. If the views took a batch
    // before the tap saw it, the log would be ahead.
    const BatchTap tap = [&](std::span<const TraceEntry> batch) {
        // The tap sees a batch before the views take it.
        EXPECT_EQ(views.log().size(), std::accumulate(batches.begin(), batches.end(), 0u));
        batches.push_back(batch.size());
    };
    // The limits are entries per batch and batches per call: ten entries at four each give 4, 4
    // and 2, far below the 64 batches allowed.
    EXPECT_EQ(drain_queue(queue, views, buffer, tap, {4, 64}), 10u);
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(batches, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(views.log().size(), 10u);
    EXPECT_EQ(views.table_size(), 3u);
}

TEST(QueueDrain, BusEventsReachTheTapAndTheLog) {
    RecordQueue queue;
    queue.push(frame(1, {1}, 0));
    TraceEntry sleep;
    sleep.kind = TraceEntry::Kind::bus_sleep;
    sleep.record.time_stamp = 4 * ns;
    queue.push(sleep);
    MonitorViews views(ns);
    std::vector<TraceEntry> buffer;
    std::vector<TraceEntry::Kind> tapped;
    const BatchTap tap = [&](std::span<const TraceEntry> batch) {
        for (const TraceEntry& e : batch)
            tapped.push_back(e.kind);
    };
    // The returned count covers bus events as well as frames.
    EXPECT_EQ(drain_queue(queue, views, buffer, tap), 2u);
    EXPECT_EQ(tapped, (std::vector{TraceEntry::Kind::record, TraceEntry::Kind::bus_sleep}));
    ASSERT_EQ(views.log().size(), 2u);
    EXPECT_TRUE(views.log().is_bus_sleep(1));
}

TEST(QueueDrain, StopsAfterTheBatchLimitAndLeavesTheRestForTheNextTick) {
    RecordQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.push(frame(1, {1}, i));
    MonitorViews views(ns);
    std::vector<TraceEntry> buffer;
    // The tap may be left empty. Two batches of three take six entries, and four stay queued.
    EXPECT_EQ(drain_queue(queue, views, buffer, {}, {3, 2}), 6u);
    EXPECT_EQ(queue.size(), 4u);
    // The next call picks up where the last one stopped, with a batch of three and one of one.
    EXPECT_EQ(drain_queue(queue, views, buffer, {}, {3, 2}), 4u);
    EXPECT_EQ(views.log().size(), 10u);
    EXPECT_EQ(drain_queue(queue, views, buffer, {}, {3, 2}), 0u);
}

} // namespace
} // namespace tarvek

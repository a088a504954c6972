#include <gtest/gtest.h>

#include <vector>

#include "lin/lin_rules.h"
#include "monitor/log_store.h"
#include "monitor/monitor_views.h"
#include "monitor/queue_drain.h"
#include "monitor/row_texts.h"

namespace tarvek {
namespace {

constexpr std::int64_t ns = 1'000'000'000; // the steady clock's ticks per second

LinFrameRecord frame(std::uint8_t id, std::vector<std::uint8_t> data, std::int64_t stamp) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = 0x55;
    r.header[2] = protected_id(id);
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    r.data[data.size()] = classic_checksum(data);
    r.checksum_model = checksum_model::classic;
    r.time_stamp = stamp;
    return r;
}

TEST(RowTexts, FormatsOfTheViews) {
    EXPECT_EQ(time_text(0.0), "   0.000");
    EXPECT_EQ(time_text(12.3456), "  12.346");
    EXPECT_EQ(time_text(123456.5), "123456.500");
    EXPECT_EQ(hex_bytes_text(std::vector<std::uint8_t>{0x00, 0xAB, 0x5}), "00 ab 05 ");

    LinFrameRecord r = frame(0x01, {0x11, 0xFF}, 0);
    r.state = frame_state::timeout;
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
    for (const auto& c : cells)
        EXPECT_EQ(cell_text(r, c.column, 7, 1.5), c.text) << c.column;

    LinFrameRecord unknown_length;
    EXPECT_EQ(data_text(unknown_length), "");
    EXPECT_EQ(checksum_text(unknown_length), "");
}

// A float count of seconds since boot loses the milliseconds after hours of uptime; the log
// subtracts ticks, so 30 days up still shows them.
TEST(LogStore, TimeBaseIsTheFirstRecordsOwnStampKeptInTicks) {
    const std::int64_t uptime = 30LL * 24 * 3600 * ns + 123;
    LogStore log(ns);
    log.append(frame(1, {1}, uptime));
    log.append(frame(1, {2}, uptime + ns / 1000)); // 1 ms later
    log.append(frame(1, {3}, uptime + 3600 * ns + 7 * ns / 1000));
    EXPECT_EQ(log.cell_text(0, column::time), "   0.000");
    EXPECT_EQ(log.cell_text(1, column::time), "   0.001");
    EXPECT_EQ(log.cell_text(2, column::time), "3600.007");
    EXPECT_EQ(log.cell_text(2, column::number), "2");

    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(log.time_base());
    log.append(frame(1, {4}, uptime + 7200 * ns));
    EXPECT_EQ(log.cell_text(0, column::time), "   0.000");
}

TEST(LogStore, RecordsKeepTheirPlaceAcrossChunks) {
    LogStore log(1000);
    const std::size_t n = LogStore::chunk_records * 2 + 5;
    for (std::size_t i = 0; i < n; ++i)
        log.append(frame(static_cast<std::uint8_t>(i % 64), {static_cast<std::uint8_t>(i)},
                         static_cast<std::int64_t>(i)));
    ASSERT_EQ(log.size(), n);
    for (std::size_t i :
         {std::size_t{0}, LogStore::chunk_records - 1, LogStore::chunk_records, n - 1}) {
        EXPECT_EQ(log.record(i).data[0], static_cast<std::uint8_t>(i)) << i;
        EXPECT_EQ(log.record(i).time_stamp, static_cast<std::int64_t>(i)) << i;
    }
    EXPECT_LE(log.memory_bytes(), n * sizeof(LinFrameRecord) * 3 / 2);
}

TEST(MonitorViews, ThreeFramesOfOneIdentifierGiveThreeLogRowsAndOneTableRow) {
    MonitorViews views(ns);
    views.show(frame(0x10, {1, 2}, 5 * ns));
    views.show(frame(0x10, {3, 4}, 6 * ns));
    const BatchResult third = views.show(frame(0x10, {5, 6}, 7 * ns));
    EXPECT_EQ(views.log().size(), 3u);
    ASSERT_EQ(views.table_size(), 1u);
    EXPECT_EQ(third.table_inserted, 0u);
    EXPECT_EQ(third.changed_first, 0u);
    EXPECT_EQ(third.changed_last, 0u);
    // The table row shows the newest frame; its number is the table row.
    EXPECT_EQ(views.table_cell_text(0, column::number), "0");
    EXPECT_EQ(views.table_cell_text(0, column::time), "   2.000");
    EXPECT_EQ(views.table_cell_text(0, column::data), "05 06 ");
    EXPECT_EQ(views.log().cell_text(1, column::data), "03 04 ");
}

TEST(MonitorViews, NewIdentifierRowShowsHeaderAndChecksumAtOnce) {
    MonitorViews views(ns);
    views.show(frame(0x3C, {1}, 0));
    EXPECT_EQ(views.table_cell_text(0, column::header), "00 55 3c ");
    EXPECT_EQ(views.table_cell_text(0, column::checksum), "fe ");
}

TEST(MonitorViews, PlanAnnouncesExactlyWhatCommitAdds) {
    MonitorViews views(ns);
    views.show(frame(0x01, {1}, 0));
    views.show(frame(0x02, {1}, 1));
    const std::vector<LinFrameRecord> batch = {frame(0x02, {2}, 2), frame(0x05, {1}, 3),
                                               frame(0x05, {2}, 4), frame(0x06, {1}, 5),
                                               frame(0x01, {2}, 6)};
    const BatchPlan plan = views.plan(batch);
    EXPECT_EQ(plan.log_first, 2u);
    EXPECT_EQ(plan.log_count, 5u);
    EXPECT_EQ(plan.table_first, 2u);
    EXPECT_EQ(plan.table_count, 2u);
    const BatchResult result = views.commit(batch);
    EXPECT_EQ(result.log_added, plan.log_count);
    EXPECT_EQ(result.table_inserted, plan.table_count);
    // Rows 0 and 1 existed and got newer frames; row 2 (id 5) was new in this batch.
    EXPECT_EQ(result.changed_first, 0u);
    EXPECT_EQ(result.changed_last, 1u);
    EXPECT_EQ(views.table_cell_text(2, column::data), "02 ");
}

TEST(MonitorViews, FilterHoldsBackOtherIdentifiersAndClearForgetsEverything) {
    MonitorViews views(ns);
    IdFilter filter;
    filter.ids.set(0x3C);
    views.set_filter(filter);
    const std::vector<LinFrameRecord> batch = {frame(0x10, {1}, 10), frame(0x3C, {1}, 20),
                                               frame(0x11, {1}, 30)};
    EXPECT_EQ(views.plan(batch).log_count, 1u);
    const BatchResult result = views.commit(batch);
    EXPECT_EQ(result.hidden, 2u);
    EXPECT_EQ(views.hidden_count(), 2u);
    ASSERT_EQ(views.log().size(), 1u);
    EXPECT_EQ(views.log().cell_text(0, column::time), "   0.000"); // first shown record
    EXPECT_TRUE(views.first_wall_time_us());

    views.clear();
    EXPECT_EQ(views.log().size(), 0u);
    EXPECT_EQ(views.table_size(), 0u);
    EXPECT_EQ(views.hidden_count(), 0u);
    EXPECT_FALSE(views.log().time_base());
    views.show(frame(0x3C, {1}, 99));
    EXPECT_EQ(views.table_cell_text(0, column::number), "0");
    EXPECT_EQ(views.log().cell_text(0, column::time), "   0.000");
}

struct RecordingObserver : DrainObserver {
    void before_batch(const BatchPlan& plan) override { plans.push_back(plan); }
    void after_batch(const BatchResult& result) override { results.push_back(result); }
    std::vector<BatchPlan> plans;
    std::vector<BatchResult> results;
};

TEST(QueueDrain, TakesEverythingWaitingInBoundedBatches) {
    RecordQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.push(frame(static_cast<std::uint8_t>(i % 3), {1}, i));
    MonitorViews views(ns);
    std::vector<LinFrameRecord> buffer;
    RecordingObserver observer;
    EXPECT_EQ(drain_queue(queue, views, buffer, &observer, {4, 64}), 10u);
    EXPECT_EQ(queue.size(), 0u);
    ASSERT_EQ(observer.plans.size(), 3u);
    EXPECT_EQ(observer.plans[1].log_first, 4u);
    EXPECT_EQ(observer.plans[2].log_count, 2u);
    EXPECT_EQ(views.log().size(), 10u);
    EXPECT_EQ(views.table_size(), 3u);
}

TEST(QueueDrain, StopsAfterTheBatchLimitAndLeavesTheRestForTheNextTick) {
    RecordQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.push(frame(1, {1}, i));
    MonitorViews views(ns);
    std::vector<LinFrameRecord> buffer;
    EXPECT_EQ(drain_queue(queue, views, buffer, nullptr, {3, 2}), 6u);
    EXPECT_EQ(queue.size(), 4u);
    EXPECT_EQ(drain_queue(queue, views, buffer, nullptr, {3, 2}), 4u);
    EXPECT_EQ(views.log().size(), 10u);
    EXPECT_EQ(drain_queue(queue, views, buffer, nullptr, {3, 2}), 0u);
}

} // namespace
} // namespace tarvek

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "lin/record_queue.h"
#include "monitor/port_merge.h"

namespace tarvek {
namespace {

void push(RecordQueue& queue, std::uint8_t port, std::vector<std::int64_t> stamps) {
    for (const std::int64_t stamp : stamps) {
        TraceEntry entry;
        entry.record.port = port;
        entry.record.time_stamp = stamp;
        queue.push(entry);
    }
}

// (port, stamp) of each entry, as handed out.
std::vector<std::pair<int, std::int64_t>> order(const std::vector<TraceEntry>& entries) {
    std::vector<std::pair<int, std::int64_t>> out;
    for (const TraceEntry& e : entries)
        out.emplace_back(e.record.port, e.record.time_stamp);
    return out;
}

using Order = std::vector<std::pair<int, std::int64_t>>;

TEST(PortMerge, HandsOutInTimeOrderWhatNoOtherPortCanStillPrecede) {
    RecordQueue one, two;
    PortMerge merge({&one, &two}, 100);
    push(one, 1, {10, 30, 50});
    push(two, 2, {20, 40});
    std::vector<TraceEntry> out;
    EXPECT_EQ(merge.pop_ready(out, 50, 100), 4u);
    // 50 waits: port 2 has shown nothing past 40 and the window has not passed.
    EXPECT_EQ(order(out), (Order{{1, 10}, {2, 20}, {1, 30}, {2, 40}}));
    EXPECT_EQ(merge.held(), 1u);
    out.clear();
    push(two, 2, {60});
    EXPECT_EQ(merge.pop_ready(out, 60, 100), 1u);
    EXPECT_EQ(order(out), (Order{{1, 50}}));
}

TEST(PortMerge, AQuietPortHoldsTheOthersBackForTheWindowOnly) {
    RecordQueue one, two;
    PortMerge merge({&one, &two}, 100);
    push(one, 1, {10, 20});
    std::vector<TraceEntry> out;
    EXPECT_EQ(merge.pop_ready(out, 20, 100), 0u);
    EXPECT_EQ(merge.pop_ready(out, 115, 100), 1u); // 10 is past the window, 20 not yet
    EXPECT_EQ(merge.pop_ready(out, 120, 100), 1u);
    EXPECT_EQ(order(out), (Order{{1, 10}, {1, 20}}));
}

TEST(PortMerge, OnePortGoesOutAtOnceInItsQueuesOrder) {
    RecordQueue one;
    PortMerge merge({&one}, 1'000'000);
    // Nothing can come before a port's own next entry: its queue's order stands as it is.
    push(one, 3, {10, 40, 30});
    std::vector<TraceEntry> out;
    EXPECT_EQ(merge.pop_ready(out, 0, 100), 3u);
    EXPECT_EQ(order(out), (Order{{3, 10}, {3, 40}, {3, 30}}));
}

TEST(PortMerge, EqualStampsGoInPortOrderAndALateEntryIsNotLost) {
    RecordQueue one, two;
    PortMerge merge({&one, &two}, 100);
    push(two, 2, {10});
    push(one, 1, {10});
    std::vector<TraceEntry> out;
    merge.pop_ready(out, 500, 100);
    EXPECT_EQ(order(out), (Order{{1, 10}, {2, 10}}));
    // Later than the window allows: out of order, but out.
    push(one, 1, {5});
    merge.pop_ready(out, 500, 100);
    EXPECT_EQ(order(out).back(), (std::pair<int, std::int64_t>{1, 5}));
}

TEST(PortMerge, PopAllHandsOutEverythingInOrderWithinMax) {
    RecordQueue one, two;
    PortMerge merge({&one, &two}, 1'000'000);
    push(one, 1, {10, 30});
    push(two, 2, {20, 40, 50});
    std::vector<TraceEntry> out;
    EXPECT_EQ(merge.pop_ready(out, 0, 100), 3u); // 10, 20, 30: the other port went past each
    EXPECT_EQ(merge.pop_all(out, 1), 1u);
    EXPECT_EQ(merge.pop_all(out, 100), 1u);
    EXPECT_EQ(merge.pop_all(out, 100), 0u);
    EXPECT_EQ(order(out), (Order{{1, 10}, {2, 20}, {1, 30}, {2, 40}, {2, 50}}));
}

TEST(PortMerge, HoldsNoMoreThanItsLimit) {
    RecordQueue one, two;
    PortMerge merge({&one, &two}, 1'000'000, 2);
    push(one, 1, {10, 20, 30});
    std::vector<TraceEntry> out;
    merge.pop_ready(out, 0, 100);
    EXPECT_LE(merge.held(), 2u);
    EXPECT_EQ(order(out), (Order{{1, 10}}));
    EXPECT_EQ(one.size(), 1u); // the rest waits in its queue, not in the merge
    EXPECT_EQ(merge.pop_all(out, 100), 2u);
    EXPECT_EQ(order(out), (Order{{1, 10}, {1, 20}, {1, 30}}));
}

} // namespace
} // namespace tarvek

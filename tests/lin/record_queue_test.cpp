#include <gtest/gtest.h>

#include <thread>

#include "lin/record_queue.h"

namespace tarvek {
namespace {

TEST(RecordQueue, FirstInFirstOutAndEmptyPop) {
    RecordQueue queue;
    TraceEntry out;
    EXPECT_FALSE(queue.pop(out));
    for (int i = 0; i < 5; ++i) {
        LinFrameRecord r;
        r.sequence = static_cast<std::uint8_t>(i);
        queue.push(r);
    }
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.record.sequence, 0);
    std::vector<TraceEntry> batch;
    EXPECT_EQ(queue.pop_batch(batch, 3), 3u);
    EXPECT_EQ(batch[0].record.sequence, 1);
    EXPECT_EQ(batch[2].record.sequence, 3);
    EXPECT_EQ(queue.pop_batch(batch, 10), 1u);
    EXPECT_EQ(batch.back().record.sequence, 4);
    EXPECT_FALSE(queue.pop(out));
}

TEST(RecordQueue, EveryTakerGetsTheBusEventsInOrder) {
    const auto fill = [](RecordQueue& queue) {
        for (int i = 0; i < 4; ++i) {
            TraceEntry e;
            e.record.sequence = static_cast<std::uint8_t>(i);
            if (i % 2 == 1) e.kind = TraceEntry::Kind::bus_sleep;
            queue.push(e);
        }
    };
    RecordQueue one_by_one;
    fill(one_by_one);
    TraceEntry one;
    ASSERT_TRUE(one_by_one.pop(one));
    ASSERT_TRUE(one_by_one.pop(one));
    EXPECT_EQ(one.kind, TraceEntry::Kind::bus_sleep);
    EXPECT_EQ(one.record.sequence, 1);

    RecordQueue entries;
    fill(entries);
    std::vector<TraceEntry> all;
    EXPECT_EQ(entries.pop_batch(all, 3), 3u);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].kind, TraceEntry::Kind::bus_sleep);
    EXPECT_EQ(all[2].record.sequence, 2);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(RecordQueue, AFullQueueCountsWhatItRefusesAndKeepsWhatItHeld) {
    RecordQueue queue(3);
    for (int i = 0; i < 5; ++i) {
        LinFrameRecord r;
        r.sequence = static_cast<std::uint8_t>(i);
        EXPECT_EQ(queue.push(r), i < 3) << i;
    }
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.lost(), 2u);
    std::vector<TraceEntry> batch;
    EXPECT_EQ(queue.pop_batch(batch, 10), 3u);
    EXPECT_EQ(batch.back().record.sequence, 2);
    // Room again: the next record is taken, and the count of lost ones stays until reset.
    EXPECT_TRUE(queue.push(LinFrameRecord{}));
    EXPECT_EQ(queue.lost(), 2u);
    queue.reset_lost();
    EXPECT_EQ(queue.lost(), 0u);
}

TEST(RecordQueue, ProducerAndConsumerOnTwoThreadsLoseNothing) {
    RecordQueue queue;
    constexpr int count = 20000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            LinFrameRecord r;
            r.time_stamp = i;
            queue.push(r);
        }
    });
    std::vector<TraceEntry> got;
    while (got.size() < count)
        queue.pop_batch(got, 64);
    producer.join();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(got[i].record.time_stamp, i);
}

} // namespace
} // namespace tarvek

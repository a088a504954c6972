#include <gtest/gtest.h>

#include "capture/capture_feed.h"

namespace tarvek {
namespace {

TEST(CaptureFeed, BatchesOnTheViewsClockFromTheFirstRecord) {
    std::string text = "No.,Time,Port,State,Checksum model,Header,Data,Checksum\n";
    for (int i = 0; i < 5; ++i)
        text += std::to_string(i) + "," + std::to_string(3600 + i) +
                ".000250,COM 2,,---,00 55 50,01,02\n";
    auto reader = make_capture_reader(CaptureInput::from_text(text), CaptureFormat::csv);
    const std::int64_t ns = 1'000'000'000;
    CaptureFeed feed(std::move(reader), ns, 7 * ns);
    std::vector<TraceEntry> out;
    EXPECT_EQ(feed.read(out, 3), 3u);
    EXPECT_FALSE(feed.done());
    EXPECT_GT(feed.progress(), 0.3);
    EXPECT_LT(feed.progress(), 1.0);
    EXPECT_EQ(feed.read(out, 3), 2u);
    EXPECT_EQ(feed.read(out, 3), 0u);
    EXPECT_TRUE(feed.done());
    EXPECT_EQ(feed.progress(), 1.0);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].record.time_stamp, 7 * ns);
    EXPECT_EQ(out[4].record.time_stamp, 11 * ns);
    EXPECT_EQ(out[4].record.port, 2);
    EXPECT_EQ(feed.records(), 5u);
    EXPECT_EQ(feed.reader().error(), "");
}

} // namespace
} // namespace tarvek

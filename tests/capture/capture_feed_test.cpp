#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "capture/capture_feed.h"
#include "capture/pcapng_writer.h"
#include "capture_fixtures.h"
#include "scratch_dir.h"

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

// The wall-clock time of a capture's first record: where the format holds a date, the date
// plus that record's own time (not the time of the capture's origin); none without one.
TEST(CaptureFeed, StartsOnTheWallClockWhereTheCaptureHasADate) {
    const std::int64_t start_us = 1'798'995'292'123'456;
    test::ScratchDir dir;
    const auto path = dir.path / "start.pcapng";
    PcapngWriter writer(std::fopen(path.c_str(), "wb"), start_us);
    writer.write(test::lin_frame(0x10, {1}), 0.5); // half a second after the section's start
    ASSERT_TRUE(writer.finish());
    const std::string pcapng = test::read_file(path);
    const std::string asc = "date Wed Dec 30 09:00:00.000 pm 2026\n"
                            "base hex  timestamps absolute\n"
                            "Begin Triggerblock Wed Dec 30 09:00:00.000 pm 2026\n"
                            "   0.010000 L1 10 Rx 2 01 02 checksum = ac\n"
                            "End TriggerBlock\n";
    const std::string csv = "No.,Time,Port,State,Checksum model,Header,Data,Checksum\n"
                            "0,3600.000250,COM 1,,---,00 55 50,01,02\n";
    const struct {
        const char* what;
        std::string text;
        CaptureFormat format;
        bool dated;
        std::int64_t first_after_origin_us;
    } cases[] = {
        // A pcapng's origin is 1970: its packet times are wall-clock times.
        {"pcapng", pcapng, CaptureFormat::pcapng, true, start_us + 500'000},
        {"asc", asc, CaptureFormat::asc, true, 10'000},
        {"csv", csv, CaptureFormat::csv, false, 0},
    };
    for (const auto& c : cases) {
        CaptureFeed feed(make_capture_reader(CaptureInput::from_text(c.text), c.format), 1'000'000,
                         0);
        EXPECT_FALSE(feed.start_unix_us()) << c.what << ": nothing read yet";
        std::vector<TraceEntry> out;
        ASSERT_EQ(feed.read(out, 10), 1u) << c.what << ": " << feed.reader().error();
        if (!c.dated) {
            EXPECT_FALSE(feed.start_unix_us()) << c.what;
            continue;
        }
        ASSERT_TRUE(feed.start_unix_us()) << c.what;
        EXPECT_EQ(*feed.start_unix_us(), *feed.reader().origin_unix_us() + c.first_after_origin_us)
            << c.what;
    }
}

} // namespace
} // namespace tarvek

#include <gtest/gtest.h>

#include <cmath>

#include "capture/replay_plan.h"
#include "capture_fixtures.h"
#include "serial/scripted_device.h"

namespace tarvek {
namespace {

using test::lin_frame;

CaptureRecord at(LinFrameRecord r, std::int64_t us, CaptureEvent e = CaptureEvent::none) {
    return {r, us, e};
}

TEST(ReplaySend, HeadersForSlavesWholeFramesForTheMaster) {
    ReplayOptions master;
    master.master_frames.set(0x10);
    ReplayOptions all = master;
    all.with_responses = true;
    LinFrameRecord none = lin_frame(0x21, {}, true, FrameState::no_answer);
    LinFrameRecord broken = lin_frame(0x22, {}, true, FrameState::sync_break);
    const struct {
        const char* name;
        CaptureRecord capture;
        const ReplayOptions& options;
        int count; // 0: nothing sent
        ChecksumModel model;
    } cases[] = {
        {"slave frame", at(lin_frame(0x20, {1, 2, 3}), 0), master, 1, ChecksumModel::classic},
        {"master frame", at(lin_frame(0x10, {1, 2, 3, 4}), 0), master, 5, ChecksumModel::enhanced},
        {"master request, classic", at(lin_frame(0x3C, {0, 1, 2, 3, 4, 5, 6, 7}, false), 0), master,
         9, ChecksumModel::classic},
        {"slave frame with responses", at(lin_frame(0x20, {1, 2, 3}, false), 0), all, 4,
         ChecksumModel::classic},
        {"no answer stays a header", at(none, 0), all, 1, ChecksumModel::classic},
        {"broken header", at(broken, 0), all, 0, ChecksumModel::classic},
        {"wake-up", at(wakeup_record(), 0, CaptureEvent::wakeup), master, -1,
         ChecksumModel::classic},
        {"bus sleep", at(bus_sleep_record(), 0, CaptureEvent::bus_sleep), all, 0,
         ChecksumModel::classic},
    };
    for (const auto& c : cases) {
        const auto send = replay_send(c.capture, 0, c.options);
        if (c.count == 0) {
            EXPECT_FALSE(send) << c.name;
            continue;
        }
        ASSERT_TRUE(send) << c.name;
        EXPECT_EQ(send->count, c.count) << c.name;
        EXPECT_EQ(send->model, c.model) << c.name;
        if (c.count > 1) {
            EXPECT_EQ(send->buffer[1], c.capture.record.data[0]) << c.name;
        }
        if (c.count >= 1) {
            EXPECT_EQ(send->buffer[0], c.capture.record.protected_id() & 0x3F) << c.name;
        }
    }
    // An interface's go-to-sleep event holds no bytes: it is sent as the command it stands
    // for, classic, never as a header of identifier 0.
    const auto command =
        replay_send(at(bus_sleep_record(), 0, CaptureEvent::go_to_sleep), 0, master);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->count, 9);
    EXPECT_EQ(command->model, ChecksumModel::classic);
    EXPECT_EQ(command->buffer,
              (std::array<std::uint8_t, 9>{0x3C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Each replayed send names the answer length it waits for, whatever a send before it named.
TEST(ReplaySend, TheReceiveSideWaitsForTheCapturedAnswerTheFilesOrEightBytes) {
    ScriptedDevice* device = nullptr;
    ManualClock clock{1'000'000};
    TransceiverEnvironment env;
    env.clock = &clock;
    env.opener = [&device](const DeviceRequest& request, const MessageSink&) {
        auto owned = std::make_unique<ScriptedDevice>(ScriptedDevice::Cts::never, request.line);
        device = owned.get();
        return owned;
    };
    PortSettings settings;
    settings.open_flag = 0;
    CTransceiver_Lin transceiver(settings, env);
    ASSERT_NE(device, nullptr);
    ReplayOptions options;
    // A description file gives 0x31 and 0x33 four bytes: what the capture saw comes first.
    ReplayOptions with_file;
    with_file.lengths[0x31] = with_file.lengths[0x33] = 4;
    const CaptureRecord unanswered = at(lin_frame(0x33, {}, true, FrameState::no_answer), 0);
    const struct {
        const char* name;
        CaptureRecord capture;
        const ReplayOptions& options;
        std::uint8_t expected;
    } cases[] = {
        {"eight-byte answer", at(lin_frame(0x30, {1, 2, 3, 4, 5, 6, 7, 8}), 0), options, 8},
        {"two-byte answer", at(lin_frame(0x31, {1, 2}), 0), options, 2},
        {"no answer", at(lin_frame(0x32, {}, true, FrameState::no_answer), 0), options, 8},
        {"two-byte answer, with a file", at(lin_frame(0x31, {1, 2}), 0), with_file, 2},
        {"no answer, the file's length", unanswered, with_file, 4},
        {"no answer, not in the file", at(lin_frame(0x32, {}, true, FrameState::no_answer), 0),
         with_file, 8},
    };
    for (const auto& c : cases) {
        // A test frame of two bytes went out before.
        transceiver.send_frame({0x10, {}, ChecksumModel::classic, 2});
        const auto send = replay_send(c.capture, 0, c.options);
        ASSERT_TRUE(send) << c.name;
        EXPECT_TRUE(send_replayed(transceiver, *send)) << c.name;
        EXPECT_EQ(transceiver.expected_length(), c.expected) << c.name;
    }
    const std::size_t before = device->events().size();
    const auto wakeup = replay_send(at(wakeup_record(), 0, CaptureEvent::wakeup), 0, options);
    ASSERT_TRUE(wakeup);
    EXPECT_TRUE(send_replayed(transceiver, *wakeup));
    const auto events = device->events();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().bytes, (std::vector<std::uint8_t>{0x80}));
}

TEST(ReplaySend, TimesScaleWithSpeedAndOnlyFilters) {
    ReplayOptions fast;
    fast.speed = 2;
    fast.only.reset();
    fast.only.set(0x20);
    const auto send = replay_send(at(lin_frame(0x20, {1}), 1'030'000), 1'000'000, fast);
    ASSERT_TRUE(send);
    EXPECT_EQ(send->due_us, 15'000);
    EXPECT_EQ(send->expected_length, 1);
    EXPECT_FALSE(replay_send(at(lin_frame(0x21, {1}), 1'030'000), 1'000'000, fast));
    // Header and one byte with its checksum: 54 bits, 3.09 ms at 19200 bit/s with the gaps.
    EXPECT_EQ(bus_time_us(*send, 19200), 3093);
}

// A gap of 1e8 s played at a hundredth of the speed is due after 1e10 s: as nanoseconds
// that no longer fits 64 bits, so the wait is held at the longest a clock can count.
TEST(ReplaySend, AHugeGapPlayedSlowlyWaitsAsLongAsAClockCounts) {
    ReplayOptions slow;
    slow.speed = 0.01;
    for (const std::int64_t gap_us : {std::int64_t{100'000'000'000'000},
                                      CaptureReader::time_limit_us * 2, -std::int64_t{1} << 60}) {
        const auto send = replay_send(at(lin_frame(0x20, {1}), gap_us), 0, slow);
        ASSERT_TRUE(send);
        EXPECT_EQ(send->due_us, gap_us > 0 ? replay_due_limit_us : -replay_due_limit_us);
        // As nanoseconds, as the steady clock counts, it leaves room for the clock's own count.
        const double nanoseconds = static_cast<double>(send->due_us) * 1e3;
        EXPECT_EQ(nanoseconds > 0, gap_us > 0);
        EXPECT_LT(std::fabs(nanoseconds), static_cast<double>(INT64_MAX) / 4);
    }
}

// Frames 1 ms apart in the capture at 19200 bit/s: each waits until the one before has
// left the bus, measured from when it really went.
TEST(ReplayQueue, NeverSendsBeforeTheBusIsFree) {
    const std::string text = "0.000 L1 20 Rx 3 01 02 03 checksum = 00\n"
                             "0.001 L1 21 Rx 2 01 02 checksum = 00\n"
                             "0.050 L1 22 Rx 1 01 checksum = 00\n";
    auto reader = make_capture_reader(CaptureInput::from_text(text), CaptureFormat::asc);
    ReplayQueue queue(*reader, ReplayOptions{}, 19200);
    ASSERT_TRUE(queue.peek());
    EXPECT_EQ(queue.due_us(), 0);
    queue.sent(500); // half a millisecond late
    ASSERT_TRUE(queue.peek());
    EXPECT_EQ(queue.peek()->buffer[0], 0x21);
    EXPECT_EQ(queue.due_us(),
              500 + bus_time_us(ReplaySend{0, {}, 1, ChecksumModel::classic, 3}, 19200));
    queue.sent(queue.due_us());
    ASSERT_TRUE(queue.peek());
    EXPECT_EQ(queue.due_us(), 50'000); // the capture's own time, the bus long free
    queue.sent(50'000);
    EXPECT_FALSE(queue.peek());
    EXPECT_EQ(queue.sent_count(), 3u);
}

// A capture of two buses replays one: the port asked for, else the first record's, with its
// times counted from that port's first record.
TEST(ReplayQueue, SendsOneBusOfACaptureOfSeveral) {
    const std::string text = "0.000 L2 20 Rx 1 01 checksum = 00\n"
                             "0.010 L1 21 Rx 1 02 checksum = 00\n"
                             "0.020 L2 22 Rx 1 03 checksum = 00\n"
                             "0.030 L1 23 Rx 1 04 checksum = 00\n";
    const struct {
        std::optional<std::uint8_t> port;
        std::vector<int> ids;
        std::vector<std::int64_t> due;
    } cases[] = {
        {std::nullopt, {0x20, 0x22}, {0, 20'000}},
        {1, {0x21, 0x23}, {0, 20'000}},
        {3, {}, {}},
    };
    for (const auto& c : cases) {
        auto reader = make_capture_reader(CaptureInput::from_text(text), CaptureFormat::asc);
        ReplayOptions options;
        options.port = c.port;
        ReplayQueue queue(*reader, options, 19200);
        std::vector<int> ids;
        std::vector<std::int64_t> due;
        while (const ReplaySend* send = queue.peek()) {
            ids.push_back(send->buffer[0]);
            due.push_back(queue.due_us());
            queue.sent(queue.due_us());
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(due, c.due);
        EXPECT_EQ(queue.other_port_records(), 4u - c.ids.size());
    }
}

} // namespace
} // namespace tarvek

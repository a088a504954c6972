#include <gtest/gtest.h>

#include "capture/asc_format.h"
#include "capture/asc_writer.h"
#include "capture_fixtures.h"

namespace tarvek {
namespace {

using test::lin_frame;
using test::read_text;

TEST(AscWriter, OneLinePerRecordByState) {
    LinFrameRecord no_answer = lin_frame(0x21, {}, false, FrameState::no_answer);
    LinFrameRecord bad = lin_frame(0x10, {1, 2}, true, FrameState::checksum);
    bad.data[2] = 0x00;
    LinFrameRecord short_answer = lin_frame(0x30, {7}, true, FrameState::timeout);
    short_answer.data[1] = 0x00;
    LinFrameRecord broken = lin_frame(0x30, {}, true, FrameState::sync_break);
    broken.port = 2;
    const struct {
        LinFrameRecord record;
        const char* line;
    } cases[] = {
        {lin_frame(0x10, {1, 2}), "   1.250000 L1 10 Rx 2 01 02 checksum = ac header time = 34, "
                                  "full time = 64"},
        {bad, "   1.250000 L1 10 CSErr Rx 2 01 02 checksum = 00 header time = 34, full time = 64"},
        {no_answer, "   1.250000 L1 21 TransmErr header time = 34, full time = 34"},
        {short_answer, "   1.250000 L1 RcvError: Timeout id = 30, dlc = 1, data = 07, checksum = "
                       "00"},
        {broken, "   1.250000 L2 SyncError 0 0 0 0"},
        {wakeup_record(), "   1.250000 L1 WakeupFrame Rx 80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asc_line(c.record, 1.25), c.line);
    // A measured frame gives its own full time; the header time stays nominal.
    FrameTiming slow;
    slow.measured = true;
    slow.frame_bits = 91.6f;
    slow.limit_bits = 89.6f;
    EXPECT_EQ(asc_line(lin_frame(0x10, {1, 2}), 1.25, slow),
              "   1.250000 L1 10 Rx 2 01 02 checksum = ac header time = 34, full time = 92");
}

TEST(AscReader, ReadsLinLinesAndSkipsTheRestWithANote) {
    const std::string text = "date Wed Dec 30 09:00:00.000 pm 2026\r\n"
                             "base hex  timestamps absolute\r\n"
                             "internal events logged\r\n"
                             "// version 13.0.0\r\n"
                             "Begin Triggerblock Wed Dec 30 09:00:00.000 pm 2026\r\n"
                             "   0.000000 Start of measurement\r\n"
                             "   0.000000 L1 SleepModeEvent starting up in wake mode\r\n"
                             "   0.001000 1  123             Rx   d 2 01 02\r\n" // a CAN frame
                             "   0.010000 L1 10 Rx 2 01 02 checksum = ac header time = 40, full "
                             "time = 70 SOF = 0.009 BR = 19200 break = 950000 50000 EOF = 0.01\r\n"
                             "   0.020000 L2 10 CSErr Rx 1 05 checksum = 00 header time = 34, "
                             "full time = 54\r\n"
                             "   0.025000 L2 CSErr 10 Rx 1 05 checksum = 00\r\n"
                             "   0.030000 L1 2a TransmErr header time = 34, full time = 34\r\n"
                             "   0.031000 L1 TransmErr 21\r\n"
                             "   0.035000 L1 LINBaudrateEvent 19200\r\n"
                             "   0.036000 L1 LINBaudrateEvent 9600\r\n"
                             "   0.040000 L1 RcvError: Wrong End Byte id = 30, dlc = 1, data = 07, "
                             "checksum = 01\r\n"
                             "   0.045000 L1 RcvError: State: 2 Offending Byte: 0x33\r\n"
                             "   0.047000 L1 SyncError 104 104 104 104\r\n"
                             "   0.050000 L1 WakeupFrame Rx 80\r\n"
                             "   0.055000 L1 SleepModeEvent leaving sleep mode\r\n"
                             "   0.060000 L1 SleepModeEvent entering sleep mode\r\n"
                             "   0.065000 L1 SleepModeEvent entering sleep mode (go-to-sleep "
                             "command)\r\n"
                             "   0.070000 L1 3c Tx 8 00 ff ff ff ff ff ff ff checksum = 00\r\n"
                             "End TriggerBlock\r\n";
    auto reader = make_capture_reader(CaptureInput::from_text(text), CaptureFormat::asc);
    const auto all = test::read_all(*reader);
    EXPECT_EQ(all.error, "");
    // The CAN frame, two baud rate events, another writer's receive error and the two
    // awake sleep-mode events.
    EXPECT_EQ(all.skipped, 6u);
    EXPECT_EQ(reader->notes(),
              (std::vector<std::string>{
                  "SleepModeEvent starting up in wake mode lines skipped (first on line 7): the "
                  "bus was awake at the start; no record stands for it",
                  "LINBaudrateEvent lines skipped (first on line 14): no trace record stands for "
                  "them",
                  "RcvError lines skipped (first on line 17): another writer's receive error, "
                  "without an identifier",
                  "SleepModeEvent leaving sleep mode lines skipped (first on line 20): the bus "
                  "woke; no record stands for it"}));
    ASSERT_EQ(all.records.size(), 11u);
    EXPECT_EQ(reader->origin_unix_us(), asc_date_from_text("Wed Dec 30 21:00:00.000 2026"));
    const LinFrameRecord& frame = all.records[0].record;
    EXPECT_EQ(all.records[0].time_us, 10'000);
    EXPECT_EQ(frame.protected_id(), 0x50);
    EXPECT_EQ(frame.checksum(), 0xAC);
    EXPECT_EQ(frame.checksum_model, ChecksumModel::enhanced); // found from the checksum
    EXPECT_EQ(frame.state, FrameState::ok);
    for (int i : {1, 2}) {
        EXPECT_EQ(all.records[i].record.port, 2);
        EXPECT_EQ(all.records[i].record.state, FrameState::checksum);
        EXPECT_EQ(all.records[i].record.protected_id(), 0x50);
    }
    EXPECT_EQ(all.records[3].record.state, FrameState::no_answer);
    EXPECT_EQ(all.records[3].record.protected_id(), protected_id(0x2A));
    EXPECT_EQ(all.records[4].record.protected_id(), protected_id(0x21));
    EXPECT_EQ(all.records[5].record.state, FrameState::wrong_end_byte);
    EXPECT_EQ(all.records[5].record.checksum(), 0x01);
    EXPECT_EQ(all.records[6].record.state, FrameState::sync_break);
    EXPECT_EQ(all.records[7].event, CaptureEvent::wakeup);
    EXPECT_EQ(all.records[8].event, CaptureEvent::bus_sleep);
    EXPECT_EQ(all.records[8].time_us, 60'000); // entering sleep, not leaving it
    EXPECT_EQ(all.records[9].event, CaptureEvent::go_to_sleep);
    EXPECT_EQ(all.records[10].record.checksum_model, ChecksumModel::classic);
}

TEST(AscReader, DecimalBaseAndRelativeTimes) {
    const auto all = read_text("base dec  timestamps relative\n"
                               " 0.5 L1 16 Rx 2 1 2 checksum = 172\n"
                               " 0.25 L1 16 Rx 2 1 2 checksum = 172\n",
                               CaptureFormat::asc);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 2u);
    EXPECT_EQ(all.records[0].record.protected_id(), 0x50);
    EXPECT_EQ(all.records[1].time_us, 750'000);
    EXPECT_EQ(all.records[1].record.checksum(), 172);
}

TEST(AscReader, BadLinesNameTheirLine) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"0.2 L1 40 Rx 0", "line 2: bad LIN identifier"},
        {"0.2 L1 10 Rx 9 1 2 3 4 5 6 7 8 9", "line 2: bad data length"},
        {"0.2 L1 10 Rx 3 01 02", "line 2: bad data byte 2"},
        {"0.2 L1 10 Rx 1 01 checksum = 1ff", "line 2: bad checksum"},
        {"0.2 L1 TransmErr", "line 2: bad identifier of TransmErr"},
        {"0.2 L1 RcvError: Timeout id = 10, dlc = 2, data = 01", "line 2: bad data in RcvError"},
        // Cut lines and frame lines without their checksum are no frames with a bad one.
        {"0.2 L1 10 Rx 2 01 02 checksum =", "line 2: bad checksum"},
        {"0.2 L1 10 Rx 2 01 02 chec", "line 2: a frame line without its checksum"},
        {"0.2 L1 10 Rx 2 01 02", "line 2: a frame line without its checksum"},
        {"0.2 L1 10 CSErr Rx 1 01", "line 2: a frame line without its checksum"},
        {"hello world", "line 2: not an ASC log line"},
    };
    for (const auto& c : cases) {
        const auto all = read_text(std::string("0.1 L1 10 Rx 0 checksum = ff\n") + c.line + "\n",
                                   CaptureFormat::asc);
        EXPECT_EQ(all.records.size(), 1u) << c.line;
        EXPECT_EQ(all.error.rfind(c.error, 0), 0u) << c.line << ": " << all.error;
    }
}

// A log that opened its trigger block and stops without closing it was cut: every record
// before the end is kept and the fault names the last line.
TEST(AscReader, ALogEndingInsideItsTriggerBlockIsCut) {
    const std::string head = "date Wed Dec 30 09:00:00.000 pm 2026\n"
                             "base hex  timestamps absolute\n"
                             "Begin Triggerblock Wed Dec 30 09:00:00.000 pm 2026\n"
                             "   0.010000 L1 10 Rx 2 01 02 checksum = ac\n";
    const auto cut = read_text(head, CaptureFormat::asc);
    EXPECT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(cut.error, "line 4: no \"End TriggerBlock\": the log ends inside its trigger block");
    const auto whole = read_text(head + "End TriggerBlock\n", CaptureFormat::asc);
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.records.size(), 1u);
}

TEST(AscDate, WrittenAndReadBack) {
    const std::int64_t t = 1'798'621'200'123'000; // 2026-12-30 09:00:00.123 UTC
    EXPECT_EQ(asc_date_text(t), "Wed Dec 30 09:00:00.123 am 2026");
    EXPECT_EQ(asc_date_from_text(asc_date_text(t)), t);
    EXPECT_EQ(asc_date_text(0), "Thu Jan 01 12:00:00.000 am 1970");
    EXPECT_EQ(asc_date_from_text("Thu Jan 01 12:30:00.000 pm 1970"), 45'000'000'000);
    EXPECT_EQ(asc_date_from_text("Thu Jan 01 13:30:00 1970"), 48'600'000'000);
    for (const char* bad : {"", "Wed Foo 30 09:00:00.000 am 2026", "Wed Dec 30 9:00 am 2026",
                            "Wed Dec 30 13:00:00.000 pm 2026", "Wed Dec 30 09:00:00.000 xm 2026"})
        EXPECT_FALSE(asc_date_from_text(bad)) << bad;
}

} // namespace
} // namespace tarvek

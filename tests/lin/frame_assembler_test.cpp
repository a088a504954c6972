#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lin/frame_assembler.h"
#include "lin/lin_rules.h"
#include "serial/device.h"

namespace tarvek {
namespace {

constexpr std::uint8_t B = line_error::brk;
constexpr std::uint8_t F = line_error::framing;

struct In {
    std::int64_t time; // microseconds
    std::uint8_t byte;
    std::uint8_t error = 0;
};

// Feeds a byte stream at 1 MHz with a 10 ms time-out and keeps the records; with
// `timed`, the assembler knows the clock rate (19200 bit/s), so it times frames and lets the
// bus fall asleep.
struct Harness {
    explicit Harness(bool timed = false) : Harness(config(timed)) {}
    explicit Harness(const FrameAssembler::Config& c)
        : assembler(c, [this](const TraceEntry& e) {
              entries.push_back(e);
              if (e.is_record()) records.push_back(e.record);
          }) {}

    static FrameAssembler::Config config(bool timed) {
        FrameAssembler::Config c;
        c.port = 3;
        c.timeout_ticks = 10'000;
        c.ticks_per_second = timed ? 1'000'000 : 0;
        return c;
    }

    // The sender's word on the answer to its header of `id`.
    Harness& announce(std::uint8_t id, std::uint8_t length, std::int64_t since = 0) {
        assembler.announce(protected_id(id), length, since);
        return *this;
    }

    std::vector<TraceEntry> entries;
    std::vector<LinFrameRecord> records;
    FrameAssembler assembler;

    Harness& feed(const std::vector<In>& stream) {
        for (const In& in : stream)
            assembler.input(in.byte, false, in.error, in.time);
        return *this;
    }
    Harness& idle(std::int64_t time) {
        assembler.input(0, true, line_error::idle, time);
        return *this;
    }
    Harness& close(std::int64_t time) {
        assembler.input(0, true, line_error::closed, time);
        return *this;
    }
};

// A frame as it arrives: break, sync, protected identifier, data, checksum, 520 us apart.
std::vector<In> frame(std::int64_t start, std::uint8_t id, std::vector<std::uint8_t> data,
                      bool enhanced, std::uint8_t error_on_break = B) {
    const std::uint8_t pid = protected_id(id);
    std::vector<In> out = {{start, 0x00, error_on_break}, {start + 520, 0x55}, {start + 1040, pid}};
    std::int64_t t = start + 1040;
    for (std::uint8_t b : data)
        out.push_back({t += 520, b});
    out.push_back({t + 520, enhanced ? enhanced_checksum(pid, data) : classic_checksum(data)});
    return out;
}

std::vector<std::uint8_t> data_of(const LinFrameRecord& r) {
    return {r.data, r.data + r.data_length};
}

TEST(FrameAssembler, CompleteFramesOfBothModels) {
    Harness h; // told no length: the next break ends the shorter frames
    h.feed(frame(0, 0x10, {1, 2}, true));
    h.feed(frame(20'000, 0x20, {1, 2, 3, 4}, false));
    h.feed(frame(40'000, 0x31, {8, 7, 6, 5, 4, 3, 2, 1}, true));
    ASSERT_EQ(h.records.size(), 3u);
    const auto& a = h.records[0];
    EXPECT_EQ(a.state, FrameState::ok);
    EXPECT_EQ(a.checksum_model, ChecksumModel::enhanced);
    EXPECT_EQ(a.port, 3);
    EXPECT_EQ(a.header[0], 0x00);
    EXPECT_EQ(a.header[1], 0x55);
    EXPECT_EQ(a.header[2], 0x50);
    EXPECT_EQ(data_of(a), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(a.checksum(), 0xAC);
    EXPECT_EQ(a.time_stamp, 2600); // stamped at its last byte
    EXPECT_EQ(h.records[1].checksum_model, ChecksumModel::classic);
    EXPECT_EQ(h.records[1].data_length, 4);
    EXPECT_EQ(h.records[2].data_length, 8);
    EXPECT_EQ(h.records[2].state, FrameState::ok);
    EXPECT_EQ(h.records[0].sequence, 1);
    EXPECT_EQ(h.records[2].sequence, 3);
}

TEST(FrameAssembler, AnnouncedLengthHoldsForTheAnswerToThatHeaderOnly) {
    struct Case {
        const char* what;
        std::uint8_t id;
        std::uint8_t announced;
        std::vector<std::uint8_t> answer;
    };
    const std::vector<Case> cases = {
        {"a length", 0x31, 3, {9, 8, 7}}, // 0x31 would code 8 bytes
        {"0: the identifier's coding", 0x20, 0, {1, 2, 3, 4}},
        {"0 for a header sent alone", 0x0F, 0, {5, 6}},
        {"above 8 counts as 8", 0x05, 12, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        Harness h;
        h.announce(c.id, c.announced);
        const auto answer = frame(0, c.id, c.answer, false);
        h.feed(answer);
        // Finished at its checksum, not at the next break.
        ASSERT_EQ(h.records.size(), 1u) << c.what;
        EXPECT_EQ(data_of(h.records[0]), c.answer) << c.what;
        EXPECT_EQ(h.records[0].state, FrameState::ok) << c.what;
        // Every later frame is read by the passive rule: eight bytes, shorter ones at the break.
        h.feed(frame(10'000, 0x10, eight, true));
        h.feed(frame(20'000, c.id, eight, false));
        h.feed(frame(30'000, c.id, {1, 2}, true)).close(40'000);
        ASSERT_EQ(h.records.size(), 4u) << c.what;
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(h.records[i].state, FrameState::ok) << c.what << " " << i;
        EXPECT_EQ(data_of(h.records[1]), eight) << c.what;
        EXPECT_EQ(data_of(h.records[2]), eight) << c.what;
        EXPECT_EQ(h.records[3].data_length, 2) << c.what;
    }
}

TEST(FrameAssembler, AnnouncementWaitsForItsOwnHeader) {
    Harness h(true);
    const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    h.announce(0x15, 3, 10'000);
    // The same identifier from before the send, then the bus's own master on another one.
    h.feed(frame(0, 0x15, eight, false));
    h.feed(frame(10'000, 0x10, eight, true));
    h.feed(frame(20'000, 0x15, {1, 2, 3}, false));
    ASSERT_EQ(h.records.size(), 3u);
    EXPECT_EQ(data_of(h.records[0]), eight);
    EXPECT_EQ(data_of(h.records[1]), eight);
    EXPECT_EQ(data_of(h.records[2]), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(h.records[2].time_stamp, 20'000 + 1040 + 4 * 520); // at its checksum

    // A header that never came: after a second the announcement is dropped.
    h.announce(0x15, 3, 100'000);
    h.feed(frame(1'200'000, 0x15, eight, false));
    ASSERT_EQ(h.records.size(), 4u);
    EXPECT_EQ(data_of(h.records[3]), eight);
}

TEST(FrameAssembler, ChecksumErrorWhenAllBytesArrived) {
    Harness h;
    h.announce(0x10, 2);
    auto stream = frame(0, 0x10, {1, 2}, true);
    stream.back().byte ^= 0x01;
    h.feed(stream);
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::checksum);
    EXPECT_EQ(h.records[0].checksum_model, ChecksumModel::unknown);
    EXPECT_EQ(state_text(h.records[0].state), "Checksum");
}

TEST(FrameAssembler, TimeoutMidFrame) {
    Harness h; // expects 8 data bytes
    auto stream = frame(0, 0x10, {1, 2, 3, 4}, false);
    stream.back().byte ^= 0xFF; // so the bytes do not close a valid frame
    h.feed(stream).idle(stream.back().time + 5'000);
    EXPECT_TRUE(h.records.empty()); // the time-out has not passed yet
    h.idle(stream.back().time + 10'000);
    EXPECT_TRUE(h.records.empty()); // a gap of exactly the time-out is not past it
    h.idle(stream.back().time + 10'001);
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::timeout);
    EXPECT_EQ(h.records[0].data_length, 4); // five bytes arrived, the last taken as checksum
    EXPECT_EQ(h.records[0].time_stamp, stream.back().time);
}

TEST(FrameAssembler, ShortFrameWithValidChecksumIsOkWhenTheNextBreakComes) {
    Harness h; // expects 8, gets 2 + checksum: a monitor that was not told the length
    h.feed(frame(0, 0x10, {1, 2}, true)).feed(frame(10'000, 0x10, {1, 2}, true));
    h.close(30'000);
    ASSERT_EQ(h.records.size(), 2u);
    for (const auto& r : h.records) {
        EXPECT_EQ(r.state, FrameState::ok);
        EXPECT_EQ(r.data_length, 2);
        EXPECT_EQ(r.checksum_model, ChecksumModel::enhanced);
    }
    // The shortest: one data byte and its checksum, ended by the next break.
    Harness one;
    one.feed(frame(0, 0x07, {0x5A}, false)).feed({{10'000, 0x00, B}});
    ASSERT_EQ(one.records.size(), 1u);
    EXPECT_EQ(one.records[0].state, FrameState::ok);
    EXPECT_EQ(data_of(one.records[0]), (std::vector<std::uint8_t>{0x5A}));
    EXPECT_EQ(one.records[0].checksum_model, ChecksumModel::classic);
}

TEST(FrameAssembler, HeaderOnlyIsNoAnswer) {
    Harness h;
    h.feed({{0, 0x00, B}, {520, 0x55}, {1040, 0x50}});
    h.feed({{10'000, 0x00, B}, {10'520, 0x55}, {11'040, 0x50}});
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::no_answer);
    EXPECT_EQ(h.records[0].data_length, 0);
    h.idle(30'000);
    ASSERT_EQ(h.records.size(), 2u);
    EXPECT_EQ(h.records[1].state, FrameState::no_answer);
}

TEST(FrameAssembler, IncompleteHeaderIsSyncBreak) {
    Harness h;
    h.feed({{0, 0x00, B}, {520, 0x55}}).idle(20'000);
    h.feed({{30'000, 0x00, B}, {30'520, 0x54}}); // wrong sync byte ends the header at once
    ASSERT_EQ(h.records.size(), 2u);
    EXPECT_EQ(h.records[0].state, FrameState::sync_break);
    EXPECT_EQ(h.records[1].state, FrameState::sync_break);
    EXPECT_EQ(h.records[1].header[1], 0x54);
}

TEST(FrameAssembler, FramingErrorOnZeroCountsAsBreak) {
    Harness h;
    h.announce(0x10, 2);
    h.feed(frame(0, 0x10, {1, 2}, true, F));
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::ok);
}

TEST(FrameAssembler, SoftwareBreakInTheDataField) {
    Harness h; // expects 8 data bytes; the line does not flag breaks
    auto first = frame(0, 0x10, {1, 2}, true, 0);
    auto second = frame(10'000, 0x20, {5, 6, 7, 8}, false, 0);
    h.feed(first).feed(second).close(20'000);
    ASSERT_EQ(h.records.size(), 2u);
    EXPECT_EQ(h.records[0].state, FrameState::sw_break);
    EXPECT_EQ(state_text(h.records[0].state), "swBreak");
    EXPECT_EQ(data_of(h.records[0]), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(h.records[0].checksum(), 0xAC);
    // Stamped at its own checksum, not at the sync byte of the frame that ended it.
    EXPECT_EQ(h.records[0].time_stamp, first.back().time);
    EXPECT_EQ(h.records[1].header[2], protected_id(0x20));
    EXPECT_EQ(data_of(h.records[1]), (std::vector<std::uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(h.records[1].state, FrameState::ok);
    EXPECT_EQ(h.records[1].time_stamp, second.back().time);
}

TEST(FrameAssembler, SoftwareBreakNeedsADataByteAndItsChecksumBeforeIt) {
    // One data byte and its checksum are enough to close the frame before 00 55.
    Harness one;
    one.feed(frame(0, 0x07, {0x5A}, false, 0)).feed(frame(5'000, 0x10, {1, 2}, true, 0));
    ASSERT_GE(one.records.size(), 1u);
    EXPECT_EQ(one.records[0].state, FrameState::sw_break);
    EXPECT_EQ(data_of(one.records[0]), (std::vector<std::uint8_t>{0x5A}));

    // A lone FF before 00 55 would be the checksum of no data at all: that is no frame, so
    // the three bytes stay data (the end of the input cuts the frame after them).
    Harness none;
    none.feed({{0, 0x00, B}, {520, 0x55}, {1040, 0x50}, {1560, 0xFF}, {2080, 0x00}, {2600, 0x55}});
    none.close(3000);
    ASSERT_EQ(none.records.size(), 1u);
    EXPECT_EQ(none.records[0].state, FrameState::timeout);
    EXPECT_EQ(data_of(none.records[0]), (std::vector<std::uint8_t>{0xFF, 0x00, 0x55}));
}

TEST(FrameAssembler, ZeroThen55InsideDataIsDataWhenNoFrameCloses) {
    Harness h;
    h.announce(0x10, 4);
    h.feed(frame(0, 0x10, {0x11, 0x00, 0x55, 0x22}, false));
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::ok);
    EXPECT_EQ(data_of(h.records[0]), (std::vector<std::uint8_t>{0x11, 0x00, 0x55, 0x22}));
}

TEST(FrameAssembler, BytesOutsideAFrameAreKept) {
    Harness h;
    h.feed({{0, 0x3F}, {520, 0x41}}).idle(20'000); // noise on the line
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::sync_break);
    EXPECT_EQ(h.records[0].header[0], 0x3F);
    EXPECT_EQ(h.records[0].header[1], 0x41);
    EXPECT_EQ(h.records[0].time_stamp, 520);
}

bool same_bytes(const LinFrameRecord& a, const LinFrameRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FrameAssembler, WakeupIsARecordOfItsOwnAndLeavesTheFrameBeforeAsItWas) {
    struct Case {
        const char* what;
        std::vector<In> before; // what the bus carried before the wake-up
    };
    const std::vector<Case> cases = {
        {"a frame not told its length", frame(0, 0x10, {1, 2}, true)},
        {"a header nobody answered", {{0, 0x00, B}, {520, 0x55}, {1040, 0x50}}},
        {"a frame complete at its length", frame(0, 0x3D, {1, 2, 3, 4, 5, 6, 7, 8}, false)},
        {"noise", {{0, 0x3F}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        // The same traffic without the wake-up, for the records it makes.
        Harness plain;
        plain.feed(c.before).close(9'000);

        Harness h;
        h.feed(c.before).feed({{8'000, 0x80}}).feed(frame(20'000, 0x05, {0x80, 0x7F}, true));
        h.close(40'000);
        ASSERT_EQ(h.records.size(), plain.records.size() + 2) << c.what;
        for (std::size_t i = 0; i < plain.records.size(); ++i)
            EXPECT_TRUE(same_bytes(h.records[i], plain.records[i])) << c.what << " record " << i;
        const LinFrameRecord& w = h.records[plain.records.size()];
        EXPECT_TRUE(w.is_wakeup()) << c.what;
        EXPECT_EQ(data_of(w), (std::vector<std::uint8_t>{0x80})) << c.what;
        EXPECT_EQ(w.header[0] | w.header[1] | w.header[2], 0) << c.what;
        EXPECT_EQ(w.time_stamp, 8'000) << c.what;
        EXPECT_EQ(w.port, 3) << c.what;
        // A frame whose first data byte is 80 keeps it.
        const LinFrameRecord& after = h.records.back();
        EXPECT_FALSE(after.is_wakeup()) << c.what;
        EXPECT_EQ(data_of(after), (std::vector<std::uint8_t>{0x80, 0x7F})) << c.what;
    }
    // A frame's checksum that happens to be 80 is its checksum, not a wake-up.
    Harness h;
    h.feed(frame(0, 0x01, {0x7E, 0x01}, false)).close(9'000); // classic sum 7f: checksum 80
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].checksum(), 0x80);
    EXPECT_EQ(h.records[0].state, FrameState::ok);
}

TEST(FrameAssembler, FourQuietSecondsPutTheBusToSleepOnceAndTheNextRecordWakesIt) {
    Harness h(true);
    h.feed(frame(0, 0x10, {1, 2}, true));
    h.idle(4'002'600); // exactly four seconds after the last byte: not yet
    EXPECT_EQ(h.entries.size(), 1u);
    h.idle(4'002'601);
    h.idle(9'000'000); // still asleep: no second event
    h.feed(frame(9'000'000, 0x10, {1, 2}, true)).feed(frame(9'010'000, 0x10, {1, 2}, true));
    h.close(9'020'000);
    ASSERT_EQ(h.entries.size(), 4u);
    // The open frame is finished before the bus counts as asleep.
    EXPECT_TRUE(h.entries[0].is_record());
    EXPECT_FALSE(h.entries[0].wakes_bus);
    EXPECT_EQ(h.entries[1].kind, TraceEntry::Kind::bus_sleep);
    EXPECT_EQ(h.entries[1].record.time_stamp, 2600 + 4'000'000);
    EXPECT_EQ(h.entries[1].record.port, 3);
    EXPECT_TRUE(h.entries[2].wakes_bus);
    EXPECT_FALSE(h.entries[3].wakes_bus);
    // Sleep entries are no records: the sequence runs on without them.
    EXPECT_EQ(h.entries[2].record.sequence, 2);

    // A wake-up signal is the waking itself and carries no flag; neither does what follows.
    Harness w(true);
    w.idle(0).idle(5'000'000).feed({{5'000'000, 0x80}}).feed(frame(5'010'000, 0x10, {1, 2}, true));
    w.close(5'020'000);
    ASSERT_EQ(w.entries.size(), 3u);
    EXPECT_EQ(w.entries[0].kind, TraceEntry::Kind::bus_sleep);
    EXPECT_TRUE(w.entries[1].record.is_wakeup());
    EXPECT_FALSE(w.entries[1].wakes_bus);
    EXPECT_FALSE(w.entries[2].wakes_bus);

    // Without a clock rate the bus never sleeps.
    Harness untimed;
    untimed.feed({{0, 0x3F}}).idle(10'000'000);
    ASSERT_EQ(untimed.entries.size(), 1u);
    EXPECT_TRUE(untimed.entries[0].is_record());
}

TEST(FrameAssembler, FramesAreTimedFromTheStampsOfTheirBytes) {
    // At 19200 bit/s a bit lasts 52.08 us: the helper's bytes 520 us apart are on time.
    Harness h(true);
    h.feed(frame(0, 0x10, {1, 2}, true));
    // The same frame with its answer 1 ms late and one byte 2 ms late.
    auto late = frame(20'000, 0x10, {1, 2}, true);
    for (std::size_t i = 3; i < late.size(); ++i)
        late[i].time += 1000 + (i >= 4 ? 2000 : 0);
    h.feed(late);
    h.feed({{40'000, 0x00, B}, {40'520, 0x55}, {41'040, 0x50}}).close(60'000);
    ASSERT_EQ(h.entries.size(), 3u);
    const FrameTiming& on_time = h.entries[0].timing;
    ASSERT_TRUE(on_time.measured);
    EXPECT_NEAR(on_time.frame_bits, 64.0, 0.2); // nominal: 34 + 10 x 3
    EXPECT_FLOAT_EQ(on_time.limit_bits, 89.6f);
    EXPECT_FLOAT_EQ(on_time.response_bits, 0.0f);
    EXPECT_FALSE(on_time.too_long());
    const FrameTiming& slow = h.entries[1].timing;
    EXPECT_NEAR(slow.response_bits, 1000 / 52.083, 0.1);
    EXPECT_NEAR(slow.interbyte_bits, 2000 / 52.083, 0.1);
    EXPECT_NEAR(slow.frame_bits, 64.0 + 3000 / 52.083, 0.2);
    EXPECT_TRUE(slow.too_long());
    EXPECT_FALSE(h.entries[2].timing.measured); // no answer: nothing to time
}

TEST(FrameAssembler, EndOfStreamCutsTheOpenFrameToWhatCame) {
    struct Case {
        std::vector<In> stream;
        FrameState state;
        std::uint8_t header_count;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Case> cases = {
        {{{0, 0x00, B}}, FrameState::sync_break, 1, {}},
        {{{0, 0x00, B}, {520, 0x55}}, FrameState::sync_break, 2, {}},
        {{{0, 0x00, B}, {520, 0x55}, {1040, 0x50}}, FrameState::no_answer, 3, {}},
        // No data byte is taken for a checksum that never came.
        {{{0, 0x00, B}, {520, 0x55}, {1040, 0x50}, {1560, 0x01}}, FrameState::timeout, 3, {0x01}},
        {{{0, 0x00, B}, {520, 0x55}, {1040, 0x50}, {1560, 0x01}, {2080, 0x02}},
         FrameState::timeout,
         3,
         {0x01, 0x02}},
    };
    for (const bool timed : {false, true}) {
        for (const Case& c : cases) {
            Harness h(timed);
            h.feed(c.stream).close(c.stream.back().time + 100);
            ASSERT_EQ(h.entries.size(), 1u);
            const TraceEntry& e = h.entries[0];
            EXPECT_TRUE(e.cut);
            EXPECT_EQ(e.record.state, c.state);
            EXPECT_EQ(e.header_count, c.header_count);
            EXPECT_EQ(data_of(e.record), c.data);
            EXPECT_EQ(e.record.checksum_model, ChecksumModel::unknown);
            EXPECT_EQ(e.record.time_stamp, c.stream.back().time);
        }
    }
    // A frame whose bytes close it, or one the time-out ended, was not cut.
    Harness whole;
    whole.feed(frame(0, 0x10, {1, 2}, true)).close(5'000);
    ASSERT_EQ(whole.entries.size(), 1u);
    EXPECT_FALSE(whole.entries[0].cut);
    EXPECT_EQ(whole.records[0].state, FrameState::ok);
    Harness ended;
    ended.feed({{0, 0x00, B}, {520, 0x55}, {1040, 0x50}, {1560, 0x01}}).idle(20'000).close(20'100);
    ASSERT_EQ(ended.entries.size(), 1u);
    EXPECT_FALSE(ended.entries[0].cut);
    EXPECT_EQ(ended.records[0].state, FrameState::timeout);
}

TEST(FrameAssembler, SequenceWrapsAt256) {
    Harness h;
    for (int i = 0; i < 300; ++i) {
        h.announce(0x01, 1, i * 10'000);
        h.feed(frame(i * 10'000, 0x01, {static_cast<std::uint8_t>(i)}, false));
    }
    ASSERT_EQ(h.records.size(), 300u);
    EXPECT_EQ(h.records[254].sequence, 255);
    EXPECT_EQ(h.records[255].sequence, 0);
    EXPECT_EQ(h.records[299].sequence, 44);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// Header 0x10 that nobody answers, then after 60 ms of silence a frame of 0x30, both with
// breaks the line did not flag (a pty, an adapter without framing errors).
std::vector<In> unanswered_then_frame() {
    std::vector<In> in = {{0, 0x00}, {520, 0x55}, {1040, 0x50}};
    std::int64_t t = 61'040;
    for (std::uint8_t b : {0x00, 0x55, 0xF0, 0x0C, 0xC4, 0x09, 0xFE, 0x00, 0x36})
        in.push_back({t += 520, b});
    return in;
}

TEST(FrameAssembler, AHeaderPastItsLongestTimeTakesNoMoreBytes) {
    for (const bool polled : {false, true}) {
        FrameAssembler::Config c = Harness::config(true);
        c.timeout_ticks = 0; // only the frame's own time ends it
        Harness h(c);
        for (const In& in : unanswered_then_frame()) {
            if (polled) h.idle(in.time);
            h.feed({in});
        }
        h.close(100'000);
        ASSERT_EQ(h.records.size(), 2u) << polled;
        EXPECT_EQ(h.records[0].state, FrameState::no_answer);
        EXPECT_EQ(h.records[0].header[2], 0x50);
        EXPECT_EQ(h.records[0].time_stamp, 1040);
        EXPECT_EQ(h.records[1].state, FrameState::ok);
        EXPECT_EQ(h.records[1].header[2], 0xF0);
        EXPECT_EQ(data_of(h.records[1]), (std::vector<std::uint8_t>{0x0C, 0xC4, 0x09, 0xFE, 0x00}));
        EXPECT_EQ(h.records[1].checksum(), 0x36);
    }
}

TEST(FrameAssembler, AnswerWithinTheLongestTimeStaysOneFrame) {
    // A slow answer (3 ms response space at 19200 bit/s) and 00 55 inside its data are still
    // the frame's, as long as they come before its longest time ends.
    Harness h(true);
    const std::uint8_t pid = protected_id(0x10);
    const std::vector<std::uint8_t> data = {0x00, 0x55};
    h.feed({{0, 0x00},
            {520, 0x55},
            {1040, pid},
            {4040, 0x00},
            {4560, 0x55},
            {5080, enhanced_checksum(pid, data)}});
    h.close(30'000);
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0].state, FrameState::ok);
    EXPECT_EQ(data_of(h.records[0]), data);
}

TEST(FrameAssembler, KnownLengthsReadEachFrameWithItsLength) {
    const std::uint8_t pid = protected_id(0x10);
    // A complete 2-byte answer with a checksum of neither model.
    const std::vector<In> bad = {{0, 0x00, B}, {520, 0x55},  {1040, pid},
                                 {1560, 0x01}, {2080, 0x02}, {2600, 0x77}};
    Harness passive;
    passive.feed(bad).idle(20'000);
    ASSERT_EQ(passive.records.size(), 1u);
    EXPECT_EQ(passive.records[0].state, FrameState::timeout);

    FrameLengths lengths{};
    lengths[0x10] = 2;
    Harness known;
    known.assembler.set_frame_lengths(lengths);
    known.feed(bad);
    ASSERT_EQ(known.records.size(), 1u); // finished with its last byte, no time-out needed
    EXPECT_EQ(known.records[0].state, FrameState::checksum);
    EXPECT_EQ(data_of(known.records[0]), (std::vector<std::uint8_t>{0x01, 0x02}));
    EXPECT_EQ(known.records[0].checksum(), 0x77);

    // A header with wrong parity bits names no frame of the table: the passive rule.
    Harness parity;
    parity.assembler.set_frame_lengths(lengths);
    std::vector<In> wrong = bad;
    wrong[2].byte ^= 0xC0;
    parity.feed(wrong).idle(20'000);
    ASSERT_EQ(parity.records.size(), 1u);
    EXPECT_EQ(parity.records[0].state, FrameState::timeout);

    // Emptied, the table gives the passive rule back.
    known.assembler.set_frame_lengths({});
    known.feed({{30'000, 0x00, B},
                {30'520, 0x55},
                {31'040, pid},
                {31'560, 0x01},
                {32'080, 0x02},
                {32'600, 0x77}});
    known.idle(50'000);
    ASSERT_EQ(known.records.size(), 2u);
    EXPECT_EQ(known.records[1].state, FrameState::timeout);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

TEST(FrameAssembler, PastItsLongestTimeOnlyANewHeaderEndsAFrameUntilTheReadDelay) {
    // 8 data bytes at 19200 bit/s: the frame ends at most 7.3 ms after its identifier, and
    // 5 ms more for the stamps. These bytes come 15 ms after it: read late, not yet too late.
    const std::uint8_t pid = protected_id(0x10);
    const std::vector<std::uint8_t> data = {0x01, 0x02};
    const std::uint8_t checksum = enhanced_checksum(pid, data);
    FrameAssembler::Config c = Harness::config(true);
    c.timeout_ticks = 200'000;
    const std::vector<In> header = {{0, 0x00}, {520, 0x55}, {1040, pid}};

    Harness late(c);
    late.feed(header).idle(15'000);
    late.feed({{16'040, 0x01}, {16'040, 0x02}, {16'040, checksum}}).idle(60'000);
    ASSERT_EQ(late.records.size(), 1u);
    EXPECT_EQ(late.records[0].state, FrameState::ok);
    EXPECT_EQ(data_of(late.records[0]), data);

    // A 00 55 as late is the next header.
    Harness next(c);
    next.feed(header).idle(15'000);
    next.feed({{16'040, 0x00},
               {16'560, 0x55},
               {17'080, pid},
               {17'600, 0x01},
               {18'120, 0x02},
               {18'640, checksum}});
    next.idle(80'000);
    ASSERT_EQ(next.records.size(), 2u);
    EXPECT_EQ(next.records[0].state, FrameState::no_answer);
    EXPECT_EQ(next.records[1].state, FrameState::ok);
    EXPECT_EQ(data_of(next.records[1]), data);

    // Past the read delay too, the frame is over without any byte.
    Harness quiet(c);
    quiet.feed(header).idle(40'000);
    ASSERT_EQ(quiet.records.size(), 1u);
    EXPECT_EQ(quiet.records[0].state, FrameState::no_answer);
}

} // namespace
} // namespace tarvek

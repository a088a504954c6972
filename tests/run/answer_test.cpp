/*
 * Takes the bytes of a schedule slot the way a receiver would: frames are made up byte by byte,
 * run through the frame assembler with a simulated clock, and the resulting trace entries are
 * judged as the answer to one identifier. The helpers are chained in that order, so a test states
 * only the bytes, the announced lengths and the expected verdict. Time counts as much as the
 * bytes, because a frame without a successor is closed by a timeout.
 */
#include <gtest/gtest.h>

#include "lin/frame_assembler.h"
#include "lin/lin_rules.h"
#include "run/answer.h"
#include "serial/device.h"

namespace tarvek {
namespace {

std::vector<RxByte> wire(std::uint8_t id, std::vector<std::uint8_t> data, bool enhanced,
                         bool flag_break = true) {
    // Parity bits included, as they go over the wire; the enhanced checksum counts this byte in,
    // the classic one does not.
    const std::uint8_t pid = protected_id(id);
    std::vector<RxByte> out = {
        {0x00, flag_break ? line_error::brk : line_error::none}, {0x55, 0}, {pid, 0}};
    for (auto b : data)
        out.push_back({b, 0});
    // Without data there is no checksum either: the result is a bare header, which is what a slot
    // looks like when no node answers.
    if (!data.empty())
        out.push_back({enhanced ? enhanced_checksum(pid, data) : classic_checksum(data), 0});
    return out;
}

// What the receive path makes of the bytes of a slot, each frame announced with its length
// as the run announces it; the bytes come 1 ms apart and the input ends 100 ms later.
std::vector<TraceEntry> heard(const std::vector<std::vector<RxByte>>& frames,
                              const std::vector<int>& lengths) {
    std::vector<TraceEntry> out;
    FrameAssembler::Config config;
    // At a million ticks a second this is 50 ms. The 20 ms pause between frames stays below it,
    // and the last input, 100 ms on, goes past it and closes the final frame.
    config.timeout_ticks = 50'000;
    config.ticks_per_second = 1'000'000;
    FrameAssembler assembler(config, [&](const TraceEntry& e) { out.push_back(e); });
    std::int64_t t = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // The announcement comes before the frame's bytes and carries the protected identifier,
        // the third byte. A slot without a full header, or without a length given, is not
        // announced.
        if (f < lengths.size() && frames[f].size() >= 3)
            assembler.announce(frames[f][2].byte, static_cast<std::uint8_t>(lengths[f]), t);
        for (const RxByte& b : frames[f]) {
            t += 1000;
            // Tells the assembler the new time before the byte itself arrives at the same tick.
            assembler.input(0, true, line_error::idle, t);
            assembler.input(b.byte, false, b.error, t);
        }
        t += 20'000;
        assembler.input(0, true, line_error::idle, t);
    }
    assembler.input(0, true, line_error::idle, t + 100'000);
    return out;
}

// Two steps: pick the record that belongs to the identifier, then judge it by the checksum model.
Evaluation evaluated(const std::vector<TraceEntry>& entries, int id, bool enhanced) {
    return evaluate_answer(slot_answer(entries, id), id,
                           enhanced ? ChecksumModel::enhanced : ChecksumModel::classic);
}

TEST(Answer, StatesOfAnEvaluatedSlot) {
    struct Case {
        std::vector<RxByte> bytes;
        int id;
        int enhanced;
        std::string text;
        FrameState state;
    };
    auto bad = wire(0x21, {1, 2}, true);
    // Flips one bit of the checksum, the last byte.
    bad.back().byte ^= 1;
    auto wrong_parity = wire(0x21, {1, 2}, true);
    // 0xC0 covers the two parity bits; the six identifier bits stay 0x21.
    wrong_parity[2].byte ^= 0xC0;
    const std::vector<Case> cases = {
        {wire(0x21, {1, 2}, true), 0x21, 1, "ok", FrameState::ok},
        {wire(0x21, {1, 2}, false), 0x21, 0, "ok", FrameState::ok},
        {wire(0x21, {1, 2}, false), 0x21, 1, "Checksum", FrameState::checksum},
        {bad, 0x21, 1, "Checksum", FrameState::checksum},
        {wire(0x21, {}, true), 0x21, 1, "No_Answer", FrameState::no_answer},
        {{}, 0x21, 1, "No_Answer", FrameState::no_answer},
        {wire(0x22, {1, 2}, true), 0x21, 1, "WrongFrame", FrameState::wrong_frame},
        // The identifier bits sent, but parity bits that name no frame.
        {wrong_parity, 0x21, 1, "WrongFrame", FrameState::wrong_frame},
    };
    for (const auto& c : cases) {
        // The third case shows why the model matters: a classic sum is correct by itself, yet
        // fails as an enhanced one, because that would include the protected identifier.
        const Evaluation e = evaluated(heard({c.bytes}, {2}), c.id, c.enhanced);
        EXPECT_EQ(e.state_text, c.text);
        EXPECT_EQ(e.record.state, c.state) << c.text;
    }
}

TEST(Answer, TheRecordOfTheIdentifierSentAnswersTheSlot) {
    const auto entries =
        heard({wire(0x10, {1, 2}, true), wire(0x21, {3, 4, 5, 6}, true), wire(0x3D, {}, false)},
              {2, 4, 8});
    // A header without data still makes an entry of its own.
    ASSERT_EQ(entries.size(), 3u);
    const Evaluation e = evaluated(entries, 0x21, 1);
    EXPECT_TRUE(e.ok());
    EXPECT_EQ(e.data, (std::vector<std::uint8_t>{3, 4, 5, 6}));
    // The record keeps what the wire gave it: its header and its stamp.
    EXPECT_EQ(e.record.protected_id(), protected_id(0x21));
    EXPECT_EQ(e.record.time_stamp, entries[1].record.time_stamp);
    // A slot that heard only other frames: the last one came in its place.
    EXPECT_EQ(evaluated(entries, 0x12, 1).state_text, "No_Answer"); // 0x3D went unanswered
    // With the unanswered 0x3D left out, the last record is the complete 0x21, so the verdict
    // changes from no answer to a wrong frame.
    EXPECT_EQ(evaluated({entries[0], entries[1]}, 0x12, 1).state_text, "WrongFrame");
}

TEST(Answer, FramesWithoutBreakFlagsAreReadWithTheirAnnouncedLengths) {
    // A frame whose data holds 00 55 must not be cut there: the announced length decides.
    const auto entries =
        heard({wire(0x10, {0x00, 0x55}, true, false), wire(0x21, {3, 4, 5, 6}, true, false),
               wire(0x12, {9}, false, false)},
              {2, 4, 1});
    // A cut at the inner 00 55 would change this count. The breaks carry no flag here, so the
    // bytes alone look like a new header.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(evaluated(entries, 0x10, 1).data, (std::vector<std::uint8_t>{0x00, 0x55}));
    EXPECT_TRUE(evaluated(entries, 0x10, 1).ok());
    EXPECT_TRUE(evaluated(entries, 0x21, 1).ok());
    EXPECT_TRUE(evaluated(entries, 0x12, 0).ok());
}

TEST(Answer, ShortAnswerWithAValidChecksumIsTheFrameAsItCame) {
    // Four bytes are announced, but one and its checksum arrive. The timeout ends the frame, and
    // the checksum fits what came, so the length is taken from the wire.
    const Evaluation e = evaluated(heard({wire(0x21, {3}, true, false)}, {4}), 0x21, 1);
    EXPECT_EQ(e.state_text, "ok");
    EXPECT_EQ(e.data, (std::vector<std::uint8_t>{3}));
}

TEST(Answer, WireBytesShowWhatCame) {
    const auto entries = heard({wire(0x21, {1, 2}, true), wire(0x22, {}, true)}, {2, 2});
    ASSERT_EQ(entries.size(), 2u);
    const std::uint8_t pid = protected_id(0x21);
    EXPECT_EQ(wire_bytes_of(entries[0]),
              (std::vector<std::uint8_t>{0x00, 0x55, pid, 1, 2,
                                         enhanced_checksum(pid, std::vector<std::uint8_t>{1, 2})}));
    // The unanswered header shows its three bytes, with no data and no checksum.
    EXPECT_EQ(wire_bytes_of(entries[1]),
              (std::vector<std::uint8_t>{0x00, 0x55, protected_id(0x22)}));
    TraceEntry cut;
    cut.cut = true;
    // Only the header bytes counted here are shown, so no identifier appears after the sync byte.
    cut.header_count = 2;
    cut.record.header[1] = 0x55;
    cut.record.state = FrameState::sync_break;
    cut.record.data_length = 0;
    EXPECT_EQ(wire_bytes_of(cut), (std::vector<std::uint8_t>{0x00, 0x55}));
}

} // namespace
} // namespace tarvek

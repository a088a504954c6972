#include <gtest/gtest.h>

#include <numeric>

#include "diag/transport.h"

namespace tarvek::diag {
namespace {

std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), std::uint8_t{1});
    return v;
}

TEST(Segment, ShortMessageIsOneSingleFrameFilledWithFF) {
    const std::uint8_t read_id[] = {0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02};
    EXPECT_EQ(segment(0x20, read_id),
              (std::vector<DiagFrame>{{0x20, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}}));
    const std::uint8_t tester_present[] = {0x3E, 0x00};
    EXPECT_EQ(segment(0x0A, tester_present),
              (std::vector<DiagFrame>{{0x0A, 0x02, 0x3E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}));
}

TEST(Segment, LongMessageIsFirstFrameThenNumberedConsecutiveFrames) {
    // WriteDataByIdentifier F190 with a 17-byte text: 20 bytes in all.
    std::vector<std::uint8_t> m = {0x2E, 0xF1, 0x90};
    for (char c : std::string("WVWZZZ1JZXW000001"))
        m.push_back(static_cast<std::uint8_t>(c));
    const std::vector<DiagFrame> frames = segment(0x0A, m);
    const std::vector<DiagFrame> expected = {
        {0x0A, 0x10, 0x14, 0x2E, 0xF1, 0x90, 'W', 'V'},
        {0x0A, 0x21, 'W', 'Z', 'Z', 'Z', '1', 'J'},
        {0x0A, 0x22, 'Z', 'X', 'W', '0', '0', '0'},
        {0x0A, 0x23, '0', '0', '1', 0xFF, 0xFF, 0xFF},
    };
    EXPECT_EQ(frames, expected);
}

TEST(Segment, SequenceNumbersWrapAndLengthsAreBounded) {
    const std::vector<DiagFrame> frames = segment(0x10, counting(message_max));
    ASSERT_EQ(frames.size(), 1u + (message_max - 5 + 5) / 6);
    EXPECT_EQ(frames[0][1], 0x1F);
    EXPECT_EQ(frames[0][2], 0xFF);
    EXPECT_EQ(frames[15][1], 0x2F);
    EXPECT_EQ(frames[16][1], 0x20); // after 15 comes 0
    EXPECT_EQ(frames[17][1], 0x21);
    EXPECT_TRUE(segment(0x10, counting(message_max + 1)).empty());
    EXPECT_TRUE(segment(0x10, {}).empty());
    EXPECT_EQ(segment(0x10, counting(7)).size(), 2u); // the smallest first frame
}

TEST(Reassembler, TakesBackWhatSegmentMade) {
    for (const std::size_t n : {1u, 6u, 7u, 11u, 12u, 100u, 4095u}) {
        const std::vector<std::uint8_t> m = counting(n);
        Reassembler r(0x33);
        Reassembler::Step step = Reassembler::Step::more;
        for (const DiagFrame& f : segment(0x33, m)) {
            ASSERT_EQ(step, Reassembler::Step::more) << n;
            step = r.feed(f);
        }
        EXPECT_EQ(step, Reassembler::Step::done) << n;
        EXPECT_EQ(r.message(), m) << n;
    }
}

TEST(Reassembler, ResponseWithFirstAndConsecutiveFrames) {
    // ReadDataByIdentifier F190 answered with a 17-character text.
    Reassembler r(0x0A);
    EXPECT_EQ(r.feed({0x0A, 0x10, 0x14, 0x62, 0xF1, 0x90, 'T', 'V'}), Reassembler::Step::more);
    EXPECT_TRUE(r.in_progress());
    EXPECT_EQ(r.feed({0x0A, 0x21, 'K', '0', '1', '2', '3', '4'}), Reassembler::Step::more);
    EXPECT_EQ(r.feed({0x0A, 0x22, '5', '6', '7', '8', '9', 'A'}), Reassembler::Step::more);
    EXPECT_EQ(r.feed({0x0A, 0x23, 'B', 'C', 'D', 0xFF, 0xFF, 0xFF}), Reassembler::Step::done);
    const std::string text(r.message().begin() + 3, r.message().end());
    EXPECT_EQ(text, "TVK0123456789ABCD");
    EXPECT_EQ(r.message().size(), 20u);
}

struct BadSequence {
    const char* name;
    std::uint8_t expected_nad;
    std::vector<DiagFrame> frames; // the last one fails
    TransportError error;
    const char* text;
    std::optional<std::uint8_t> other_nad = {};
};

TEST(Reassembler, EveryFaultEndsTheMessageWithItsError) {
    const std::vector<BadSequence> cases = {
        {"another node",
         0x0A,
         {{0x0B, 0x02, 0x7E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
         TransportError::wrong_nad,
         "wrong NAD: expected 0x0a, got 0x0b"},
        {"another node mid-message even after broadcast",
         nad_broadcast,
         {{0x0A, 0x10, 0x08, 1, 2, 3, 4, 5}, {0x0B, 0x21, 6, 7, 8, 0xFF, 0xFF, 0xFF}},
         TransportError::wrong_nad,
         "wrong NAD: expected 0x0a, got 0x0b"},
        {"the other NAD inside a message of the expected one",
         0x0A,
         {{0x0A, 0x10, 0x08, 1, 2, 3, 4, 5}, {0x0B, 0x21, 6, 7, 8, 0xFF, 0xFF, 0xFF}},
         TransportError::wrong_nad,
         "wrong NAD: expected 0x0a, got 0x0b",
         0x0B},
        {"the expected NAD inside a message of the other one",
         0x0A,
         {{0x0B, 0x10, 0x08, 1, 2, 3, 4, 5}, {0x0A, 0x21, 6, 7, 8, 0xFF, 0xFF, 0xFF}},
         TransportError::wrong_nad,
         "wrong NAD: expected 0x0b, got 0x0a",
         0x0B},
        {"skipped consecutive frame",
         0x0A,
         {{0x0A, 0x10, 0x0E, 1, 2, 3, 4, 5}, {0x0A, 0x22, 6, 7, 8, 9, 10, 11}},
         TransportError::wrong_sequence,
         "wrong sequence number: expected 1, got 2"},
        {"consecutive frame alone",
         0x0A,
         {{0x0A, 0x21, 1, 2, 3, 4, 5, 6}},
         TransportError::wrong_pci,
         "wrong PCI 0x21: a consecutive frame without a first frame"},
        {"single frame of length 0",
         0x0A,
         {{0x0A, 0x00, 1, 2, 3, 4, 5, 6}},
         TransportError::wrong_pci,
         "wrong PCI 0x00: a single frame holds 1 to 6 bytes"},
        {"single frame of length 7",
         0x0A,
         {{0x0A, 0x07, 1, 2, 3, 4, 5, 6}},
         TransportError::wrong_pci,
         "wrong PCI 0x07: a single frame holds 1 to 6 bytes"},
        {"first frame that would fit a single one",
         0x0A,
         {{0x0A, 0x10, 0x06, 1, 2, 3, 4, 5}},
         TransportError::wrong_pci,
         "wrong PCI 0x10: a first frame announces 7 bytes or more"},
        {"single frame inside a segmented message",
         0x0A,
         {{0x0A, 0x10, 0x08, 1, 2, 3, 4, 5}, {0x0A, 0x01, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         TransportError::wrong_pci,
         "wrong PCI 0x01: a new message before the consecutive frames ended"},
        {"unknown PCI type",
         0x0A,
         {{0x0A, 0x35, 1, 2, 3, 4, 5, 6}},
         TransportError::wrong_pci,
         "wrong PCI 0x35: not a single, first or consecutive frame"},
    };
    for (const BadSequence& c : cases) {
        Reassembler r(c.expected_nad, c.other_nad);
        Reassembler::Step step = Reassembler::Step::more;
        for (const DiagFrame& f : c.frames)
            step = r.feed(f);
        EXPECT_EQ(step, Reassembler::Step::error) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
        EXPECT_EQ(r.error_text(), c.text) << c.name;
        EXPECT_FALSE(r.in_progress()) << c.name;
    }
}

TEST(Reassembler, BroadcastTakesAnyNodeAndRestartForgetsAMessage) {
    Reassembler r(nad_broadcast);
    EXPECT_EQ(r.feed({0x21, 0x01, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Reassembler::Step::done);
    EXPECT_EQ(r.nad(), 0x21);
    EXPECT_EQ(r.feed({0x21, 0x10, 0x09, 1, 2, 3, 4, 5}), Reassembler::Step::more);
    r.restart();
    EXPECT_FALSE(r.in_progress());
    EXPECT_EQ(r.feed({0x22, 0x02, 0x7E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), Reassembler::Step::done);
    EXPECT_EQ(r.message(), (std::vector<std::uint8_t>{0x7E, 0x00}));
}

} // namespace
} // namespace tarvek::diag

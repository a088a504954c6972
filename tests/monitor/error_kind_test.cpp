/*
 * Checks how a received frame is sorted into one error kind and how that kind is shown. The first
 * test runs hand-made records through error_kind() and pins down which fault wins when a record
 * shows several. The second walks the style table and requires a distinct legend and a clearly
 * distinct colour for each kind, with none for a good frame. Both work on values alone and share
 * no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "lin/lin_rules.h"
#include "monitor/error_kind.h"

namespace tarvek {
namespace {

// Makes a frame of port 1 with two data bytes and the given state. The checksum model is known
// only for a good frame, since no model was confirmed for a broken one. `pid` goes in as given, so
// a caller can pass wrong parity bits.
LinFrameRecord record(FrameState state, std::uint8_t pid = protected_id(0x10)) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = pid;
    r.state = state;
    r.data_length = 2;
    r.checksum_model = state == FrameState::ok ? ChecksumModel::classic : ChecksumModel::unknown;
    return r;
}

TEST(ErrorKind, EachBrokenFrameHasTheKindOfItsFault) {
    // The protected form of 0x10 is 0x50; flipping the top bit gives 0xD0, which still holds
    // identifier 0x10 but with a wrong parity bit.
    const std::uint8_t bad_parity = protected_id(0x10) ^ 0x80;
    const struct {
        const char* what;
        LinFrameRecord record;
        bool event;
        bool cut;
        ErrorKind kind;
    } cases[] = {
        {"good frame", record(FrameState::ok), false, false, ErrorKind::none},
        {"no answer", record(FrameState::no_answer), false, false, ErrorKind::no_answer},
        {"timeout", record(FrameState::timeout), false, false, ErrorKind::timeout},
        {"checksum", record(FrameState::checksum), false, false, ErrorKind::checksum},
        {"sync break", record(FrameState::sync_break), false, false, ErrorKind::sync_break},
        {"wrong frame", record(FrameState::wrong_frame), false, false, ErrorKind::wrong_frame},
        {"second start", record(FrameState::second_start_byte), false, false,
         ErrorKind::second_start_byte},
        {"wrong end", record(FrameState::wrong_end_byte), false, false, ErrorKind::wrong_end_byte},
        {"sw break", record(FrameState::sw_break), false, false, ErrorKind::sw_break},
        {"unknown state", record(static_cast<FrameState>(9)), false, false, ErrorKind::none},
        // Wrong parity bits: what broke when the frame otherwise came, or nobody answered.
        {"parity, frame came", record(FrameState::ok, bad_parity), false, false, ErrorKind::parity},
        {"parity, no answer", record(FrameState::no_answer, bad_parity), false, false,
         ErrorKind::parity},
        {"parity under checksum", record(FrameState::checksum, bad_parity), false, false,
         ErrorKind::checksum},
        // An incomplete header's identifier byte is no identifier.
        {"cut header", record(FrameState::sync_break, 0x00), false, false, ErrorKind::sync_break},
        {"input ended inside", record(FrameState::timeout), false, true, ErrorKind::cut},
        // Rows that are no frame: a bus sleep's record is empty, a wake-up has no header.
        {"bus sleep", LinFrameRecord{}, true, false, ErrorKind::none},
    };
    // The order of precedence is in the rows: wrong parity outranks a good frame and a missing
    // answer but yields to a checksum fault, and `cut` outranks the time-out it comes with. 0x00
    // fails parity too, as identifier 0 is sent as 0x80, yet the broken header's own kind stands.
    for (const auto& c : cases)
        EXPECT_EQ(error_kind(c.record, c.event, c.cut), c.kind) << c.what;

    LinFrameRecord wakeup;
    wakeup.data_length = 1;
    wakeup.data[0] = wakeup_byte;
    // Makes sure the record counts as a wake-up before its kind is tested; otherwise the next line
    // would prove nothing about wake-ups.
    ASSERT_TRUE(wakeup.is_wakeup());
    EXPECT_EQ(error_kind(wakeup), ErrorKind::none);
}

TEST(ErrorKind, EachKindHasItsOwnColourAndLegendAndAGoodFrameNone) {
    EXPECT_FALSE(error_colour(ErrorKind::none));
    const auto styles = error_kind_styles();
    std::set<ErrorKind> kinds;
    std::set<std::string_view> legends;
    for (const ErrorKindStyle& style : styles) {
        EXPECT_NE(style.kind, ErrorKind::none);
        // insert() reports false in `second` for a value already present, so a kind or legend
        // listed twice fails here.
        EXPECT_TRUE(kinds.insert(style.kind).second) << style.legend;
        EXPECT_TRUE(legends.insert(style.legend).second) << style.legend;
        EXPECT_EQ(error_colour(style.kind), style.colour) << style.legend;
    }
    // Every kind from the first fault to the last is in the table.
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(ErrorKind::cut));
    // Two tints must be told apart at a glance: some channel differs by a good step.
    for (std::size_t a = 0; a < styles.size(); ++a)
        for (std::size_t b = a + 1; b < styles.size(); ++b) {
            // Each pair is compared once by its largest channel difference. Tints of (200, 80, 80)
            // and (200, 130, 120) differ by 50 at most and would fail.
            const Rgb& x = styles[a].colour;
            const Rgb& y = styles[b].colour;
            const int step = std::max(
                {std::abs(x.red - y.red), std::abs(x.green - y.green), std::abs(x.blue - y.blue)});
            EXPECT_GE(step, 60) << styles[a].legend << " / " << styles[b].legend;
        }
}

} // namespace
} // namespace tarvek

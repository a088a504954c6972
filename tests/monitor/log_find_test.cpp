/*
 * Tests searching the log by typed text. parse_find() turns the text into a query or an error
 * message, the query's matches() judges one row, and find_row() steps from match to match. The
 * fixture fills a log with seven rows of different sorts, and the tests name rows by their
 * position in it, so a row added or moved in SetUp changes the expected numbers throughout. Frame
 * and signal names can be searched only when the tables of a description file are passed along.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "monitor/log_find.h"

namespace tarvek {
namespace {

// Gives names to two of the identifiers in the log: Power is 0x22 and carries Current, Doors is
// 0x10 and carries Lock. 0x05 stays nameless.
const char* const cluster = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1; }
Signals {
  Current: 8, 0, S1, M;
  Lock: 1, 0, M, S1;
}
Frames {
  Power: 0x22, S1, 2 { Current, 0; }
  Doors: 0x10, M, 1 { Lock, 0; }
}
)";

// Leaves the checksum byte unset; the searches here look at identifier, data and state. The data
// must fit the record's fixed array.
LinFrameRecord record(int id, std::vector<std::uint8_t> data, FrameState state = FrameState::ok) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(static_cast<std::uint8_t>(id));
    r.state = state;
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    return r;
}

// Rows: 0 Doors 01, 1 Power 10 20, 2 bus sleep, 3 0x05 NoAnswer, 4 Power 11 ff Checksum,
// 5 Doors 00, 6 a wake-up.
class Find : public ::testing::Test {
  protected:
    void SetUp() override {
        log.append(record(0x10, {0x01}));
        log.append(record(0x22, {0x10, 0x20}));
        TraceEntry sleep;
        // Only the kind is set: a bus sleep is a row without a frame, so queries on identifier,
        // data or state must pass it by.
        sleep.kind = TraceEntry::Kind::bus_sleep;
        log.append(sleep);
        log.append(record(0x05, {}, FrameState::no_answer));
        log.append(record(0x22, {0x11, 0xff}, FrameState::checksum));
        log.append(record(0x10, {0x00}));
        LinFrameRecord wakeup;
        wakeup.data_length = 1;
        wakeup.data[0] = wakeup_byte;
        log.append(wakeup);
        tables = std::make_unique<RuntimeTables>(
            convert_ldf(*ldf::LDF::from_text(cluster, "cluster.ldf")));
    }
    // Asks the query about each row in turn, without find_row(), so that parsing and matching are
    // tested apart from stepping and wrapping.
    std::vector<std::size_t> all_rows(const LogQuery& query) const {
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < log.size(); ++row)
            if (query.matches(log, row)) rows.push_back(row);
        return rows;
    }
    LogStore log{1'000'000};
    std::unique_ptr<RuntimeTables> tables;
};

TEST_F(Find, EachFormOfTextFindsItsRows) {
    struct Case {
        const char* text;
        bool with_file;
        std::vector<std::size_t> rows;
    };
    const Case cases[] = {
        {"0x10", false, {0, 5}},       {"0X22", false, {1, 4}},     {"id 5", false, {3}},
        {"  id 0x22 ", false, {1, 4}}, {"Power", true, {1, 4}},     {"power", true, {1, 4}},
        {"Lock", true, {0, 5}},        {"bytes 10 20", false, {1}}, {"bytes ?? ff", false, {4}},
        {"bytes 20", false, {1}},      // anywhere in the data
        {"bytes ?? ?? ??", false, {}}, // longer than every frame
        {"bytes 80", false, {6}},      // the wake-up's byte
        {"NoAnswer", false, {3}},      {"checksum", false, {4}},    {"errors", false, {3, 4}},
        {"ok", false, {0, 1, 5, 6}},   {"bus sleep", false, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_find(c.text, c.with_file ? tables.get() : nullptr);
        // Stops at the first text that does not parse, since the next line dereferences the query.
        ASSERT_TRUE(parsed.query) << parsed.error;
        EXPECT_EQ(all_rows(*parsed.query), c.rows);
    }
}

TEST_F(Find, TextsThatAreNoQuerySayWhy) {
    struct Case {
        const char* text;
        bool with_file;
        const char* error_part;
    };
    // 0x40 is one above the highest LIN identifier, 0x3F. "Power" without a file must report the
    // missing file and not an unknown name, while "Window" is looked up in the file and not found
    // there.
    const Case cases[] = {
        {"", false, "type what to find"},
        {"0x40", false, "no frame identifier"},
        {"id zz", false, "no frame identifier"},
        {"id", false, "no frame identifier"},
        {"bytes", false, "give the data bytes"},
        {"bytes 1ff", false, "no data byte"},
        {"bytes 0g", false, "no data byte"},
        {"bytes 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", false, "at most 16"},
        {"Power", false, "need a description file"},
        {"Window", true, "no identifier, frame, signal or state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_find(c.text, c.with_file ? tables.get() : nullptr);
        // A failed parse leaves the query empty and puts the reason in `error`; only part of the
        // wording is compared, so the rest may change.
        EXPECT_FALSE(parsed.query);
        EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
    }
}

TEST_F(Find, NextAndPreviousWrapRoundTheLog) {
    // Copies the query out of the temporary result, so it stays valid for the whole test.
    const auto doors = *parse_find("0x10", nullptr).query;
    struct Case {
        std::optional<std::size_t> from;
        bool forward;
        std::optional<std::size_t> row;
    };
    // The matches are rows 0 and 5. Without a start, forward gives the first and backward the
    // last. A start row is not its own next match, so 0 leads to 5 and 5 wraps to 0. Row 3 need
    // not match to serve as a start, and 99, past the end, wraps to the first.
    const Case cases[] = {
        {std::nullopt, true, 0},
        {std::nullopt, false, 5},
        {0, true, 5},
        {5, true, 0},
        {0, false, 5},
        {5, false, 0},
        {3, true, 5},
        {3, false, 0},
        {99, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.value_or(-1) << (c.forward ? " next" : " previous"));
        EXPECT_EQ(find_row(log, doors, c.from, c.forward), c.row);
    }
    // The only match is found again from itself; no match and an empty log give none.
    const auto no_answer = *parse_find("NoAnswer", nullptr).query;
    EXPECT_EQ(find_row(log, no_answer, 3, true), 3u);
    EXPECT_EQ(find_row(log, no_answer, 3, false), 3u);
    // 0x3f is a valid identifier that no row has, so the text parses and it is the search that
    // comes back empty.
    EXPECT_EQ(find_row(log, *parse_find("0x3f", nullptr).query, 0, true), std::nullopt);
    EXPECT_EQ(find_row(LogStore{1'000'000}, doors, std::nullopt, true), std::nullopt);
}

} // namespace
} // namespace tarvek

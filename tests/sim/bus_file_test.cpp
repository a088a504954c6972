#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/bus_file.h"

namespace tarvek {
namespace {

TEST(BusFile, ReadsEveryKindOfEntry) {
    const std::string text = R"(# a cluster
slave 0x10 enhanced 01 02 ff counter 2   # comment after an entry
slave 33 classic a5
header 0x10 10
header 33 2.5
fault 0x10 framing_error 3
fault 33 short_answer
fault 5 no_answer
interface 2
break 18 2
baud 10400
)";
    BusTables tables;
    std::vector<BusFileError> errors;
    ASSERT_TRUE(parse_bus_text(text, tables, errors));
    ASSERT_EQ(tables.slaves.size(), 2u);
    EXPECT_EQ(tables.slaves[0].id, 0x10);
    EXPECT_TRUE(tables.slaves[0].enhanced);
    EXPECT_EQ(tables.slaves[0].data, (std::vector<std::uint8_t>{0x01, 0x02, 0xFF}));
    EXPECT_EQ(tables.slaves[0].counter, 2);
    EXPECT_EQ(tables.slaves[1].id, 33);
    EXPECT_FALSE(tables.slaves[1].enhanced);
    EXPECT_FALSE(tables.slaves[1].counter.has_value());
    ASSERT_EQ(tables.schedule.size(), 2u);
    EXPECT_EQ(tables.schedule[1].id, 33);
    EXPECT_EQ(tables.schedule[1].delay_us, 2500u);
    ASSERT_EQ(tables.faults.size(), 3u);
    EXPECT_EQ(tables.faults[0].kind, SimFaultKind::framing_error);
    EXPECT_EQ(tables.faults[0].argument, 3);
    EXPECT_EQ(tables.faults[1].kind, SimFaultKind::short_answer);
    EXPECT_FALSE(tables.faults[1].argument.has_value());
    EXPECT_EQ(tables.interface_kind, 2);
    EXPECT_EQ(tables.break_bits, 18u);
    EXPECT_EQ(tables.baud_rate, 10400u);
    EXPECT_EQ(tables.delimiter_bits, 2u);
}

TEST(BusFile, EachBadLineIsReportedWithItsNumberAndSkipped) {
    struct Case {
        std::string line;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"slave 64 classic 01", "identifier must be 0..63"},
        {"slave 0x10 fancy 01", "classic or enhanced"},
        {"slave 0x10 classic", "1..8 data bytes"},
        {"slave 0x10 classic 1 2 3 4 5 6 7 8 9", "1..8 data bytes"},
        {"slave 0x10 classic 100", "not a hex byte"},
        {"slave 0x10 classic 01 counter 1", "counter index must be 0..0"},
        {"header 0x10", "ID DELAY_MS"},
        {"header 0x10 0", "delay must be 1..10000"},
        {"fault 0x10 gremlins", "unknown kind"},
        {"fault 0x10 no_answer 3", "too many words"},
        {"interface 3", "interface must be 0..2"},
        {"baud 100", "baud must be 300..1000000"},
        {"baud", "baud: one rate"},
        {"break 10 1", "break must be 11..26"},
        {"bus 1", "unknown entry"},
    };
    for (const Case& c : cases) {
        BusTables tables;
        std::vector<BusFileError> errors;
        EXPECT_FALSE(
            parse_bus_text("header 1 10\n\n" + c.line + "\nslave 2 classic 01\n", tables, errors))
            << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0].line, 3u);
        EXPECT_NE(errors[0].message.find(c.message_part), std::string::npos) << errors[0].message;
        // The good lines around it are still read.
        EXPECT_EQ(tables.schedule.size(), 1u);
        EXPECT_EQ(tables.slaves.size(), 1u);
    }
    BusTables tables;
    std::vector<BusFileError> errors;
    EXPECT_FALSE(parse_bus_text("slave 1 classic 01\nslave 1 enhanced 02\n", tables, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 2u);
}

TEST(BusFile, TheExampleClusterReadsCleanly) {
    std::ifstream file(TARVEK_SOURCE_DIR "/examples/demo.bus");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    BusTables tables;
    std::vector<BusFileError> errors;
    EXPECT_TRUE(parse_bus_text(text.str(), tables, errors))
        << (errors.empty() ? "" : errors[0].message);
    EXPECT_EQ(tables.slaves.size(), 4u);
    EXPECT_EQ(tables.schedule.size(), 5u);
}

} // namespace
} // namespace tarvek

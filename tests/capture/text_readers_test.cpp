/*
 * Feeds literal text to the CSV and JSON lines readers and checks the records and the error text
 * that come back together. A fault ends the reading, names its line and leaves the records before
 * it in place, so many tests put one good line ahead of the bad one and expect one record. The
 * last test covers how a format is found from a path, a name or the first bytes of the text.
 */
#include <gtest/gtest.h>

#include "capture/csv_reader.h"
#include "capture_fixtures.h"

namespace tarvek {
namespace {

using test::read_text;

constexpr const char* csv_header = "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n";

TEST(CsvReader, ReadsTheRowsTheExportWrites) {
    // Both kinds of line end are mixed, and the blank line gives no record. The row with an empty
    // state, a header of zeros and the byte 80 is read as a wake-up, with no word in the row to
    // say so.
    const std::string text = std::string(csv_header) +
                             "0,0.000,COM 2,,enhanced,00 55 c1,11 22,0b\r\n"
                             "1,12.345678,COM 1,NoAnswer,---,00 55 50,,00\r\n"
                             "2,12.5,COM 1,Second Start Byte,---,00 55 50,01,\r\n"
                             "\r\n"
                             "3,13,COM 1,,---,00 00 00,80,00\n"
                             "4,17,COM 2,bus sleep,,,,\n";
    const auto all = read_text(text, CaptureFormat::csv);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 5u);
    const LinFrameRecord& a = all.records[0].record;
    EXPECT_EQ(a.port, 2);
    EXPECT_EQ(a.checksum_model, ChecksumModel::enhanced);
    // 0xC1 is identifier 0x01 with its parity bits. It counts in the enhanced checksum checked
    // below: 0xC1 + 0x11 + 0x22 is 0xF4, inverted 0x0B.
    EXPECT_EQ(a.protected_id(), 0xC1);
    EXPECT_EQ(a.data_length, 2);
    EXPECT_EQ(a.checksum(), 0x0B);
    EXPECT_EQ(all.records[1].time_us, 12'345'678);
    EXPECT_EQ(all.records[1].record.state, FrameState::no_answer);
    EXPECT_EQ(all.records[2].record.state, FrameState::second_start_byte);
    EXPECT_EQ(all.records[3].event, CaptureEvent::wakeup);
    EXPECT_EQ(all.records[4].event, CaptureEvent::bus_sleep);
    EXPECT_EQ(all.records[4].record.port, 2);
    EXPECT_EQ(all.records[4].time_us, 17'000'000);
}

TEST(CsvReader, FindsColumnsByNameAndQuotedFields) {
    // The columns stand in another order than in csv_header, with an unknown one among them. The
    // bad time in the first row ends the reading, so the good row after it gives no record either.
    const auto all =
        read_text("Data,\"Time\",Extra,Header\n\"01 02\",\"1,5\",\"x,\"\"y\"\"\",00 55 50\n"
                  "03,2.0,,00 55 50\n",
                  CaptureFormat::csv);
    // "1,5" is no number: the quoted comma stays inside the field.
    EXPECT_EQ(all.records.size(), 0u);
    EXPECT_EQ(all.error, "line 2: bad time '1,5'");

    std::vector<std::string> fields;
    // A doubled quote inside a quoted field stands for one quote, and the comma at the end opens a
    // fourth, empty field. A quote left open makes the split fail.
    ASSERT_TRUE(split_csv_line("a,\"b,c\",\"say \"\"hi\"\"\",", fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", "say \"hi\"", ""}));
    EXPECT_FALSE(split_csv_line("a,\"open", fields));
}

TEST(CsvReader, BadRowsNameTheirLineAndKeepTheRowsBefore) {
    const struct {
        const char* row;
        const char* error;
    } cases[] = {
        {"1,x,COM 1,,---,00 55 50,01,02", "line 3: bad time 'x'"},
        {"1,1.0,COM 1,Sleepy,---,00 55 50,01,02", "line 3: unknown state 'Sleepy'"},
        {"1,1.0,COM 1,,---,00 55 zz,01,02", "line 3: bad header bytes '00 55 zz'"},
        {"1,1.0,COM 1,,---,00 55 50,01 02 03 04 05 06 07 08 09,02", "line 3: bad data bytes"},
        {"1,1.0,COM 1,,---,00 55 50,01,123", "line 3: bad checksum '123'"},
        {"1,1.0,\"COM 1,,---,00 55 50,01,02", "line 3: unclosed quote"},
    };
    for (const auto& c : cases) {
        const auto all =
            read_text(std::string(csv_header) + "0,0.0,COM 1,,---,00 55 50,01,02\n" + c.row + "\n",
                      CaptureFormat::csv);
        EXPECT_EQ(all.records.size(), 1u) << c.row;
        // rfind() from position 0 matches only at the very start, so the table may give the
        // beginning of a message and leave out the rest.
        EXPECT_EQ(all.error.rfind(c.error, 0), 0u) << c.row << ": " << all.error;
    }
    EXPECT_NE(read_text("", CaptureFormat::csv).error.find("empty"), std::string::npos);
    EXPECT_EQ(read_text("a,b\n", CaptureFormat::csv).error,
              "line 1: no \"Time\" column: not a Tarvek CSV capture");
    // 70000 characters pass the limit of 65536, and the length is reported, not the fields the row
    // lacks.
    EXPECT_EQ(
        read_text(std::string(csv_header) + std::string(70000, 'x') + "\n", CaptureFormat::csv)
            .error,
        "line 2: line too long (more than 65536 bytes)");
}

// A file cut inside a row, or a row short of the fields that hold a frame's bytes, is no
// frame: the fault names its line and the rows before it are kept.
TEST(CsvReader, ARowShortOfItsFieldsOrWithoutItsLineEndIsAFault) {
    // The fourth case below has all its fields and is still a fault: without a line end nothing
    // shows that the last field is whole.
    const std::string good = std::string(csv_header) + "0,0.0,COM 1,,---,00 55 50,01,02\r\n";
    const struct {
        const char* rest;
        const char* error;
    } cases[] = {
        {"1,0.1\r\n", "line 3: no \"Header\" column in the row"},
        {"1,0.1,COM 1,,---,00 55 50\r\n", "line 3: no \"Data\" column in the row"},
        {"1,0.1,COM 1,,---,00 55 50,01\r\n", "line 3: no \"Checksum\" column in the row"},
        {"1,0.1,COM 1,,---,00 55 50,01,02", "line 3: the line has no line end"},
        {"1,0.1,COM 1,,---,00 5", "line 3: the line has no line end"},
    };
    for (const auto& c : cases) {
        const auto all = read_text(good + c.rest, CaptureFormat::csv);
        EXPECT_EQ(all.records.size(), 1u) << c.rest;
        EXPECT_EQ(all.error.rfind(c.error, 0), 0u) << c.rest << ": " << all.error;
    }
    // The header row is held to the same rule, even though the columns it names would do.
    EXPECT_EQ(read_text("No.,Time,Header,Data", CaptureFormat::csv)
                  .error.rfind("line 1: the line "
                               "has no line end",
                               0),
              0u);
    // A header without a Checksum column asks no row for one.
    const auto without = read_text("Time,Header,Data\n0.5,00 55 50,01\n", CaptureFormat::csv);
    EXPECT_EQ(without.error, "");
    EXPECT_EQ(without.records.size(), 1u);
}

// Digits beyond the microsecond are rounded, not cut off: 2.3456789 s becomes 2'345'679 us, where
// cutting would give 2'345'678. A long tail of further digits changes nothing and is no error.
TEST(CsvReader, TimesToTheMicrosecondAndBeyondReadAsTheyStand) {
    const auto all = read_text(std::string(csv_header) +
                                   "0,0.000007,COM 1,,---,00 55 50,01,02\r\n"
                                   "1,2.3456789,COM 1,,---,00 55 50,01,02\r\n"
                                   "1,2.34567890000000000000000000000000000000000001,COM 1,,---,"
                                   "00 55 50,01,02\r\n"
                                   "2,12.000,COM 1,go-to-sleep,,,,\r\n",
                               CaptureFormat::csv);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 4u);
    EXPECT_EQ(all.records[0].time_us, 7);
    EXPECT_EQ(all.records[1].time_us, 2'345'679);
    EXPECT_EQ(all.records[2].time_us, 2'345'679);
    // An event row leaves its byte fields empty, and that is no fault as long as the fields are
    // there.
    EXPECT_EQ(all.records[3].event, CaptureEvent::go_to_sleep);
    EXPECT_EQ(all.records[3].record.data_length, 0);
}

TEST(JsonLinesReader, KeepsSequenceNumbersAndNumbersFromOneWithout) {
    const auto all = read_text(R"({"seq":7,"time":0,"header":"00 55 50","data":""})"
                               "\n"
                               R"({"seq":8,"time":1,"header":"00 55 50","data":"","cut":true})"
                               "\n",
                               CaptureFormat::json_lines);
    ASSERT_EQ(all.records.size(), 2u);
    EXPECT_EQ(all.records[0].record.sequence, 7);
    EXPECT_EQ(all.records[1].record.sequence, 8);
    EXPECT_FALSE(all.records[0].cut);
    EXPECT_TRUE(all.records[1].cut);
    // Formats without numbers count their records as the receive path does: from 1, by 256.
    std::string csv = csv_header;
    // 257 rows are one more than a byte can tell apart: the record at index i gets (i + 1) modulo
    // 256, so index 255 gives 0 and index 256 gives 1 again. The No. column starts at 0 here and
    // the first sequence number is 1, so that column is not its source.
    for (int i = 0; i < 257; ++i)
        csv += std::to_string(i) + ",0.1,COM 1,,---,00 55 50,01,02\r\n";
    const auto counted = read_text(csv, CaptureFormat::csv);
    ASSERT_EQ(counted.records.size(), 257u);
    EXPECT_EQ(counted.records[0].record.sequence, 1);
    EXPECT_EQ(counted.records[254].record.sequence, 255);
    EXPECT_EQ(counted.records[255].record.sequence, 0);
    EXPECT_EQ(counted.records[256].record.sequence, 1);
}

TEST(JsonLinesReader, TakesTheRecordFieldsAndPassesOverTheRest) {
    // State and model may come as a code or as text: code 6 is no_answer, and the text Checksum
    // without a code gives the checksum state. Nested values, an escaped quote and unknown names
    // must be skipped whole, or the fields and lines after them would be misread.
    const std::string text =
        R"({"seq":1,"time":0.000000,"port":1,"state":0,"state_text":"","model":2,)"
        R"("model_text":"enhanced","header":"00 55 50","data":"01 02","checksum":"ac","length":2})"
        "\n"
        R"({"seq":2,"time":0.010520,"port":3,"state":6,"header":"00 55 c1","data":"",)"
        R"("checksum":null,"id":1,"frame":null,"signals":{"A":"1 %"},)"
        R"("values":{"A":{"raw":[1,2],"value":null,"logical":"x\"y","kind":"raw"}}})"
        "\n\n"
        R"({"time":1.5,"state_text":"Checksum","model_text":"---","header":"00 55 50","data":"01","checksum":"00","too_long":true,"extra":[1,2]})"
        "\n"
        R"({"seq":4,"time":1.6,"port":1,"state":0,"header":"","data":"80","checksum":null,"length":1,"event":"wakeup"})"
        "\n"
        R"({"event":"sleep","time":5.6,"port":2})"
        "\n"
        R"({"event":"go-to-sleep","time":5.0,"port":1})"
        "\n";
    const auto all = read_text(text, CaptureFormat::json_lines);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 6u);
    EXPECT_EQ(all.records[5].event, CaptureEvent::go_to_sleep);
    EXPECT_EQ(all.records[0].record.checksum(), 0xAC);
    EXPECT_EQ(all.records[0].record.checksum_model, ChecksumModel::enhanced);
    EXPECT_EQ(all.records[1].time_us, 10'520);
    EXPECT_EQ(all.records[1].record.port, 3);
    EXPECT_EQ(all.records[1].record.state, FrameState::no_answer);
    EXPECT_EQ(all.records[2].record.state, FrameState::checksum);
    EXPECT_EQ(all.records[2].time_us, 1'500'000);
    EXPECT_EQ(all.records[3].event, CaptureEvent::wakeup);
    // JSON lines call this event sleep, where the CSV rows say bus sleep. Event lines may leave
    // out header and data. The go-to-sleep line after it has an earlier time, 5.0 against 5.6, and
    // is taken all the same.
    EXPECT_EQ(all.records[4].event, CaptureEvent::bus_sleep);
    EXPECT_EQ(all.records[4].record.port, 2);
}

TEST(JsonLinesReader, TakesTheFrameTimingMonitorPrints) {
    const std::string text =
        R"({"time":0,"header":"00 55 50","data":"01 02","checksum":"ac","frame_bits":92.5,)"
        R"("response_bits":3.0,"interbyte_bits":1.5,"too_long":true})"
        "\n"
        R"({"time":1,"header":"00 55 50","data":"01 02","checksum":"ac","frame_bits":null,)"
        R"("response_bits":null,"interbyte_bits":null})"
        "\n";
    const auto all = read_text(text, CaptureFormat::json_lines);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 2u);
    const FrameTiming& t = all.records[0].timing;
    EXPECT_TRUE(t.measured);
    EXPECT_FLOAT_EQ(t.frame_bits, 92.5f);
    EXPECT_FLOAT_EQ(t.response_bits, 3.0f);
    EXPECT_FLOAT_EQ(t.interbyte_bits, 1.5f);
    // The limit follows from the data length as the receive path takes it: 1.4 x 64 bits.
    EXPECT_FLOAT_EQ(t.limit_bits, 89.6f);
    // The 64 bits are 34 for the header and 10 for each of the two data bytes and the checksum.
    // The frame's 92.5 bits are above the limit of 89.6.
    EXPECT_TRUE(t.too_long());
    // Fields that are present but null count as no measurement, not as a fault.
    EXPECT_FALSE(all.records[1].timing.measured);
}

// The tested line is the last and has no line end, yet each message is about its content: a closed
// object is complete without one, unlike a CSV row. The numbers are tried just past their range,
// such as state 9 and sequence number 256, and at 255.
TEST(JsonLinesReader, BadLinesNameTheirLineAndColumn) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"not json", "line 2: a line must be one JSON object (column 1)"},
        {R"({"time":1,"header":"00 55 50","data":"01")", "line 2: expected ',' or '}'"},
        {R"({"time":"soon","header":"00 55 50","data":"01"})", "line 2: bad \"time\""},
        {R"({"header":"00 55 50","data":"01"})", "line 2: no \"time\""},
        {R"({"time":1})", "line 2: no \"header\" or \"data\""},
        {R"({"time":1,"header":"00 55 50","data":"1 2 3 4 5 6 7 8 9"})", "line 2: bad \"data\""},
        {R"({"time":1,"header":"00 55 50","data":"01"} x)", "line 2: text after the object"},
        {R"({"time":1,"port":300,"header":"00 55 50","data":"01"})", "line 2: bad \"port\""},
        {R"({"time":1,"header":"00 55 50","data":"01","frame_bits":"long"})",
         "line 2: bad \"frame_bits\""},
        {R"({"time":1,"header":"00 55 50","data":"01","response_bits":-2})",
         "line 2: bad \"response_bits\""},
        // A state, model or sequence number no record can have.
        {R"({"time":1,"state":200,"header":"00 55 50","data":"01"})",
         "line 2: bad \"state\" (a state code, 0 to 8)"},
        {R"({"time":1,"state":9,"header":"00 55 50","data":"01"})", "line 2: bad \"state\""},
        {R"({"time":1,"state_text":"Sleepy","header":"00 55 50","data":"01"})",
         "line 2: unknown \"state_text\" 'Sleepy'"},
        {R"({"time":1,"state":255,"header":"00 55 50","data":"01"})",
         "line 2: bad \"state\" (a state code, 0 to 8)"},
        {R"({"time":1,"model":3,"header":"00 55 50","data":"01"})",
         "line 2: bad \"model\" (0, 1 or 2)"},
        {R"({"time":1,"model":255,"header":"00 55 50","data":"01"})", "line 2: bad \"model\""},
        {R"({"seq":256,"time":1,"header":"00 55 50","data":"01"})", "line 2: bad \"seq\""},
    };
    for (const auto& c : cases) {
        const auto all =
            read_text(std::string(R"({"time":0,"header":"00 55 50","data":""})") + "\n" + c.line,
                      CaptureFormat::json_lines);
        EXPECT_EQ(all.records.size(), 1u) << c.line;
        EXPECT_EQ(all.error.rfind(c.error, 0), 0u) << c.line << ": " << all.error;
    }
    // Deep nesting is refused, not recursed into without end.
    const std::string deep = R"({"time":0,"header":"","data":"","x":)" + std::string(200, '[') +
                             std::string(200, ']') + "}";
    // The 200 brackets are all closed, so the line is well formed and only its depth can be the
    // reason to refuse it.
    EXPECT_NE(read_text(deep, CaptureFormat::json_lines).error.find("nested too deep"),
              std::string::npos);
}

// The extension is matched without regard to case, and a dot in a directory name does not count as
// one.
TEST(CaptureFormat, FromNamePathAndFirstBytes) {
    EXPECT_EQ(format_from_path("a/b.PCAPNG"), CaptureFormat::pcapng);
    EXPECT_EQ(format_from_path("x.jsonl"), CaptureFormat::json_lines);
    EXPECT_EQ(format_from_path("x.asc"), CaptureFormat::asc);
    EXPECT_EQ(format_from_path("dir.d/noext"), CaptureFormat::unknown);
    EXPECT_EQ(format_from_name("json"), CaptureFormat::json_lines);
    // Without a name, the reader is chosen by the first bytes.
    EXPECT_EQ(read_text(std::string(csv_header) + "0,0.0,COM 1,,---,00 55 50,01,02\n",
                        CaptureFormat::unknown)
                  .records.size(),
              1u);
    // The opening brace is enough to choose JSON lines, and the single line is read without a line
    // end.
    EXPECT_EQ(read_text(R"({"time":0,"header":"00 55 50","data":""})", CaptureFormat::unknown)
                  .records.size(),
              1u);
    EXPECT_EQ(read_text("garbage\n", CaptureFormat::unknown).error,
              "not a capture of a known format (pcapng, pcap, Tarvek CSV, JSON lines, ASC)");
    // An empty text gets its own message, so it is not mistaken for a file of an unknown format.
    EXPECT_EQ(read_text("", CaptureFormat::unknown).error, "the file is empty: no capture in it");
    EXPECT_EQ(read_text("date Wed Dec 30 09:00:00.000 am 2026\n 0.1 L1 10 Rx 0 checksum = ff\n",
                        CaptureFormat::unknown)
                  .records.size(),
              1u);
}

} // namespace
} // namespace tarvek

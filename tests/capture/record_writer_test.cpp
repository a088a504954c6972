/*
 * Checks what the CSV and pcapng writers put on disk, by comparing the content, by reading the
 * file back, and by asking tshark where it is installed. open_record_writer() picks the writer
 * from the path; records go in through write() or write_entry() with a time in seconds, and
 * finish() comes before the content is compared. Small helpers make the frames, wakeups, and sleep
 * and timed entries that the tests share. One test kills the writing process instead of calling
 * finish(), to see what flush() alone secures.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture/csv_writer.h"
#include "capture/pcapng_writer.h"
#include "capture/record_writer.h"
#include "capture_fixtures.h"
#include "lin/lin_rules.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

namespace fs = std::filesystem;

// A finished frame on COM 2, so that the port a writer keeps shows.
LinFrameRecord frame(std::uint8_t id, std::vector<std::uint8_t> data, bool enhanced,
                     FrameState state = FrameState::ok) {
    LinFrameRecord r = test::lin_frame(id, std::move(data), enhanced, state);
    r.port = 2;
    return r;
}

TEST(CsvField, QuotesOnlyWhatRfc4180Asks) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Second Start Byte", "Second Start Byte"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"\xc3\xbc", "\xc3\xbc"},
    };
    // A comma, a quote or a line break puts the field in quotes, and a quote inside is doubled;
    // spaces and bytes above 0x7F are left alone.
    for (const auto& c : cases)
        EXPECT_EQ(csv_field(c.in), c.out) << c.in;
}

TEST(CsvWriter, WritesHeaderAndOneRowPerRecordAsTheLogShowsThem) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "log.csv";
    std::string error;
    auto writer = open_record_writer(file.string(), error);
    ASSERT_TRUE(writer) << error;
    LinFrameRecord no_answer = frame(0x10, {}, false, FrameState::no_answer);
    no_answer.checksum_model = ChecksumModel::unknown;
    no_answer.data[0] = 0; // nothing followed the header
    EXPECT_TRUE(writer->write(frame(0x01, {0x11, 0x22}, true), 0.0));
    EXPECT_TRUE(writer->write(no_answer, 12.3456));
    EXPECT_TRUE(writer->finish());
    // Identifier 0x01 is 0xC1 with its parity bits, and the enhanced checksum covers that byte
    // too: 0xC1 + 0x11 + 0x22 is 0xF4, inverted 0x0B. The file must show 0b, with the leading
    // zero.
    const std::uint8_t ck = enhanced_checksum(0xC1, std::vector<std::uint8_t>{0x11, 0x22});
    char ck_text[3];
    std::snprintf(ck_text, sizeof ck_text, "%02x", ck);
    EXPECT_EQ(test::read_file(file), "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n"
                                     "0,0.000000,COM 2,,enhanced,00 55 c1,11 22," +
                                         std::string(ck_text) +
                                         "\r\n"
                                         "1,12.345600,COM 2,NoAnswer,---,00 55 50,,\r\n");
}

// One byte without a header: no sync byte or identifier is set. The CSV row leaves the header
// column blank for it, and the pcapng writer turns it into an event packet.
LinFrameRecord wakeup() {
    LinFrameRecord r;
    r.port = 2;
    r.data_length = 1;
    r.data[0] = 0x80;
    return r;
}

TraceEntry sleep_entry() {
    TraceEntry e;
    e.kind = TraceEntry::Kind::bus_sleep;
    e.record.port = 2;
    e.record.data_length = 0;
    return e;
}

// The tests pass 60 bit times for a frame on time and 90 for one that is too long, on either side
// of the limit.
TraceEntry timed(const LinFrameRecord& record, float frame_bits) {
    TraceEntry e;
    e.record = record;
    e.timing.measured = true;
    e.timing.frame_bits = frame_bits;
    e.timing.limit_bits = 61.6f; // a frame of one data byte
    return e;
}

TEST(CsvWriter, WakeupAndBusEventsAreRowsOfTheirOwnTimedToTheMicrosecond) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "log.csv";
    std::string error;
    auto writer = open_record_writer(file.string(), error);
    ASSERT_TRUE(writer) << error;
    const LinFrameRecord a = frame(0x01, {0x11}, false);
    TraceEntry go_to_sleep = sleep_entry();
    go_to_sleep.kind = TraceEntry::Kind::go_to_sleep;
    EXPECT_TRUE(writer->write(a, 0.0));
    EXPECT_TRUE(writer->write(wakeup(), 0.500007));
    EXPECT_TRUE(writer->write_entry(go_to_sleep, 4.25));
    EXPECT_TRUE(writer->write_entry(sleep_entry(), 4.5));
    EXPECT_TRUE(writer->write_entry(timed(a, 90.0f), 5.0)); // too long: CSV has no column for it
    EXPECT_TRUE(writer->finish());
    // Events take row numbers like frames do, so the frame after them is number 4. The classic
    // checksum covers the data alone: 0x11 inverted is ee.
    EXPECT_EQ(test::read_file(file), "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n"
                                     "0,0.000000,COM 2,,classic,00 55 c1,11,ee\r\n"
                                     "1,0.500007,COM 2,,,,80,\r\n"
                                     "2,4.250000,COM 2,go-to-sleep,,,,\r\n"
                                     "3,4.500000,COM 2,bus sleep,,,,\r\n"
                                     "4,5.000000,COM 2,,classic,00 55 c1,11,ee\r\n");
}

TEST(PcapngWriter, FramesOnTimeAreWrittenAsBeforeAndEventsAsEventPackets) {
    test::ScratchDir dir;
    const LinFrameRecord a = frame(0x01, {0x11}, false);
    std::string error;
    auto plain = open_record_writer((dir.path / "plain.pcapng").string(), error, 0);
    auto entries = open_record_writer((dir.path / "entries.pcapng").string(), error, 0);
    ASSERT_TRUE(plain && entries) << error;
    ASSERT_TRUE(plain->write(a, 1.0));
    // A measured frame within its limit must leave no trace in the file. Comparing the files byte
    // for byte needs the same start time, 0, and the same offset, 1.0 s, in both.
    ASSERT_TRUE(entries->write_entry(timed(a, 60.0f), 1.0));
    ASSERT_TRUE(plain->finish() && entries->finish());
    EXPECT_EQ(test::read_file(dir.path / "plain.pcapng"),
              test::read_file(dir.path / "entries.pcapng"));

    // 0x4C is a payload of four bytes with message type 3, and the event number follows high byte
    // first. The wakeup's own byte 0x80 does not appear in the packet.
    EXPECT_EQ(lin_packet(wakeup()),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0x4C, 0, 0, 0, 0xB0, 0xB0, 0x00, 0x04}));
    EXPECT_EQ(lin_event_packet(lin_event::sleep_by_inactivity),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0x4C, 0, 0, 0, 0xB0, 0xB0, 0x00, 0x02}));
}

// What tshark reads of `file` as fields ("-e A -e B"), one line a packet; false with
// tshark's complaint in `text` when it could not read the file.
bool tshark_fields(const fs::path& file, const std::string& fields, char separator,
                   std::string& text) {
    const std::string out = file.string() + ".fields";
    // The path and the separator stand in single quotes, so a ';' reaches tshark instead of ending
    // the shell command. The fields stay unquoted so that they split into separate arguments.
    const std::string command = "tshark -r '" + file.string() +
                                "' -T fields -E 'separator=" + separator + "' " + fields + " > '" +
                                out + "' 2> '" + out + ".err'";
    const bool ok = std::system(command.c_str()) == 0;
    text = test::read_file(ok ? out : out + ".err");
    return ok;
}

TEST(PcapngWriter, TsharkReadsWakeupSleepAndTheTooLongFlag) {
    if (std::system("tshark --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    test::ScratchDir dir;
    const fs::path file = dir.path / "events.pcapng";
    std::string error;
    auto writer = open_record_writer(file.string(), error, 1'700'000'000'000'000);
    ASSERT_TRUE(writer) << error;
    const LinFrameRecord a = frame(0x01, {0x11}, false);
    ASSERT_TRUE(writer->write_entry(timed(a, 60.0f), 0.0));
    TraceEntry w;
    // No kind is set here, so the writer has to see from the record itself that this is a wakeup.
    w.record = wakeup();
    ASSERT_TRUE(writer->write_entry(w, 0.5));
    ASSERT_TRUE(writer->write_entry(sleep_entry(), 4.5));
    ASSERT_TRUE(writer->write_entry(timed(a, 90.0f), 5.0));
    ASSERT_TRUE(writer->finish());

    std::string text;
    ASSERT_TRUE(tshark_fields(file,
                              "-e lin.message_type -e lin.event_id -e lin.frame_id "
                              "-e frame.packet_flags_packet_too_error -e frame.comment",
                              ';', text))
        << text;
    // Each line gives message type, event number, identifier, too-long flag and comment. Frames
    // fill the third field and events the second; the last frame, 90 against 61.6, also has the
    // flag and the comment.
    EXPECT_EQ(text, "0;;0x01;;\n"
                    "3;0xb0b00004;;;\n"
                    "3;0xb0b00002;;;\n"
                    "0;;0x01;1;frame 90.0 bit times, longer than 61.6\n");
}

TEST(RecordWriter, UnwritablePathGivesTheReasonAndNoWriter) {
    test::ScratchDir dir;
    std::string error;
    EXPECT_FALSE(open_record_writer((dir.path / "missing" / "log.csv").string(), error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(open_record_writer(dir.path.string(), error)); // a directory
    EXPECT_EQ(error, "cannot write '" + dir.path.string() + "': Is a directory");
}

// A recording killed without a chance to close its file: what was flushed after each batch
// is there, every packet whole, and nothing of the batch that was not.
TEST(RecordWriter, AKilledRecordingKeepsEveryFlushedBatchWhole) {
    test::ScratchDir dir;
    for (const char* name : {"killed.pcapng", "killed.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir.path / name).string();
        // The fork comes before the writer is opened, so the buffer and the open file exist in the
        // child alone.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            auto writer = open_record_writer(path, error, 0);
            // _exit() skips the destructors and the test framework's own ending, which belong to
            // the parent. The child then ends without a signal, and the WIFSIGNALED check fails.
            if (!writer) ::_exit(3);
            // 239 records in batches of ten, as a monitor drains its queue; the last batch
            // is still being written when the process dies.
            for (int i = 0; i < 239; ++i) {
                writer->write(frame(static_cast<std::uint8_t>(i % 60), {1, 2, 3, 4}, true), i);
                // Flushes fall after i = 9, 19 and so on up to 229, 23 in all, which makes 230
                // records. The nine from 230 to 238 are still in memory when the process is
                // killed.
                if (i % 10 == 9) writer->flush();
            }
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::string error;
        auto reader = open_capture(path, CaptureFormat::unknown, error);
        ASSERT_TRUE(reader) << error;
        const auto all = test::read_all(*reader);
        EXPECT_EQ(all.error, "");
        EXPECT_EQ(all.records.size(), 230u);
    }
}

TEST(LinPacket, PseudoHeaderCarriesLengthTypePidChecksumAndErrors) {
    const LinFrameRecord ok = frame(0x3C, {1, 2, 3, 4, 5, 6, 7, 8}, false);
    const std::vector<std::uint8_t> packet = lin_packet(ok);
    ASSERT_EQ(packet.size(), 16u);
    // 0x81 is eight data bytes with checksum type 1, classic. Both parity bits of 0x3C are 0, so
    // the protected identifier is 0x3C as well. data[8] is the checksum, which follows the eight
    // data bytes in the record but goes into the header here.
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin(), packet.begin() + 8),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0x81, 0x3C, ok.data[8], 0}));
    EXPECT_EQ(packet[8], 1);
    EXPECT_EQ(packet[15], 8);

    const struct {
        FrameState state;
        std::uint8_t bits;
    } states[] = {
        // A timeout with answer bytes is framed as broken off, not as no answer.
        {FrameState::ok, 0x00},          {FrameState::timeout, 0x02},
        {FrameState::sync_break, 0x02},  {FrameState::checksum, 0x08},
        {FrameState::wrong_frame, 0x10}, {FrameState::no_answer, 0x01},
        {FrameState::sw_break, 0x00},
    };
    for (const auto& s : states) {
        LinFrameRecord r = ok;
        r.state = s.state;
        // sw_break has no error bit to stand for it, so by the bits alone it looks like ok.
        EXPECT_EQ(lin_error_bits(r), s.bits) << int(s.state);
    }
    LinFrameRecord bad_parity = ok;
    // Flipping 0x40 breaks a parity bit while the state stays ok, so this error bit is worked out
    // from the header, not from the state.
    bad_parity.header[2] = 0x3C ^ 0x40;
    EXPECT_EQ(lin_error_bits(bad_parity), 0x04);
}

TEST(PcapngWriter, TsharkReadsIdentifiersChecksumsAndTimes) {
    if (std::system("tshark --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    test::ScratchDir dir;
    const fs::path file = dir.path / "log.pcapng";
    std::string error;
    auto writer = open_record_writer(file.string(), error, 1'700'000'000'000'000);
    ASSERT_TRUE(writer) << error;
    const LinFrameRecord a = frame(0x01, {0x11, 0x22}, true);
    LinFrameRecord b = frame(0x3C, {0, 0, 0, 0, 0, 0, 0, 0}, false);
    // Eight zero bytes have the classic checksum 0xFF; flipping the lowest bit makes it 0xFE,
    // which fits neither checksum model.
    b.data[8] ^= 1;
    b.state = FrameState::checksum;
    b.checksum_model = ChecksumModel::unknown;
    ASSERT_TRUE(writer->write(a, 0.0));
    ASSERT_TRUE(writer->write(b, 1.25));
    ASSERT_TRUE(writer->finish());

    std::string text;
    ASSERT_TRUE(tshark_fields(file,
                              "-e frame.time_epoch -e lin.frame_id -e lin.checksum "
                              "-e lin.checksum_type -e lin.errors.checksum_error",
                              ',', text))
        << text;
    std::istringstream lines(text);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    char ck[8];
    std::snprintf(ck, sizeof ck, "0x%02x", a.data[2]);
    // tshark shows the identifier without its parity bits, 0x01 where the header byte is 0xC1.
    // Checksum type 2 is enhanced, and the 0 in the second line is unknown.
    EXPECT_EQ(first, "1700000000.000000000,0x01," + std::string(ck) + ",2,0") << first;
    std::snprintf(ck, sizeof ck, "0x%02x", b.data[8]);
    EXPECT_EQ(second, "1700000001.250000000,0x3c," + std::string(ck) + ",0,1") << second;
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// Each port on its own interface, named by its device where the writer knows it; a port
// without a name gets its interface before its first packet, and port 0 stays on the first.
TEST(PcapngWriter, EachPortIsAnInterfaceAndReadsBackAsItsPort) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "rig.pcapng";
    std::FILE* stream = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    PcapngWriter writer(stream, 1'700'000'000'000'000, {"/dev/ttyUSB0", "virtual"});
    const std::uint8_t ports[] = {2, 1, 4, 0};
    for (std::size_t i = 0; i < std::size(ports); ++i) {
        LinFrameRecord r = frame(0x01, {0x11}, false);
        r.port = ports[i];
        ASSERT_TRUE(writer.write(r, 0.1 * static_cast<double>(i)));
    }
    ASSERT_TRUE(writer.finish());

    std::string error;
    auto reader = open_capture(file.string(), CaptureFormat::unknown, error);
    ASSERT_TRUE(reader) << error;
    std::vector<int> back;
    // next() returns false at the end and on a fault alike, so error() has to be asked afterwards.
    for (CaptureRecord record; reader->next(record);)
        back.push_back(record.record.port);
    EXPECT_EQ(reader->error(), "");
    // A port is read back as interface index plus one, so port 0, written to interface 0, returns
    // as 1. Port 4 needs interface 3, so interface 2 is made as well, which gives four names with
    // the last two empty.
    EXPECT_EQ(back, (std::vector<int>{2, 1, 4, 1}));
    EXPECT_EQ(reader->port_names(), (std::vector<std::string>{"/dev/ttyUSB0", "virtual", "", ""}));

    if (std::system("tshark --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    std::string text;
    ASSERT_TRUE(tshark_fields(file, "-e frame.interface_id -e lin.frame_id", ';', text)) << text;
    EXPECT_EQ(text, "1;0x01\n0;0x01\n3;0x01\n0;0x01\n");
    ASSERT_TRUE(tshark_fields(file, "-e frame.interface_name", ';', text)) << text;
    // The first line takes 8 characters with its line break, so the search from 9 finds the end of
    // the second. The comparison stops there because the third packet is on an interface without a
    // name.
    EXPECT_EQ(text.substr(0, text.find('\n', 9) + 1), "virtual\n/dev/ttyUSB0\n") << text;
}

} // namespace
} // namespace tarvek

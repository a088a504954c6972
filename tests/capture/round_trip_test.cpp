/*
 * Takes small LIN captures through CSV, ASC and pcapng and checks that what is read back equals
 * what was read first. A writer or a literal text makes the source file in a scratch directory,
 * convert() reads it and writes the target, and read_path() turns that target into records for
 * expect_same(). The fixture prepares a seven-record source anew for each of its tests. Beside the
 * records, the tests check which losses a conversion reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture/capture_convert.h"
#include "capture/pcapng_writer.h"
#include "capture_fixtures.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

using test::lin_frame;

struct Timed {
    LinFrameRecord record;
    std::int64_t us;
};

// What every format keeps: frames of both models, a checksum error, a missing and a short
// answer, a wrong frame; times to the microsecond.
std::vector<Timed> bus_sample() {
    // The byte after the data is the checksum, so data[4] of this four-byte frame is flipped to a
    // wrong value. The frames below set theirs at data[0] with no data and at data[2] after two
    // bytes.
    LinFrameRecord bad = lin_frame(0x20, {1, 2, 3, 4}, true, FrameState::checksum);
    bad.data[4] ^= 0xFF;
    bad.checksum_model = ChecksumModel::unknown;
    LinFrameRecord none = lin_frame(0x21, {}, true, FrameState::no_answer);
    none.data[0] = 0;
    none.checksum_model = ChecksumModel::unknown;
    LinFrameRecord part = lin_frame(0x22, {9, 8}, true, FrameState::timeout);
    part.checksum_model = ChecksumModel::unknown;
    part.data[2] = 0x13;
    LinFrameRecord wrong = lin_frame(0x23, {5}, true, FrameState::wrong_frame);
    wrong.checksum_model = ChecksumModel::unknown;
    // Some times end in odd microseconds and the last is an hour long, so a format that rounds to
    // milliseconds or loses digits in large values fails: the last record lies 3'599'000'123 us
    // after the first.
    return {{lin_frame(0x10, {0x11, 0x22, 0x33}), 1'000'000},
            {lin_frame(0x3C, {1, 2, 3, 4, 5, 6, 7, 8}, false), 1'010'001},
            {bad, 1'020'002},
            {none, 1'030'999},
            {part, 1'250'000},
            {wrong, 2'000'000},
            {lin_frame(0x3D, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, false), 3'600'000'123}};
}

// A file that cannot be opened fails the test and gives an empty list. A read fault fails it too
// but still returns the records read, so callers check the size before they index.
std::vector<CaptureRecord> read_path(const std::string& path) {
    std::string error;
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    EXPECT_TRUE(reader) << error;
    if (!reader) return {};
    auto all = test::read_all(*reader);
    EXPECT_EQ(all.error, "") << path;
    return all.records;
}

// The extension of the second path picks the target format. The path is returned so that calls can
// nest. Read and write errors fail the test here, so a test that expects a fault calls
// convert_capture() itself.
std::string convert(const std::string& from, const std::string& to, ConvertOutcome* out = nullptr) {
    std::string error;
    auto reader = open_capture(from, CaptureFormat::unknown, error);
    EXPECT_TRUE(reader) << error;
    const CaptureFormat target = format_from_path(to);
    const ConvertOutcome outcome =
        convert_capture(*reader, target, [&](std::int64_t start, std::string& e) {
            return open_capture_writer(to, target, start, e);
        });
    EXPECT_EQ(outcome.read_error, "");
    EXPECT_EQ(outcome.write_error, "");
    if (out) *out = outcome;
    return to;
}

// Sequence numbers, the cut mark and the frame timing are not compared, so a test that cares about
// them checks them itself. ASSERT_EQ on the size leaves only this function, not the calling test,
// and keeps the loop inside both lists.
void expect_same(const std::vector<CaptureRecord>& a, const std::vector<CaptureRecord>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const LinFrameRecord& x = a[i].record;
        const LinFrameRecord& y = b[i].record;
        // Times count from each capture's own first record, because a format without a date shifts
        // them all by the same amount.
        EXPECT_EQ(a[i].time_us - a[0].time_us, b[i].time_us - b[0].time_us);
        EXPECT_EQ(a[i].event, b[i].event);
        EXPECT_EQ(x.protected_id(), y.protected_id());
        EXPECT_EQ(x.state, y.state);
        EXPECT_EQ(x.checksum_model, y.checksum_model);
        EXPECT_EQ(x.data_length, y.data_length);
        // One byte more than the data length takes in the checksum, so even a frame without data
        // has a byte compared.
        EXPECT_EQ(std::memcmp(x.data, y.data, x.data_length + 1u), 0);
        EXPECT_EQ(x.port, y.port);
    }
}

// Writes bus_sample() as pcapng and keeps the records read from it as the reference. Later
// comparisons are between two readings; against the sample itself only the number of records is
// checked.
class RoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        source = (dir.path / "bus.pcapng").string();
        // The start is a wall-clock time in microseconds, but records are written in seconds after
        // it: the second one, at 1'010'001 us, goes out as 0.010001 s.
        PcapngWriter writer(std::fopen(source.c_str(), "wb"), 1'798'621'200'000'000);
        const auto sample = bus_sample();
        for (const Timed& t : sample)
            ASSERT_TRUE(writer.write(t.record, static_cast<double>(t.us - sample[0].us) / 1e6));
        // The file is read back while the writer is still in scope, so finish() has to complete it
        // first.
        ASSERT_TRUE(writer.finish());
        original = read_path(source);
        ASSERT_EQ(original.size(), sample.size());
    }
    test::ScratchDir dir;
    std::string source;
    std::vector<CaptureRecord> original;
};

TEST_F(RoundTrip, PcapngThroughAscAndBack) {
    ConvertOutcome to_asc;
    convert(source, (dir.path / "bus.asc").string(), &to_asc);
    EXPECT_EQ(to_asc.records, original.size());
    // GoogleTest evaluates the message only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(to_asc.losses.empty()) << to_asc.losses.front();
    const auto back =
        read_path(convert((dir.path / "bus.asc").string(), (dir.path / "back.pcapng").string()));
    expect_same(original, back);
    // The date line carries the wall-clock time through.
    EXPECT_EQ(back[0].time_us, original[0].time_us - original[0].time_us % 1000);
}

TEST_F(RoundTrip, PcapngThroughCsvAndBackSaysTheDateIsLost) {
    ConvertOutcome to_csv;
    convert(source, (dir.path / "bus.csv").string(), &to_csv);
    ASSERT_EQ(to_csv.losses.size(), 1u);
    EXPECT_NE(to_csv.losses[0].find("date and time of day"), std::string::npos);
    expect_same(original, read_path(convert((dir.path / "bus.csv").string(),
                                            (dir.path / "b.pcapng").string())));
}

// pcapng keeps a port as its interface, ASC as its channel: nothing is lost either way.
TEST_F(RoundTrip, PcapngAndAscKeepThePorts) {
    // The number in the port name is the port: COM 2 gives 2. The first rows hold identifier 0x10
    // with its parity bits, 0x50, and the enhanced checksum: 0x50 + 0x01 + 0x02 is 0x53, inverted
    // 0xAC. The third row, a header of zeros with the byte 0x80, is the wake-up.
    const std::string path = (dir.path / "ports.csv").string();
    test::write_file(path, "No.,Time,Port,State,Checksum model,Header,Data,Checksum\n"
                           "0,0.0,COM 2,swBreak,enhanced,00 55 50,01 02,ac\n"
                           "1,0.1,COM 2,swBreak,enhanced,00 55 50,01 02,ac\n"
                           "2,0.2,COM 1,,---,00 00 00,80,00\n"
                           "3,4.2,COM 1,bus sleep,,,,\n");
    ConvertOutcome outcome;
    convert(path, (dir.path / "ports.pcapng").string(), &outcome);
    EXPECT_TRUE(outcome.losses.empty()) << outcome.losses.front();
    const auto from_pcapng = read_path((dir.path / "ports.pcapng").string());
    ASSERT_EQ(from_pcapng.size(), 4u);
    EXPECT_EQ(from_pcapng[0].record.port, 2);
    EXPECT_EQ(from_pcapng[1].record.port, 2);
    EXPECT_EQ(from_pcapng[2].record.port, 1);
    EXPECT_EQ(from_pcapng[3].record.port, 1);
    convert(path, (dir.path / "ports.asc").string(), &outcome);
    EXPECT_TRUE(outcome.losses.empty()); // ASC keeps the port as its channel and the state
    const auto back = read_path((dir.path / "ports.asc").string());
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[1].record.state, FrameState::sw_break);
    EXPECT_EQ(back[1].record.port, 2);
    EXPECT_EQ(back[2].event, CaptureEvent::wakeup);
    EXPECT_EQ(back[3].event, CaptureEvent::bus_sleep);
    EXPECT_EQ(back[3].time_us - back[0].time_us, 4'200'000);
}

// A bus that sleeps and wakes: every format has a form for both events, so none is dropped
// and nothing is said about them.
TEST_F(RoundTrip, WakeupAndBusSleepSurviveEveryTextFormatAndBack) {
    const std::string events = (dir.path / "events.pcapng").string();
    {
        PcapngWriter writer(std::fopen(events.c_str(), "wb"), 1'798'621'200'000'000);
        TraceEntry sleep;
        sleep.kind = TraceEntry::Kind::bus_sleep;
        sleep.record.port = 1;
        TraceEntry wake;
        // The wake-up leaves the kind at its default and is known by its record; the bus sleep is
        // told by its kind.
        wake.record = wakeup_record();
        ASSERT_TRUE(writer.write(lin_frame(0x10, {1, 2}), 0.0));
        ASSERT_TRUE(writer.write_entry(sleep, 4.0));
        ASSERT_TRUE(writer.write_entry(wake, 9.5));
        ASSERT_TRUE(writer.write(lin_frame(0x10, {3, 4}), 9.6));
        ASSERT_TRUE(writer.finish());
    }
    const auto first = read_path(events);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[1].event, CaptureEvent::bus_sleep);
    EXPECT_EQ(first[2].event, CaptureEvent::wakeup);
    for (const char* via : {"csv", "asc", "pcapng"}) {
        SCOPED_TRACE(via);
        const std::string middle = (dir.path / (std::string("events-via.") + via)).string();
        ConvertOutcome there;
        convert(events, middle, &there);
        EXPECT_EQ(there.records, 4u);
        // CSV also reports its lost date, so the list cannot be required to be empty; only a loss
        // that speaks of sleep is wrong.
        for (const std::string& loss : there.losses)
            EXPECT_EQ(loss.find("sleep"), std::string::npos) << loss;
        const auto back = read_path(convert(middle, (dir.path / "events-back.pcapng").string()));
        expect_same(first, back);
    }
}

// A go-to-sleep event is no frame in any format: each has its own form for it, read back as
// the event, apart from the bus going quiet.
TEST_F(RoundTrip, AGoToSleepEventStaysAnEventInEveryFormat) {
    const std::string events = (dir.path / "sleepy.pcapng").string();
    {
        PcapngWriter writer(std::fopen(events.c_str(), "wb"), 1'798'621'200'000'000);
        TraceEntry command;
        command.kind = TraceEntry::Kind::go_to_sleep;
        command.record.port = 1;
        // Copied from the command, so the port is the same and the kind alone tells the two events
        // apart.
        TraceEntry quiet = command;
        quiet.kind = TraceEntry::Kind::bus_sleep;
        ASSERT_TRUE(writer.write(lin_frame(0x10, {1, 2}), 0.0));
        ASSERT_TRUE(writer.write_entry(command, 0.5));
        ASSERT_TRUE(writer.write_entry(quiet, 4.5));
        ASSERT_TRUE(writer.finish());
    }
    const auto first = read_path(events);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].event, CaptureEvent::go_to_sleep);
    EXPECT_EQ(first[2].event, CaptureEvent::bus_sleep);
    for (const char* via : {"csv", "asc", "pcapng"}) {
        SCOPED_TRACE(via);
        const std::string middle = (dir.path / (std::string("sleepy-via.") + via)).string();
        convert(events, middle);
        expect_same(first, read_path(convert(middle, (dir.path / "sleepy-back.pcapng").string())));
    }
}

// A frame the end of input cut keeps its mark through pcapng and ASC; CSV has no place for
// it and the conversion says so.
TEST_F(RoundTrip, TheMarkOfACutFrameIsKeptWhereTheFormatHoldsIt) {
    const std::string cut_path = (dir.path / "cut-frame.pcapng").string();
    {
        PcapngWriter writer(std::fopen(cut_path.c_str(), "wb"), 1'798'621'200'000'000);
        TraceEntry cut;
        cut.record = lin_frame(0x22, {9}, true, FrameState::timeout);
        cut.record.checksum_model = ChecksumModel::unknown;
        cut.cut = true;
        ASSERT_TRUE(writer.write(lin_frame(0x10, {1, 2}), 0.0));
        ASSERT_TRUE(writer.write_entry(cut, 0.5));
        ASSERT_TRUE(writer.finish());
    }
    const auto first = read_path(cut_path);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[0].cut);
    EXPECT_TRUE(first[1].cut);
    ConvertOutcome outcome;
    convert(cut_path, (dir.path / "cut-frame.asc").string(), &outcome);
    EXPECT_TRUE(outcome.losses.empty()) << outcome.losses.front();
    const auto back = read_path(
        convert((dir.path / "cut-frame.asc").string(), (dir.path / "cut-back.pcapng").string()));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_FALSE(back[0].cut);
    EXPECT_TRUE(back[1].cut);
    expect_same(first, back);
    convert(cut_path, (dir.path / "cut-frame.csv").string(), &outcome);
    // Searched for in the list, not compared with the whole of it, because CSV loses the date as
    // well.
    EXPECT_NE(std::find(outcome.losses.begin(), outcome.losses.end(),
                        "the mark of frames cut by the end of their input (read back as whole "
                        "records)"),
              outcome.losses.end());
}

// ASC's date line holds milliseconds: a start between two of them moves every time of day,
// and the conversion says by how much.
TEST_F(RoundTrip, AscSaysWhatItsDateLineCannotHold) {
    const std::string odd = (dir.path / "odd.pcapng").string();
    {
        // The start lies 183 us past a whole millisecond. Rounded down to what the date line holds
        // it loses just that, which is the figure in the loss text.
        PcapngWriter writer(std::fopen(odd.c_str(), "wb"), 1'798'621'200'000'183);
        ASSERT_TRUE(writer.write(lin_frame(0x10, {1, 2}), 0.0));
        ASSERT_TRUE(writer.finish());
    }
    ConvertOutcome outcome;
    convert(odd, (dir.path / "odd.asc").string(), &outcome);
    EXPECT_EQ(outcome.losses,
              (std::vector<std::string>{"the wall-clock time below the millisecond (the date line "
                                        "holds milliseconds: times of day move 183 us earlier)"}));
    EXPECT_EQ(read_path((dir.path / "odd.asc").string()).size(), 1u);
    // The sample starts on a millisecond: nothing to say (see PcapngThroughAscAndBack).
    EXPECT_EQ(start_loss(1'798'621'200'000'000, CaptureFormat::asc, true), "");
    EXPECT_EQ(start_loss(183, CaptureFormat::asc, false), "");
    EXPECT_EQ(start_loss(183, CaptureFormat::pcapng, true), "");
}

// An entry depends on the records before it. In the first case the frame after the sleep is marked
// as waking the bus and the next one is not. In the second the wake-up signal ends the sleep, so
// neither it nor the frame after it is marked.
TEST(CaptureEntries, ABusSleepIsAnEventAndTheTrafficAfterItWakesTheBus) {
    // Copies of this frame carry time 0 even after the sleep at 4 s, so the expected marks rest on
    // the order of the records, not on their times.
    CaptureRecord frame{test::lin_frame(0x10, {1}), 0, CaptureEvent::none};
    CaptureRecord sleep{bus_sleep_record(), 4'000'000, CaptureEvent::bus_sleep};
    CaptureRecord wake{wakeup_record(), 5'000'000, CaptureEvent::wakeup};
    struct Case {
        const char* name;
        std::vector<CaptureRecord> records;
        std::vector<bool> wakes; // wakes_bus of each entry
    };
    const Case cases[] = {
        {"frame after sleep", {frame, sleep, frame, frame}, {false, false, true, false}},
        {"wake-up signal after sleep", {sleep, wake, frame}, {false, false, false}},
        {"no sleep", {frame, wake, frame}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a sleep seen in one case cannot mark a frame in the
        // next.
        CaptureEntries to_entry;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            const TraceEntry e = to_entry(c.records[i]);
            EXPECT_EQ(e.kind == TraceEntry::Kind::bus_sleep,
                      c.records[i].event == CaptureEvent::bus_sleep);
            EXPECT_EQ(e.wakes_bus, c.wakes[i]) << "entry " << i;
            EXPECT_FALSE(e.timing.measured);
        }
    }
}

TEST_F(RoundTrip, AReadFaultKeepsTheRecordsBeforeItInTheTarget) {
    std::string bytes = test::read_file(source);
    // Ten bytes less break only the block of the last record: of seven records six remain, and the
    // fault is reported after them.
    bytes.resize(bytes.size() - 10);
    const std::string cut = (dir.path / "cut.pcapng").string();
    test::write_file(cut, bytes);
    std::string error;
    auto reader = open_capture(cut, CaptureFormat::unknown, error);
    const std::string target = (dir.path / "cut.csv").string();
    const auto outcome =
        convert_capture(*reader, CaptureFormat::csv, [&](std::int64_t s, std::string& e) {
            return open_capture_writer(target, CaptureFormat::csv, s, e);
        });
    EXPECT_NE(outcome.read_error.find("truncated block at byte"), std::string::npos);
    EXPECT_EQ(outcome.records, original.size() - 1);
    // read_path() expects no read error, so the target has to be a complete CSV file although its
    // source broke off.
    EXPECT_EQ(read_path(target).size(), original.size() - 1);
}

} // namespace
} // namespace tarvek

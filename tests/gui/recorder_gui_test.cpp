// File > Record against the command line's monitor: the same bus, the same files.

#include "main_window_fixture.h"

#include <cstring>
#include <sstream>

#include "capture/capture_reader.h"
#include "capture/record_writer.h"
#include "cli/device_args.h"
#include "cli/live_output.h"
#include "gui/recorder.h"

namespace tarvek::test {
namespace {

constexpr std::int64_t ms = 1'000'000; // the steady clock's ticks

// Received bytes with their time stamps, as the receive thread hands them to the byte input.
struct WireByte {
    std::int64_t time;
    std::uint8_t byte;
    std::uint8_t error = line_error::none;
};

// A frame whose bytes come `spacing` apart from `start`.
void add_frame(std::vector<WireByte>& wire, std::int64_t start, std::uint8_t id,
               std::vector<std::uint8_t> data, std::int64_t spacing = ms / 2) {
    const std::uint8_t pid = protected_id(id);
    std::vector<std::uint8_t> bytes = {0x00, sync_byte, pid};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(enhanced_checksum(pid, data));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        wire.push_back({start + static_cast<std::int64_t>(i) * spacing, bytes[i],
                        i == 0 ? line_error::brk : line_error::none});
}

// A frame, a slow frame (too long on the wire), five seconds of quiet (the bus sleeps), a
// wake-up and a frame; an empty poll a second later ends the last frame by its time-out.
std::vector<WireByte> sleeping_bus() {
    std::vector<WireByte> wire;
    add_frame(wire, 0, 0x10, {1, 2});
    add_frame(wire, 10 * ms, 0x11, {3, 4}, 3 * ms);
    wire.push_back({5'000 * ms, wakeup_byte});
    add_frame(wire, 5'100 * ms, 0x10, {5, 6});
    return wire;
}
constexpr int sleeping_bus_records = 4; // the frames and the wake-up; the sleep is no record
constexpr std::int64_t sleeping_bus_end = 6'100 * ms;

void feed(CTransceiver_Lin& transceiver, const std::vector<WireByte>& wire) {
    for (const WireByte& b : wire)
        transceiver.byte_input(b.byte, false, b.error, b.time);
    transceiver.byte_input(0, true, line_error::idle, sleeping_bus_end);
}

// A transceiver without a port: no receive thread, the test is its byte source.
std::unique_ptr<CTransceiver_Lin> portless_transceiver() {
    return std::make_unique<CTransceiver_Lin>(PortSettings{}, TransceiverEnvironment{});
}

// What a capture holds, on times from its first entry.
struct Read {
    std::vector<CaptureRecord> records;
    std::string error;
};
Read read_capture(const fs::path& path) {
    Read read;
    std::string error;
    auto reader = open_capture(path.string(), CaptureFormat::unknown, error);
    EXPECT_TRUE(reader) << error;
    if (!reader) return read;
    CaptureRecord r;
    while (reader->next(r))
        read.records.push_back(r);
    read.error = reader->error();
    return read;
}

class RecorderWindowTest : public MainWindowTest {};

TEST_F(RecorderWindowTest, RecordWritesWhatTheMonitorWritesForTheSameBus) {
    CTarvekDlg& w = start();
    for (const char* extension : {".csv", ".pcapng"}) {
        SCOPED_TRACE(extension);
        const fs::path recorded = dir / (std::string("window") + extension);
        const fs::path monitored = dir / (std::string("monitor") + extension);

        // The window's recording of the bus.
        w.set_transceiver(portless_transceiver());
        ASSERT_TRUE(w.start_recording(QString::fromStdString(recorded.string())));
        feed(*w.transceiver(), sleeping_bus());
        w.drain_queue();
        w.stop_recording();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
        // The log has the sleep too, between the slow frame and the wake-up.
        const LogStore& log = w.monitor().log();
        ASSERT_GE(log.size(), 5u);
        EXPECT_TRUE(log.is_bus_sleep(log.size() - 3));

        // `tarvek-cli monitor --csv/--pcap` on the same bytes.
        const std::unique_ptr<CTransceiver_Lin> bus = portless_transceiver();
        feed(*bus, sleeping_bus());
        std::vector<cli::LiveOutput> outputs;
        std::string error;
        outputs.push_back({monitored.string(), open_record_writer(monitored.string(), error)});
        ASSERT_TRUE(outputs.back().writer) << error;
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        cli::PendingMessages pending;
        const cli::StopSignals signals;
        ASSERT_EQ(cli::print_live_records("monitor", *bus, SteadyClock::instance(), {in, out, err},
                                          sleeping_bus_records, nullptr, outputs, pending, signals),
                  0)
            << err.str();

        const Read mine = read_capture(recorded);
        const Read theirs = read_capture(monitored);
        EXPECT_EQ(mine.error, "");
        EXPECT_EQ(theirs.error, "");
        ASSERT_EQ(theirs.records.size(), static_cast<std::size_t>(sleeping_bus_records + 1));
        ASSERT_EQ(mine.records.size(), theirs.records.size());
        for (std::size_t i = 0; i < mine.records.size(); ++i) {
            const CaptureRecord& a = mine.records[i];
            const CaptureRecord& b = theirs.records[i];
            EXPECT_EQ(a.event, b.event) << i;
            EXPECT_EQ(a.time_us - mine.records[0].time_us, b.time_us - theirs.records[0].time_us)
                << i;
            LinFrameRecord x = a.record;
            LinFrameRecord y = b.record;
            x.time_stamp = y.time_stamp = 0;
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << i;
            EXPECT_EQ(a.timing.too_long(), b.timing.too_long()) << i;
        }
        // The comparison is worth something: the sleep is there, and in pcapng the slow frame.
        EXPECT_EQ(mine.records[2].event, CaptureEvent::bus_sleep);
        if (std::string(extension) == ".pcapng") {
            EXPECT_TRUE(mine.records[1].timing.too_long());
        } else {
            EXPECT_EQ(slurp(recorded), slurp(monitored));
        }
    }
}

} // namespace
} // namespace tarvek::test

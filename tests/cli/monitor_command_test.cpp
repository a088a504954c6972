#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli_harness.h"
#include "lin/lin_rules.h"
#include "serial/pty_pair.h"
#include "serial/tty_device.h"

namespace tarvek::cli {
namespace {

const std::string demo_bus = "virtual:" TARVEK_SOURCE_DIR "/examples/demo.bus";

// Per process: the same tests may run at once from several build directories.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

std::string header_of(std::uint8_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "\"00 55 %02x\"", protected_id(id));
    return text;
}

TEST(MonitorCommand, PrintsTheSimulatedClusterAsDecodeDoes) {
    const std::string csv = temp_path("tarvek_monitor.csv");
    const CliResult r = run({"monitor", "--count", "6", "--csv", csv, demo_bus});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 6u) << r.out;
    // The schedule of the example file, in order, from its first header.
    struct Expect {
        std::uint8_t id;
        const char* state;
        const char* model;
    };
    const Expect expected[] = {{0x10, "0", "2"}, {0x21, "0", "1"}, {0x05, "0", "2"},
                               {0x3D, "0", "1"}, {0x2A, "6", "0"}, {0x10, "0", "2"}};
    double last_time = -1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(field(out[i], "seq"), std::to_string(i + 1));
        EXPECT_EQ(field(out[i], "header"), header_of(expected[i].id)) << out[i];
        EXPECT_EQ(field(out[i], "state"), expected[i].state) << out[i];
        EXPECT_EQ(field(out[i], "model"), expected[i].model) << out[i];
        const double time = std::stod(field(out[i], "time"));
        EXPECT_GT(time, last_time);
        last_time = time;
    }
    EXPECT_EQ(field(out[0], "time"), "0.000000");
    EXPECT_EQ(field(out[0], "data"), "\"00 40 12 00 ff ff 00 00\"");
    // The counter byte of the door module moved between its two answers.
    EXPECT_EQ(field(out[5], "data"), "\"01 40 12 00 ff ff 00 00\"");
    EXPECT_EQ(field(out[4], "checksum"), "null");
    // Each answered frame is timed in bit times, from the stamps the receive thread gave its
    // bytes (bytes read together share one, so the figure is no exact one); a header nobody
    // answered is not timed.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 4) continue;
        const std::string bits = field(out[i], "frame_bits");
        ASSERT_FALSE(bits.empty() || bits == "null") << out[i];
        EXPECT_GE(std::stod(bits), 24.0) << out[i]; // sync to checksum, 14 bits before the sync
    }
    EXPECT_EQ(field(out[4], "frame_bits"), "null");

    std::ifstream file(csv);
    std::stringstream kept;
    kept << file.rdbuf();
    EXPECT_EQ(lines(kept.str()).size(), 7u) << kept.str(); // column names, then each record
    std::remove(csv.c_str());
}

TEST(MonitorCommand, APortThatWillNotOpenSaysWhyAndExitsTwo) {
    const CliResult missing = run({"monitor", "/dev/tarvek-no-such-adapter"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(missing.err, "CreateFile Invalid Handle value\n"
                           "/dev/tarvek-no-such-adapter: No such file or directory\n"
                           "Plug in the adapter, or choose another device.\n"
                           "Could not open communication port 'COM1'\n"
                           "Select communication port in Option->Setup Port\n");

    const std::string bad = temp_path("tarvek_bad.bus");
    std::ofstream(bad) << "slave 0x10 classic 01\nheader 0x10 0\n";
    const CliResult bad_file = run({"monitor", "virtual:" + bad});
    EXPECT_EQ(bad_file.code, 2);
    EXPECT_EQ(bad_file.err, bad + ":2: error: header: delay must be 1..10000 ms: 0\n"
                                  "Could not open communication port 'COM1'\n"
                                  "Select communication port in Option->Setup Port\n");
    std::remove(bad.c_str());

    const CliResult no_file = run({"monitor", "virtual:/no/such.bus"});
    EXPECT_EQ(no_file.code, 2);
    EXPECT_EQ(lines(no_file.err).at(1), "/no/such.bus: No such file or directory");
}

TEST(MonitorCommand, BadArgumentsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"monitor"},
        {"monitor", "--ldf", "2=examples/demo.ldf", "virtual"},
        {"monitor", "--parity", "sideways", "virtual"},
        {"monitor", "--baud", "0", "virtual"},
        {"monitor", "--count", "0", "virtual"},
        {"monitor", "--csv", "/no/such/dir/x.csv", "virtual"},
        {"monitor", "--frobnicate", "virtual"},
        // Device texts that name no device: refused before anything is opened.
        {"monitor", "COM7"},
        {"monitor", "ttyUSB0"},
        {"monitor", "virtual:examples/demo.bus?master"},
    };
    for (const auto& args : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_NE(run({"monitor", "--help"}).out.find("tarvek-cli monitor --count 20 virtual:"),
              std::string::npos);
}

// Runs monitor on a pseudo-terminal in a thread, out and err into one text so their order
// shows; the test plays the bus on the other side.
struct LiveMonitor {
    explicit LiveMonitor(const std::string& path, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"monitor", "--timeout", "10000"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path);
        thread = std::thread([this, args] {
            std::istringstream in;
            code = run_cli(args, {in, stream, stream});
        });
    }
    ~LiveMonitor() {
        if (thread.joinable()) thread.join();
    }
    // Writes a frame now and then until the monitor printed a record.
    bool wait_for_record(PtyPair& pty) {
        const std::vector<std::uint8_t> frame = {0x00, 0x55, 0x50, 0x01, 0x02, 0x03,
                                                 0x04, 0x05, 0x06, 0x07, 0x08, 0xDB};
        for (int i = 0; i < 500; ++i) {
            if (shared.text().find("\"seq\":1,") != std::string::npos) return true;
            pty.write(frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Writes `bytes`, lets the monitor read them, then stops it with Ctrl-C; the records it
    // printed.
    std::vector<std::string> write_then_interrupt(PtyPair& pty, std::vector<std::uint8_t> bytes) {
        pty.write(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGINT);
        thread.join();
        std::vector<std::string> records;
        for (const std::string& line : lines(shared.text()))
            if (!line.empty() && line[0] == '{') records.push_back(line);
        return records;
    }

    SharedText shared;
    std::ostream stream{&shared};
    int code = -1;
    std::thread thread;
};

TEST(MonitorCommand, ADeviceThatGoesAwayPrintsWhatCameThenTheMessageAndExitsOne) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LiveMonitor monitor(pty.path());
    ASSERT_TRUE(monitor.wait_for_record(pty)) << monitor.shared.text();
    pty.close_master();
    monitor.thread.join();
    EXPECT_EQ(monitor.code, 1);
    const auto out = lines(monitor.shared.text());
    std::size_t records = 0;
    for (const std::string& line : out) {
        if (line.empty() || line[0] != '{') continue; // a notice, not a record
        ++records;
        EXPECT_EQ(field(line, "state"), "0") << line;
        EXPECT_EQ(field(line, "data"), "\"01 02 03 04 05 06 07 08\"") << line;
    }
    EXPECT_GE(records, 1u);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "Communication port 'COM1' lost (" + pty.path() +
                              "): the interface was removed or closed");
}

TEST(MonitorCommand, InterruptEndsCleanlyAndReleasesThePort) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LiveMonitor monitor(pty.path());
    ASSERT_TRUE(monitor.wait_for_record(pty)) << monitor.shared.text();
    ::kill(::getpid(), SIGINT); // the handler is in place while the port is open
    monitor.thread.join();
    EXPECT_EQ(monitor.code, 0) << monitor.shared.text();
    OpenFailure failure;
    EXPECT_TRUE(TtyDevice::open(pty.path(), {}, failure)) << (failure.text ? failure.text : "");
}

std::string read_all(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The enhanced packet blocks of a pcapng file: one per record.
std::size_t pcapng_packets(const std::string& data) {
    std::size_t packets = 0;
    for (std::size_t at = 0; at + 12 <= data.size();) {
        std::uint32_t type = 0, length = 0;
        std::memcpy(&type, data.data() + at, 4);
        std::memcpy(&length, data.data() + at + 4, 4);
        if (length < 12) break;
        if (type == 6) ++packets;
        at += length;
    }
    return packets;
}

// A closed terminal (SIGHUP) ends a recording as Ctrl-C and kill do: complete.
TEST(MonitorCommand, InterruptWritesTheOpenFrameAndEveryQueuedRecordToEachOutput) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        const std::string csv = temp_path("interrupt.csv");
        const std::string pcap = temp_path("interrupt.pcapng");
        LiveMonitor monitor(pty.path(), {"--csv", csv, "--pcap", pcap});
        ASSERT_TRUE(monitor.wait_for_record(pty)) << monitor.shared.text();
        // A frame shorter than the eight bytes expected: its longest time ends it long before
        // the 10 s time-out, and the stop still finds it queued for every output.
        pty.write({0x00, 0x55, 0x50, 0x01, 0x02, 0xAC});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), signal_number);
        monitor.thread.join();
        EXPECT_EQ(monitor.code, 0) << monitor.shared.text();

        std::vector<std::string> records;
        for (const std::string& line : lines(monitor.shared.text()))
            if (!line.empty() && line[0] == '{') records.push_back(line);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(field(records.back(), "data"), "\"01 02\"") << records.back();
        EXPECT_EQ(field(records.back(), "state"), "0");
        EXPECT_EQ(lines(read_all(csv)).size(), records.size() + 1); // the column names first
        EXPECT_EQ(pcapng_packets(read_all(pcap)), records.size());
        std::remove(csv.c_str());
        std::remove(pcap.c_str());
    }
}

// Whether the blocks of a pcapng file follow each other to its very end: no block cut.
bool whole_blocks(const std::string& data) {
    std::size_t at = 0;
    while (at + 12 <= data.size()) {
        std::uint32_t length = 0;
        std::memcpy(&length, data.data() + at + 4, 4);
        if (length < 12 || length % 4 != 0) return false;
        at += length;
    }
    return at == data.size();
}

// While the monitor runs, each batch is in the files already and ends with a whole entry:
// a process killed now leaves files that read to their end.
TEST(MonitorCommand, RecordingsReachTheirFilesWholeAfterEachBatch) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string csv = temp_path("live.csv");
    const std::string pcap = temp_path("live.pcapng");
    LiveMonitor monitor(pty.path(), {"--csv", csv, "--pcap", pcap});
    ASSERT_TRUE(monitor.wait_for_record(pty)) << monitor.shared.text();
    std::string pcap_data, csv_text;
    for (int i = 0; i < 200 && pcapng_packets(pcap_data) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pcap_data = read_all(pcap);
    }
    csv_text = read_all(csv);
    ::kill(::getpid(), SIGINT);
    monitor.thread.join();
    EXPECT_GE(pcapng_packets(pcap_data), 1u);
    EXPECT_TRUE(whole_blocks(pcap_data)) << pcap_data.size() << " bytes";
    EXPECT_GE(lines(csv_text).size(), 2u) << csv_text;
    EXPECT_EQ(csv_text.substr(csv_text.size() >= 2 ? csv_text.size() - 2 : 0), "\r\n");
    std::remove(csv.c_str());
    std::remove(pcap.c_str());
}

TEST(MonitorCommand, WithADescriptionFileEachFrameHasItsLength) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LiveMonitor monitor(pty.path(), {"--ldf", TARVEK_SOURCE_DIR "/examples/demo.ldf"});
    ASSERT_TRUE(monitor.wait_for_record(pty)) << monitor.shared.text();
    // DoorLeft_Status (0x20) has three bytes in the file: whole, with a checksum of neither
    // model, it is a checksum fault, not a time-out.
    const auto records =
        monitor.write_then_interrupt(pty, {0x00, 0x55, 0x20, 0x01, 0x02, 0x03, 0x77});
    EXPECT_EQ(monitor.code, 0) << monitor.shared.text();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(field(records.back(), "header"), "\"00 55 20\"") << records.back();
    EXPECT_EQ(field(records.back(), "state_text"), "\"Checksum\"") << records.back();
    EXPECT_EQ(field(records.back(), "data"), "\"01 02 03\"") << records.back();
    EXPECT_EQ(field(records.back(), "checksum"), "\"77\"") << records.back();
}

TEST(MonitorCommand, TheOptionDecidesTheFileFormatNotTheName) {
    const std::string csv = temp_path("records.pcapng");
    const std::string pcap = temp_path("records.csv");
    const CliResult r = run({"monitor", "--count", "3", "--csv", csv, "--pcap", pcap, demo_bus});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string csv_text = read_all(csv);
    EXPECT_EQ(lines(csv_text).size(), 4u) << csv_text;
    EXPECT_EQ(csv_text.find('\0'), std::string::npos);
    const std::string pcap_data = read_all(pcap);
    ASSERT_GE(pcap_data.size(), 4u);
    EXPECT_EQ(pcap_data.substr(0, 4), std::string("\x0a\x0d\x0d\x0a"));
    EXPECT_EQ(pcapng_packets(pcap_data), 3u);
    std::remove(csv.c_str());
    std::remove(pcap.c_str());
}

TEST(MonitorCommand, OutputsThatCannotBeWrittenEndTheMonitorWithExitTwo) {
    // Without --count the monitor would run until Ctrl-C: a full output has to end it.
    const CliResult out = run_to_full_disk({"monitor", demo_bus});
    EXPECT_EQ(out.code, 2);
    EXPECT_NE(out.err.find("cannot write the output"), std::string::npos) << out.err;

    const CliResult file = run({"monitor", "--csv", "/dev/full", demo_bus});
    EXPECT_EQ(file.code, 2);
    EXPECT_NE(file.err.find("cannot write '/dev/full': No space left on device"), std::string::npos)
        << file.err;
}

} // namespace
} // namespace tarvek::cli

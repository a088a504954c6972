#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "cli_harness.h"
#include "scratch_dir.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
const std::string master_bus = "virtual:" + demo_ldf + "?master";
const std::string demo_bus = "virtual:" TARVEK_SOURCE_DIR "/examples/demo.bus";

bool have_tshark() {
    return std::system("tshark --version > /dev/null 2>&1") == 0;
}

// Two simulated clusters in one monitor: one stream in time order, each record with its port,
// and a pcapng whose interfaces are the two devices.
TEST(MultiMonitor, TwoBusesGiveOneStreamInTimeOrderWithTheirPorts) {
    test::ScratchDir dir;
    const std::string pcap = (dir.path / "rig.pcapng").string();
    const std::string csv = (dir.path / "rig.csv").string();
    const CliResult r =
        run({"monitor", "--count", "40", "--pcap", pcap, "--csv", csv, master_bus, demo_bus});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 40u);
    std::map<std::string, int> per_port;
    double last = -1;
    for (const std::string& line : out) {
        ++per_port[field(line, "port")];
        const double time = std::stod(field(line, "time"));
        EXPECT_GE(time, last) << line;
        last = time;
    }
    EXPECT_EQ(per_port.size(), 2u) << r.out;
    EXPECT_GT(per_port["1"], 5);
    EXPECT_GT(per_port["2"], 5);

    // Read back, every format keeps each record's port.
    for (const std::string& capture : {pcap, csv}) {
        SCOPED_TRACE(capture);
        const std::string back = (dir.path / "back.jsonl").string();
        const CliResult c = run({"convert", "--to", "jsonl", capture, back});
        ASSERT_EQ(c.code, 0) << c.err;
        const auto again = lines(test::read_file(back));
        ASSERT_EQ(again.size(), out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(field(again[i], "port"), field(out[i], "port")) << i;
    }
    // The figures of each bus apart: its identifiers and its totals, each line with its port.
    const CliResult stats = run({"stats", pcap});
    ASSERT_EQ(stats.code, 0) << stats.err;
    std::map<std::string, std::string> totals;
    for (const std::string& line : lines(stats.out)) {
        ASSERT_NE(field(line, "port"), "") << line;
        if (!field(line, "total").empty()) totals[field(line, "port")] = field(line, "total");
    }
    EXPECT_EQ(totals, (std::map<std::string, std::string>{{"1", std::to_string(per_port["1"])},
                                                          {"2", std::to_string(per_port["2"])}}))
        << stats.out;
    const CliResult second = run({"stats", "--port", "2", pcap});
    ASSERT_EQ(second.code, 0) << second.err;
    for (const std::string& line : lines(second.out))
        EXPECT_EQ(field(line, "port"), "2") << line;
    EXPECT_NE(second.out.find("\"total\":" + std::to_string(per_port["2"])), std::string::npos);

    const std::string asc = (dir.path / "rig.asc").string();
    ASSERT_EQ(run({"convert", pcap, asc}).code, 0);
    const std::string asc_text = test::read_file(asc);
    EXPECT_NE(asc_text.find(" L1 "), std::string::npos) << asc_text;
    EXPECT_NE(asc_text.find(" L2 "), std::string::npos) << asc_text;

    if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
    // A copy made by convert keeps the interfaces and their names.
    const std::string copy = (dir.path / "copy.pcapng").string();
    ASSERT_EQ(run({"convert", pcap, copy}).code, 0);
    for (const std::string& file : {pcap, copy}) {
        SCOPED_TRACE(file);
        const std::string fields = file + ".txt";
        const std::string command = "tshark -r '" + file +
                                    "' -T fields -E separator=, -e frame.interface_id "
                                    "-e frame.interface_name > '" +
                                    fields + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto packets = lines(test::read_file(fields));
        ASSERT_EQ(packets.size(), out.size());
        std::set<std::string> interfaces;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const std::string port = field(out[i], "port");
            const std::string device = port == "1" ? master_bus : demo_bus;
            EXPECT_EQ(packets[i], std::to_string(std::stoi(port) - 1) + "," + device) << i;
            interfaces.insert(packets[i]);
        }
        EXPECT_EQ(interfaces.size(), 2u);
    }
}

TEST(MultiMonitor, ADescriptionFileForOnePortOrForEvery) {
    const auto ports_with_frames = [](const CliResult& r) {
        std::set<std::string> ports;
        for (const std::string& line : lines(r.out))
            if (field(line, "frame").size() > 2) ports.insert(field(line, "port"));
        return ports;
    };
    const CliResult one =
        run({"monitor", "--count", "12", "--ldf", "2=" + demo_ldf, master_bus, master_bus});
    ASSERT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(ports_with_frames(one), (std::set<std::string>{"2"})) << one.out;
    const CliResult every =
        run({"monitor", "--count", "12", "--ldf", demo_ldf, master_bus, master_bus});
    ASSERT_EQ(every.code, 0) << every.err;
    EXPECT_EQ(ports_with_frames(every), (std::set<std::string>{"1", "2"})) << every.out;
}

TEST(MultiMonitor, BadPortsOfDescriptionFilesExitTwo) {
    struct Case {
        std::vector<std::string> ldf;
        const char* message;
    };
    const Case cases[] = {
        {{"3=" + demo_ldf}, "--ldf PORT"},
        {{"0=" + demo_ldf}, "--ldf PORT"},
        {{"1=" + demo_ldf, "1=" + demo_ldf}, "--ldf given twice for port 1"},
        {{demo_ldf, demo_ldf}, "--ldf FILE without a port given twice"},
        {{"2="}, "no file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"monitor", "--count", "1"};
        for (const std::string& l : c.ldf) {
            args.push_back("--ldf");
            args.push_back(l);
        }
        args.push_back(master_bus);
        args.push_back(master_bus);
        const CliResult r = run(args);
        EXPECT_EQ(r.code, exit_cannot_run) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A device that goes away ends every port: what came on both is printed, the frame still open
// on the other one finished, and the message of the lost port comes last.
TEST(MultiMonitor, ALostDeviceEndsEveryPortWithItsMessage) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SharedText shared_out;
    std::ostream out(&shared_out);
    std::ostringstream err;
    int code = -1;
    std::thread monitor([&] {
        std::istringstream in;
        code = run_cli({"monitor", "--timeout", "10000", master_bus, pty.path()}, {in, out, err});
    });
    // Whole frames until port 2 shows one, then a header whose answer never ends: the
    // time-out is far off.
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        pty.write({0x00, 0x55, 0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xDB});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = shared_out.text().find("\"port\":2,") != std::string::npos;
    }
    ASSERT_TRUE(seen);
    pty.write({0x00, 0x55, 0x50, 0x11});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.close_master();
    monitor.join();
    EXPECT_EQ(code, exit_input_errors);
    std::map<std::string, int> per_port;
    std::string last_of_port_2;
    for (const std::string& line : lines(shared_out.text())) {
        ++per_port[field(line, "port")];
        if (field(line, "port") == "2") last_of_port_2 = line;
    }
    EXPECT_GT(per_port["1"], 0) << shared_out.text();
    EXPECT_GE(per_port["2"], 2) << shared_out.text(); // whole frames and the open one
    EXPECT_EQ(field(last_of_port_2, "state_text"), "\"Timeout\"") << last_of_port_2;
    const auto messages = lines(err.str());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Communication port 'COM2' lost (" + pty.path() +
                                   "): the interface was removed or closed");
}

// The second device will not open: nothing runs, as with one device.
TEST(MultiMonitor, ADeviceThatWillNotOpenEndsTheMonitorWithExitTwo) {
    const CliResult r = run({"monitor", "--count", "1", master_bus, "/nonexistent/tty"});
    EXPECT_EQ(r.code, exit_cannot_run);
    EXPECT_NE(r.err.find("COM2"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
} // namespace tarvek::cli

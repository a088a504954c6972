#include <gtest/gtest.h>

#include <sys/stat.h>

#include "device/open_device.h"
#include "lin/lin_rules.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

const std::string could_not_open_com3 =
    "Could not open communication port 'COM3'\nSelect communication port in Option->Setup Port";
const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

std::unique_ptr<Device> open_with(const std::string& device, MessageLog& log, Clock& clock,
                                  const std::string& port = "COM3") {
    DeviceRequest request;
    request.port_name = port;
    request.device = device;
    return standard_device_opener(clock)(request, log.sink());
}

// What a bus sends by itself in `us` microseconds: a simulated master's headers.
std::vector<RxByte> unasked_bytes(Device& bus, ManualClock& clock, std::int64_t us) {
    clock.advance(us);
    std::vector<RxByte> bytes;
    bus.read(bytes, 0);
    return bytes;
}

TEST(StandardDeviceOpener, EveryVirtualFormOpensItsBus) {
    test::ScratchDir dir;
    const std::string bus_file = (dir.path / "open.bus").string();
    test::write_file(bus_file, "interface 2\n");
    ManualClock clock;
    MessageLog log;

    auto echo = open_with("virtual", log, clock);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->name(), "virtual");
    ASSERT_TRUE(echo->write(std::vector<std::uint8_t>{0x80}));
    const auto echoed = unasked_bytes(*echo, clock, 1000);
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ(echoed[0].byte, 0x80);

    auto from_file = open_with("virtual:" + bus_file, log, clock);
    ASSERT_TRUE(from_file);
    EXPECT_EQ(from_file->name(), "virtual:" + bus_file);
    EXPECT_TRUE(from_file->cts()); // the file's interface kind 2

    // Slaves only: nothing on the bus until a master sends a header.
    auto slaves = open_with("virtual:" + demo_ldf, log, clock);
    ASSERT_TRUE(slaves);
    EXPECT_TRUE(unasked_bytes(*slaves, clock, 50'000).empty());

    // With the simulated master: break, sync, then the first frame of the chosen table (a
    // node configuration entry is a master request).
    struct Case {
        std::string options;
        std::uint8_t first_id;
    };
    for (const Case& c : {Case{"?master", 0x10}, Case{"?master=Normal", 0x10},
                          Case{"?master=Configuration", 0x3C}}) {
        auto live = open_with("virtual:" + demo_ldf + c.options, log, clock);
        ASSERT_TRUE(live) << c.options;
        const auto bytes = unasked_bytes(*live, clock, 50'000);
        ASSERT_GE(bytes.size(), 3u) << c.options;
        EXPECT_EQ(bytes[0].error, line_error::brk);
        EXPECT_EQ(bytes[1].byte, 0x55);
        EXPECT_EQ(bytes[2].byte, protected_id(c.first_id)) << c.options;
    }
    EXPECT_TRUE(log.messages.empty());
}

TEST(StandardDeviceOpener, FailuresAreToldWithTheReasonThenThePort) {
    test::ScratchDir dir;
    const std::string folder = dir.path.string();
    const std::string text_ldf = (dir.path / "text.ldf").string();
    test::write_file(text_ldf, "hello world\n");
    const std::string bad_bus = (dir.path / "bad.bus").string();
    test::write_file(bad_bus, "slave 0x10 classic 01\nheader 0x10 0\n");
    const std::string fifo = (dir.path / "nobody-writes.bus").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ManualClock clock;
    struct Case {
        std::string device;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"/dev/tarvek-no-such-adapter",
         "CreateFile Invalid Handle value\n/dev/tarvek-no-such-adapter: No such file or directory"},
        {"/", "GetCommState\n/: Is a directory"},
        {"virtual:/no/such.bus", "CreateFile Invalid Handle value\n/no/such.bus: No such file or "
                                 "directory"},
        {"virtual:" + folder, "GetCommState\n" + folder + ": Is a directory"},
        {"virtual:" + bad_bus, bad_bus + ":2: error: header: delay must be 1..10000 ms: 0"},
        {"virtual:" + text_ldf, text_ldf + ": error: Garbage at the end: helloworld\n" + text_ldf +
                                    ": no frame to simulate"},
        {"virtual:" + demo_ldf + "?master=Nope", demo_ldf + ": no schedule table 'Nope'"},
        {"virtual:/dev/zero", "/dev/zero: not a regular file, so not a bus file"},
        {"virtual:" + fifo, fifo + ": not a regular file, so not a bus file"},
        {"COM7", "COM7: the ports are COM1..COM6"},
        {"virtual:demo.bus?master", "virtual:demo.bus?master: ?master is for description files"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        EXPECT_FALSE(open_with(c.device, log, clock)) << c.device;
        ASSERT_EQ(log.messages.size(), 2u) << c.device;
        EXPECT_EQ(log.messages[0].substr(0, c.reason.size()), c.reason) << c.device;
        EXPECT_EQ(log.messages[1], could_not_open_com3);
    }
    // A name that is no port has no default device to open.
    MessageLog log;
    EXPECT_FALSE(open_with("", log, clock, "COM9"));
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "pComPortFile==NULL\nChoose a device for the port.");
}

TEST(StandardDeviceOpener, AGarbageBusFileShowsItsFirstErrorsOnly) {
    test::ScratchDir dir;
    const std::string garbage = (dir.path / "garbage.bus").string();
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "\x7f"
                "ELF\x01\x02 binary\n";
    test::write_file(garbage, text);
    ManualClock clock;
    MessageLog log;
    EXPECT_FALSE(open_with("virtual:" + garbage, log, clock));
    ASSERT_EQ(log.messages.size(), 2u);
    const std::string& reason = log.messages[0];
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 20);
    EXPECT_NE(reason.find(garbage + ":20: error: unknown entry"), std::string::npos);
    EXPECT_EQ(reason.find(garbage + ":21:"), std::string::npos);
    EXPECT_NE(reason.find(garbage + ": 480 more errors"), std::string::npos) << reason;
}

TEST(ReadBusFile, ReadsUpToTheLimitAndNoFurther) {
    test::ScratchDir dir;
    const std::string path = (dir.path / "big.bus").string();
    std::string error;
    int error_number = 0;
    test::write_file(path, std::string(bus_file_limit, '#'));
    const auto at_limit = read_bus_file(path, error, error_number);
    ASSERT_TRUE(at_limit) << error;
    EXPECT_EQ(at_limit->size(), bus_file_limit);

    test::write_file(path, std::string(bus_file_limit + 1, '#'));
    EXPECT_FALSE(read_bus_file(path, error, error_number));
    EXPECT_EQ(error_number, 0);
    EXPECT_EQ(error, path + ": larger than 4 MB, too large for a bus file");
}

} // namespace
} // namespace tarvek

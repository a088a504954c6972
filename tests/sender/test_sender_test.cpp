#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sender/test_sender.h"
#include "serial/scripted_device.h"

namespace tarvek {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = ScriptedDevice::Event::Kind;

// A transceiver without a receive thread over a device that records what is written.
struct Bench {
    explicit Bench(bool opens = true) {
        PortSettings settings;
        settings.open_flag = 0;
        TransceiverEnvironment env;
        env.clock = &clock;
        env.opener = [this, opens](const DeviceRequest&, const MessageSink&) {
            std::unique_ptr<Device> owned;
            if (opens) {
                auto d = std::make_unique<ScriptedDevice>();
                device = d.get();
                owned = std::move(d);
            }
            return owned;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
        if (device) skip = device->events().size();
    }
    // Each frame since the last call: the bytes written, "brk" marked as 0x100.
    std::vector<std::vector<int>> frames() {
        std::vector<std::vector<int>> out;
        const auto events = device->events();
        for (std::size_t i = skip; i < events.size(); ++i) {
            if (events[i].kind == Kind::break_on) out.push_back({0x100});
            if (events[i].kind == Kind::write) {
                if (out.empty() || out.back().size() != 1 || out.back()[0] != 0x100)
                    out.emplace_back();
                out.back().insert(out.back().end(), events[i].bytes.begin(), events[i].bytes.end());
            }
        }
        skip = events.size();
        return out;
    }

    ManualClock clock;
    ScriptedDevice* device = nullptr;
    std::unique_ptr<CTransceiver_Lin> transceiver;
    std::size_t skip = 0;
};

constexpr int brk = 0x100;

TEST(TestSender, SendPutsIdentifierDataAndChecksumOnTheWire) {
    struct Case {
        const char* data;
        DataFormat format;
        const char* id;
        ChecksumModel model;
        std::vector<int> wire;
        std::uint8_t expected_length;
    };
    const std::vector<Case> cases = {
        {"11 22 33",
         DataFormat::hex_byte,
         "10",
         ChecksumModel::classic,
         {brk, 0x55, 0x50, 0x11, 0x22, 0x33, 0x99},
         3},
        {"11 22 33",
         DataFormat::hex_byte,
         "10",
         ChecksumModel::enhanced,
         {brk, 0x55, 0x50, 0x11, 0x22, 0x33, 0x49},
         3},
        {"1 2",
         DataFormat::decimal_byte,
         "10",
         ChecksumModel::enhanced,
         {brk, 0x55, 0x50, 1, 2, 0xAC},
         0},
        {"0 0 0 0 0 0 0 0",
         DataFormat::decimal_byte,
         "32",
         ChecksumModel::classic,
         {brk, 0x55, 0x32, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         0},
        {"0 0",
         DataFormat::decimal_integer,
         "32",
         ChecksumModel::classic,
         {brk, 0x55, 0x32, 0, 0, 0, 0, 0xFF},
         4},
        // An identifier above 0x3F goes out as its low six bits.
        {"", DataFormat::hex_byte, "7c", ChecksumModel::classic, {brk, 0x55, 0x3C}, 0},
        {"", DataFormat::hex_byte, "", ChecksumModel::classic, {brk, 0x55, 0x80}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " id " + c.id);
        Bench bench;
        TestSender sender;
        const MasterDataRead read = sender.read_master_data(c.data, c.format);
        const auto length = static_cast<unsigned>(read.length);
        EXPECT_EQ(sender.send(bench.transceiver.get(), {c.id, length, c.model, false}),
                  TestSender::Outcome::sent);
        EXPECT_EQ(bench.frames(), std::vector<std::vector<int>>{c.wire});
        EXPECT_EQ(bench.transceiver->expected_length(), c.expected_length);
        EXPECT_EQ(bench.transceiver->send_twice(), 0);
        EXPECT_FALSE(sender.second_copy_pending());
    }
}

TEST(TestSender, LengthZeroSendsTheHeaderAloneAndLengthIsCappedAtEight) {
    Bench bench;
    TestSender sender;
    sender.read_master_data("1 2 3 4 5 6 7 8", DataFormat::hex_byte);
    sender.send(bench.transceiver.get(), {"3c", 0, ChecksumModel::classic, false});
    sender.send(bench.transceiver.get(), {"10", 12, ChecksumModel::classic, false});
    const auto frames = bench.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (std::vector<int>{brk, 0x55, 0x3C}));
    EXPECT_EQ(frames[1], (std::vector<int>{brk, 0x55, 0x50, 1, 2, 3, 4, 5, 6, 7, 8, 0xDB}));
    EXPECT_EQ(bench.transceiver->expected_length(), 8);
}

TEST(TestSender, UnreadableIdentifierKeepsThePreviousOne) {
    Bench bench;
    TestSender sender;
    sender.send(bench.transceiver.get(), {"21", 0, ChecksumModel::classic, false});
    sender.send(bench.transceiver.get(), {"zz", 0, ChecksumModel::classic, false});
    EXPECT_EQ(sender.buffer()[0], 0x21);
    sender.send(bench.transceiver.get(), {"", 0, ChecksumModel::classic, false});
    EXPECT_EQ(sender.buffer()[0], 0x00);
}

TEST(TestSender, SecondCopyIsTheFirstUnchangedWithLengthEight) {
    Bench bench;
    TestSender sender;
    sender.read_master_data("1 2", DataFormat::hex_byte);
    EXPECT_EQ(sender.send(bench.transceiver.get(), {"10", 2, ChecksumModel::enhanced, true}),
              TestSender::Outcome::sent);
    EXPECT_EQ(bench.transceiver->send_twice(), 1);
    EXPECT_EQ(bench.transceiver->expected_length(), 0);
    ASSERT_TRUE(sender.second_copy_pending());
    // The text changes before the copy goes out; the copy does not follow it.
    sender.read_master_data("7 7 7", DataFormat::hex_byte);
    EXPECT_EQ(sender.send_second_copy(bench.transceiver.get()), TestSender::Outcome::sent);
    EXPECT_FALSE(sender.second_copy_pending());
    EXPECT_EQ(bench.transceiver->expected_length(), 8);
    const std::vector<int> first = {brk, 0x55, 0x50, 1, 2, 0xAC};
    EXPECT_EQ(bench.frames(), (std::vector<std::vector<int>>{first, first}));

    sender.send(bench.transceiver.get(), {"10", 2, ChecksumModel::enhanced, false});
    EXPECT_EQ(bench.transceiver->send_twice(), 0);
    EXPECT_FALSE(sender.second_copy_pending());
}

TEST(TestSender, FixedFrames) {
    Bench bench;
    TestSender sender;
    sender.send_testframe(bench.transceiver.get(), ChecksumModel::classic);
    EXPECT_EQ(bench.transceiver->expected_length(), 4);
    sender.send_testframe(bench.transceiver.get(), ChecksumModel::enhanced);
    sender.send_sleep(bench.transceiver.get());
    EXPECT_EQ(bench.transceiver->expected_length(), 8);
    sender.send_wakeup(bench.transceiver.get());
    const auto frames = bench.frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (std::vector<int>{brk, 0x55, 0x20, 0x00, 0x22, 0x33, 0x44, 0x66}));
    EXPECT_EQ(frames[1], (std::vector<int>{brk, 0x55, 0x20, 0x00, 0x22, 0x33, 0x44, 0x46}));
    EXPECT_EQ(frames[2], (std::vector<int>{brk, 0x55, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(frames[3], (std::vector<int>{0x80})); // no break before the wake-up byte
    // The fixed frames leave the typed frame alone.
    EXPECT_EQ(sender.buffer(), FrameBuffer{});
}

TEST(TestSender, NothingToSendThroughIsReported) {
    TestSender sender;
    EXPECT_EQ(sender.send(nullptr, {"10", 0, ChecksumModel::classic, true}),
              TestSender::Outcome::no_transceiver);
    EXPECT_FALSE(sender.second_copy_pending());
    EXPECT_EQ(sender.send_wakeup(nullptr), TestSender::Outcome::no_transceiver);

    Bench closed(false);
    EXPECT_EQ(sender.send(closed.transceiver.get(), {"10", 0, ChecksumModel::classic, true}),
              TestSender::Outcome::not_written);
    EXPECT_FALSE(sender.second_copy_pending());
    EXPECT_EQ(sender.send_sleep(closed.transceiver.get()), TestSender::Outcome::not_written);
    EXPECT_EQ(TestSender::outcome_text(TestSender::Outcome::no_transceiver),
              "Nothing sent: no port is set up (Setup Port).");
    EXPECT_EQ(TestSender::outcome_text(TestSender::Outcome::not_written),
              "Nothing sent: the port is not open.");
    EXPECT_TRUE(TestSender::outcome_text(TestSender::Outcome::sent).empty());
}

TEST(TestFrames, ExpectedResponseLengthFollowsTheIdentifierCoding) {
    struct Case {
        std::uint8_t id;
        unsigned length;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        {0x32, 8, 0}, {0x32, 4, 4}, {0x3F, 8, 0}, {0x30, 2, 2}, {0x20, 4, 0}, {0x2F, 8, 8},
        {0x00, 2, 0}, {0x1F, 2, 0}, {0x1F, 1, 1}, {0x10, 0, 0}, {0x72, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expected_response_length(c.id, c.length), c.expected)
            << int(c.id) << " " << c.length;
}

TEST(TestFrames, IdentifierReadsAsTwoHexDigits) {
    EXPECT_EQ(read_identifier(""), 0);
    EXPECT_EQ(read_identifier("3c"), 0x3C);
    EXPECT_EQ(read_identifier("3C"), 0x3C);
    EXPECT_EQ(read_identifier(" 7"), 0x07);
    EXPECT_EQ(read_identifier("ff"), 0xFF);
    EXPECT_EQ(read_identifier("zz"), std::nullopt);
    EXPECT_EQ(read_identifier(" "), std::nullopt);
}

} // namespace
} // namespace tarvek

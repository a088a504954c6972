#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "frame_records.h"
#include "lin/lin_rules.h"
#include "lin/transceiver_lin.h"
#include "pty_pair.h"
#include "serial/termios2.h"
#include "serial/tty_device.h"

namespace tarvek {
namespace {

// Reads until `count` bytes came or a generous bound passed.
std::vector<RxByte> read_bytes(Device& device, std::size_t count) {
    std::vector<RxByte> out;
    for (int i = 0; i < 500 && out.size() < count; ++i)
        if (device.read(out, 10) == ReadStatus::closed) break;
    return out;
}

struct TtyDeviceTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(pty.ok()) << "no pseudo-terminals here"; }

    std::unique_ptr<TtyDevice> open(LineSettings line = {}) {
        auto device = TtyDevice::open(pty.path(), line, failure);
        EXPECT_TRUE(device) << (failure.text ? failure.text : "") << " " << failure.error_number;
        return device;
    }

    PtyPair pty;
    OpenFailure failure;
};

TEST_F(TtyDeviceTest, EveryByteArrivesInOrderAndGoesOutUnchanged) {
    auto device = open();
    ASSERT_TRUE(device);
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    all.push_back(0xFF);
    all.push_back(0xFF); // 0xFF twice in a row must stay two bytes
    pty.write(all);
    const auto got = read_bytes(*device, all.size());
    ASSERT_EQ(got.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(got[i].byte, all[i]) << i;
        EXPECT_EQ(got[i].error, line_error::none) << i;
    }
    // Output is raw too: no newline translation, 0xFF as it is.
    EXPECT_TRUE(device->write(all));
    EXPECT_EQ(pty.read(all.size()), all);
    // A pseudo-terminal has no modem lines: the interface reads as kind 0.
    EXPECT_FALSE(device->has_modem_lines());
    EXPECT_FALSE(device->cts());
}

TEST_F(TtyDeviceTest, EveryRateOfThePortSetupListIsAppliedExactly) {
    for (std::uint32_t rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 10400u, 10417u, 14400u,
                               19200u, 38400u, 56000u, 57600u, 115200u, 128000u, 256000u}) {
        LineSettings line;
        line.baud_rate = rate;
        auto device = open(line);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->line_settings().baud_rate, rate);
    }
}

TEST_F(TtyDeviceTest, StopBitsAndRawModeWithMarksAreApplied) {
    // A pseudo-terminal forces eight data bits without parity, so only the stop bits and
    // the input flags can be read back from the kernel here.
    for (std::uint8_t stop_bits = 0; stop_bits <= 1; ++stop_bits) {
        // Opened before the device takes the port exclusively; it sees the same termios.
        const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        auto device = open(LineSettings{10400, 0, stop_bits, 8});
        ASSERT_TRUE(device);
        EXPECT_EQ(device->line_settings().stop_bits, stop_bits);
        Termios2 tio{};
        ASSERT_EQ(::ioctl(fd, tcgets2_request, &tio), 0);
        ::close(fd);
        EXPECT_EQ(tio.c_iflag & (PARMRK | INPCK), tcflag_t{PARMRK | INPCK});
        EXPECT_EQ(tio.c_iflag & (IGNBRK | BRKINT | IGNPAR | ISTRIP | ICRNL | IXON), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
}

TEST(LineTermios, EveryCharacterFormatRoundTrips) {
    for (std::uint8_t parity = 0; parity <= 4; ++parity) {
        for (std::uint8_t data_bits = 5; data_bits <= 8; ++data_bits) {
            for (std::uint8_t stop_bits = 0; stop_bits <= 1; ++stop_bits) {
                Termios2 tio{};
                tio.c_cflag = CRTSCTS | PARENB | PARODD | CMSPAR | CS5; // left over from before
                apply_line_settings(tio, LineSettings{10400, parity, stop_bits, data_bits});
                const LineSettings back = line_settings_of(tio);
                EXPECT_EQ(back.parity, parity);
                EXPECT_EQ(back.data_bits, data_bits);
                EXPECT_EQ(back.stop_bits, stop_bits);
                EXPECT_EQ(back.baud_rate, 10400u);
                EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
            }
        }
    }
    // Mark and space are stick parity: CMSPAR with PARODD choosing the level.
    Termios2 mark{}, space{};
    apply_line_settings(mark, LineSettings{19200, 3, 0, 8});
    apply_line_settings(space, LineSettings{19200, 4, 0, 8});
    EXPECT_EQ(mark.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t{PARENB | PARODD | CMSPAR});
    EXPECT_EQ(space.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t{PARENB | CMSPAR});
    // A rate of 0 would hang the line up.
    Termios2 zero{};
    apply_line_settings(zero, LineSettings{0, 0, 0, 8});
    EXPECT_EQ(zero.c_ospeed, 19200u);
}

TEST_F(TtyDeviceTest, ASecondOpenIsRefusedUntilTheFirstCloses) {
    auto first = open();
    ASSERT_TRUE(first);
    OpenFailure second_failure;
    EXPECT_FALSE(TtyDevice::open(pty.path(), {}, second_failure));
    EXPECT_STREQ(second_failure.text, open_text::already_exist);
    EXPECT_EQ(second_failure.path, pty.path());
    EXPECT_NE(second_failure.error_number, 0);
    first.reset();
    EXPECT_TRUE(open());
}

TEST(TtyDeviceOpen, PathsThatAreNoSerialDeviceSayWhy) {
    const std::string file =
        ::testing::TempDir() + std::to_string(::getpid()) + "_tarvek_not_a_tty";
    std::ofstream(file) << "x";
    struct Case {
        std::string path;
        const char* text;
        int error_number;
    };
    const Case cases[] = {
        {"/dev/tarvek-no-such-adapter", open_text::invalid_handle, ENOENT},
        {file, open_text::comm_state, ENOTTY},
        {"/", open_text::comm_state, EISDIR},
        {"", open_text::no_file, 0},
    };
    for (const Case& c : cases) {
        OpenFailure failure;
        EXPECT_FALSE(TtyDevice::open(c.path, {}, failure)) << c.path;
        EXPECT_STREQ(failure.text, c.text) << c.path;
        EXPECT_EQ(failure.error_number, c.error_number) << c.path;
    }
    std::remove(file.c_str());
}

// Passes everything through and counts what the receive thread took.
class CountingDevice final : public Device {
  public:
    explicit CountingDevice(std::unique_ptr<Device> inner) : inner_(std::move(inner)) {}
    ReadStatus read(std::vector<RxByte>& out, int timeout_ms) override {
        ++reads;
        const std::size_t before = out.size();
        const ReadStatus status = inner_->read(out, timeout_ms);
        bytes += out.size() - before;
        return status;
    }
    bool write(std::span<const std::uint8_t> b) override { return inner_->write(b); }
    void set_break(bool on) override { inner_->set_break(on); }
    bool has_modem_lines() const override { return inner_->has_modem_lines(); }
    bool cts() override { return inner_->cts(); }
    void set_dtr(bool on) override { inner_->set_dtr(on); }
    void set_rts(bool on) override { inner_->set_rts(on); }
    void purge() override { inner_->purge(); }
    LineSettings line_settings() const override { return inner_->line_settings(); }
    std::string name() const override { return inner_->name(); }

    std::atomic<std::size_t> reads{0};
    std::atomic<std::size_t> bytes{0};

  private:
    std::unique_ptr<Device> inner_;
};

template <class Condition> bool wait_for(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST_F(TtyDeviceTest, PeerGoneMidFrameFinishesTheRecordTellsOnceAndStopsReading) {
    CountingDevice* counting = nullptr;
    MessageLog log;
    TransceiverEnvironment env;
    env.realtime = false;
    env.sink = log.sink();
    env.opener = [&](const DeviceRequest& request, const MessageSink&) -> std::unique_ptr<Device> {
        OpenFailure f;
        auto tty = TtyDevice::open(request.device, request.line, f);
        if (!tty) return nullptr;
        auto wrapped = std::make_unique<CountingDevice>(std::move(tty));
        counting = wrapped.get();
        return wrapped;
    };
    PortSettings settings;
    settings.device = pty.path();
    settings.timeout_ms = 60'000; // only the loss may end the frame
    CTransceiver_Lin transceiver(settings, env);
    ASSERT_TRUE(transceiver.port_open());
    EXPECT_EQ(transceiver.interface_kind(), interface_kind::plain);

    // 0x00 0x55 starts a frame (a break the line did not flag), then a header and part of a
    // response: the adapter goes away before the checksum.
    pty.write({0x00, 0x55, 0x50, 0x11, 0x22});
    ASSERT_TRUE(wait_for([&] { return counting->bytes.load() == 5; }));
    pty.close_master();
    ASSERT_TRUE(wait_for([&] { return transceiver.device_lost(); }));

    // The thread has ended: no more reads however long we look.
    ASSERT_TRUE(wait_for([&] {
        const std::size_t reads = counting->reads.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return counting->reads.load() == reads;
    }));
    LinFrameRecord record;
    ASSERT_TRUE(test::take_record(transceiver.queue(), record));
    EXPECT_EQ(record.header[1], 0x55);
    EXPECT_EQ(record.header[2], 0x50);
    // Cut by the end of the line: both bytes that came are data, none is taken as checksum.
    EXPECT_EQ(record.state, FrameState::timeout);
    EXPECT_EQ(record.data_length, 2);
    EXPECT_EQ(record.data[1], 0x22);
    EXPECT_FALSE(test::take_record(transceiver.queue(), record));
    EXPECT_FALSE(transceiver.send_frame({0x10, {}, ChecksumModel::classic, 8}));

    transceiver.close();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find(pty.path()), std::string::npos);
    EXPECT_NE(log.messages[0].find("lost"), std::string::npos);
}

TEST_F(TtyDeviceTest, ReadAfterHangUpSaysClosedAtOnce) {
    auto device = open();
    ASSERT_TRUE(device);
    pty.close_master();
    std::vector<RxByte> out;
    EXPECT_EQ(device->read(out, 5000), ReadStatus::closed);
    EXPECT_EQ(device->read(out, 5000), ReadStatus::closed);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(device->write(std::vector<std::uint8_t>{0x55}));
}

} // namespace
} // namespace tarvek

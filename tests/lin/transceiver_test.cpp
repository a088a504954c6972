#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame_records.h"
#include "lin/lin_rules.h"
#include "lin/transceiver_lin.h"
#include "serial/scripted_device.h"

namespace tarvek {
namespace {

using Kind = ScriptedDevice::Event::Kind;

// A transceiver over a scripted device on a hand-stepped clock.
struct Rig {
    explicit Rig(ScriptedDevice::Cts cts, PortSettings settings = {}, bool thread = false) {
        settings.open_flag = thread ? 1 : 0;
        TransceiverEnvironment env;
        env.clock = &clock;
        env.sink = log.sink();
        env.realtime = false;
        env.opener = [this, cts](const DeviceRequest& request, const MessageSink&) {
            this->request = request;
            auto d = std::make_unique<ScriptedDevice>(cts, request.line);
            device = d.get();
            return d;
        };
        transceiver = std::make_unique<CTransceiver_Lin>(settings, env);
    }

    // The events of the last send only: the identifier, then the data bytes.
    std::vector<ScriptedDevice::Event> send(std::vector<std::uint8_t> buffer,
                                            ChecksumModel model = ChecksumModel::classic,
                                            std::uint8_t expected_length = 8) {
        return events_of([&] {
            transceiver->send_frame(SendRequest::from_buffer(buffer, model, expected_length));
        });
    }
    std::vector<ScriptedDevice::Event> wakeup() {
        return events_of([&] { transceiver->send_wakeup(); });
    }
    template <typename Send> std::vector<ScriptedDevice::Event> events_of(Send send) {
        const std::size_t before = device->events().size();
        send();
        auto all = device->events();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    ManualClock clock{1'000'000};
    MessageLog log;
    DeviceRequest request;
    ScriptedDevice* device = nullptr;
    std::unique_ptr<CTransceiver_Lin> transceiver;
};

std::vector<std::uint8_t> written(const std::vector<ScriptedDevice::Event>& events) {
    std::vector<std::uint8_t> out;
    for (const auto& e : events)
        if (e.kind == Kind::write) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

TEST(Transceiver, DetectsTheInterfaceKind) {
    struct Case {
        ScriptedDevice::Cts cts;
        std::uint8_t kind;
    };
    for (auto [cts, kind] :
         {Case{ScriptedDevice::Cts::never, 0}, Case{ScriptedDevice::Cts::with_dtr, 1},
          Case{ScriptedDevice::Cts::always, 2}}) {
        // RTS follows the RTS mode: on for a delimiter of 10 bits or less, off for 11..16; on
        // kind 2 DTR is set the same way and the phase follows it.
        for (const std::uint32_t delimiter : {1u, 12u}) {
            PortSettings settings;
            settings.delimiter_bits = delimiter;
            Rig rig(cts, settings);
            EXPECT_TRUE(rig.transceiver->port_open());
            EXPECT_EQ(rig.transceiver->interface_kind(), kind);
            const bool mode = delimiter <= 10;
            bool rts_on = !mode; // a missing RTS event fails too
            for (const auto& e : rig.device->events())
                if (e.kind == Kind::rts) rts_on = e.on;
            EXPECT_EQ(rts_on, mode) << "delimiter " << delimiter;
            EXPECT_EQ(rig.transceiver->dtr_phase(), kind == 2 && mode ? 1 : 0)
                << "delimiter " << delimiter;
        }
    }
}

TEST(Transceiver, PassesPortAndLineSettingsToTheDevice) {
    PortSettings s;
    s.port_name = "COM4";
    s.device = "/dev/ttyUSB1";
    s.baud_rate = 10400;
    s.parity = 2;
    Rig rig(ScriptedDevice::Cts::never, s);
    EXPECT_EQ(rig.request.port_name, "COM4");
    EXPECT_EQ(rig.request.device, "/dev/ttyUSB1");
    EXPECT_EQ(rig.request.line.baud_rate, 10400u);
    EXPECT_EQ(rig.request.line.parity, 2);
}

TEST(Transceiver, BytesWrittenPerKind) {
    const std::vector<std::uint8_t> buffer = {0x10, 0x01, 0x02};
    struct Case {
        ScriptedDevice::Cts cts;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {ScriptedDevice::Cts::never, {0x55, 0x50, 0x01, 0x02, 0xAC}},
        {ScriptedDevice::Cts::with_dtr, {0x55, 0xD5, 0x55, 0x50, 0x01, 0x02, 0xAC}},
        {ScriptedDevice::Cts::always, {0x00, 0xFC, 0x55, 0x50, 0x01, 0x02, 0xAC}},
    };
    for (const auto& c : cases) {
        Rig rig(c.cts);
        EXPECT_EQ(written(rig.send(buffer, ChecksumModel::enhanced)), c.bytes);
        EXPECT_TRUE(rig.transceiver->master_response());
    }
}

TEST(Transceiver, KindZeroMakesTheBreakOnTheLineWithTimedWaits) {
    PortSettings s;
    s.baud_rate = 10000; // 100 us a bit
    s.break_bits = 13;
    s.delimiter_bits = 2;
    Rig rig(ScriptedDevice::Cts::never, s);
    const std::int64_t before = rig.clock.now();
    const auto events = rig.send({0x3C, 0, 0, 0, 0, 0, 0, 0, 0}, ChecksumModel::enhanced);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::break_on);
    EXPECT_EQ(events[1].kind, Kind::break_off);
    EXPECT_EQ(events[2].kind, Kind::write);
    EXPECT_EQ(rig.clock.now() - before, 1500); // 13 + 2 bits at 100 us
    EXPECT_EQ(written(events).back(), enhanced_checksum(0x3C, std::vector<std::uint8_t>(8, 0)));
}

TEST(Transceiver, HeaderOnlyHasNoChecksumAndWakeupIsOneByte) {
    Rig rig(ScriptedDevice::Cts::never);
    EXPECT_EQ(written(rig.send({0x3D})), (std::vector<std::uint8_t>{0x55, 0x7D}));
    EXPECT_FALSE(rig.transceiver->master_response());
    const auto wake = rig.wakeup();
    ASSERT_EQ(wake.size(), 1u); // no break, no line changes
    EXPECT_EQ(wake[0].bytes, (std::vector<std::uint8_t>{0x80}));
}

TEST(Transceiver, DtrTogglesOnKindsOneAndTwo) {
    for (auto cts : {ScriptedDevice::Cts::with_dtr, ScriptedDevice::Cts::always}) {
        Rig rig(cts);
        const std::uint8_t phase = rig.transceiver->dtr_phase();
        auto first = rig.send({0x01});
        EXPECT_NE(rig.transceiver->dtr_phase(), phase);
        rig.send({0x01});
        EXPECT_EQ(rig.transceiver->dtr_phase(), phase);
        // Kind 2 pulses DTR (opposite of the RTS mode and back) before the toggle.
        std::vector<bool> dtr;
        for (const auto& e : first)
            if (e.kind == Kind::dtr) dtr.push_back(e.on);
        if (cts == ScriptedDevice::Cts::always)
            EXPECT_EQ(dtr, (std::vector<bool>{false, true, false})); // phase was 1: cleared
        else
            EXPECT_EQ(dtr, (std::vector<bool>{true}));
    }
}

TEST(Transceiver, RefusedBreakPairFallsBackWithTheMessage) {
    PortSettings s;
    s.break_bits = 10;
    s.delimiter_bits = 1;
    Rig rig(ScriptedDevice::Cts::always, s);
    ASSERT_EQ(rig.log.messages.size(), 1u);
    EXPECT_EQ(
        rig.log.messages[0],
        "Error calculating header bytes! Default values for SynchBreak and Delimiter are used!");
    EXPECT_EQ(rig.transceiver->settings().break_bits, 13u);
    EXPECT_EQ(rig.transceiver->settings().delimiter_bits, 1u);
    EXPECT_EQ(rig.transceiver->header_bytes().count, 2);
}

TEST(Transceiver, PortThatDoesNotOpenSendsNothing) {
    MessageLog log;
    TransceiverEnvironment env;
    env.sink = log.sink();
    env.opener = [](const DeviceRequest&, const MessageSink& sink) -> std::unique_ptr<Device> {
        sink("Could not open");
        return nullptr;
    };
    CTransceiver_Lin t(PortSettings{}, env);
    EXPECT_FALSE(t.port_open());
    EXPECT_FALSE(t.send_frame({0x10, {}, ChecksumModel::classic, 8}));
    EXPECT_FALSE(t.send_wakeup());
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Could not open"}));
}

TEST(Transceiver, TheLastSendsExpectedLengthAndTheSendTwiceFlagAreHeld) {
    Rig rig(ScriptedDevice::Cts::never);
    EXPECT_EQ(rig.transceiver->expected_length(), 8);
    rig.send({0x10}, ChecksumModel::classic, 4);
    EXPECT_EQ(rig.transceiver->expected_length(), 4);
    rig.send({0x10, 1, 2}, ChecksumModel::classic, 0);
    EXPECT_EQ(rig.transceiver->expected_length(), 0);
    rig.transceiver->set_send_twice(1);
    EXPECT_EQ(rig.transceiver->send_twice(), 1);
}

template <typename Pred> bool wait_for(Pred pred) {
    for (int i = 0; i < 2000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

TEST(Transceiver, ReceiveThreadQueuesTheEchoOfASentFrame) {
    PortSettings s;
    s.port_number = 2;
    Rig rig(ScriptedDevice::Cts::never, s, true);
    rig.device->set_echo(true);
    rig.send({0x10, 0x01, 0x02}, ChecksumModel::enhanced, 2);
    LinFrameRecord record;
    ASSERT_TRUE(wait_for([&] { return rig.transceiver->queue().size() > 0; }));
    ASSERT_TRUE(test::take_record(rig.transceiver->queue(), record));
    EXPECT_EQ(record.state, FrameState::ok);
    EXPECT_EQ(record.port, 2);
    EXPECT_EQ(record.checksum_model, ChecksumModel::enhanced);
    EXPECT_EQ(record.data_length, 2);
}

TEST(Transceiver, LostDeviceFinishesTheRecordAndTellsOnce) {
    Rig rig(ScriptedDevice::Cts::never, {}, true);
    rig.device->feed({{0x00, line_error::brk}, {0x55, 0}, {0x50, 0}, {0x01, 0}});
    rig.device->disconnect();
    ASSERT_TRUE(wait_for([&] { return rig.transceiver->device_lost(); }));
    ASSERT_TRUE(wait_for([&] { return rig.transceiver->queue().size() == 1; }));
    LinFrameRecord record;
    ASSERT_TRUE(test::take_record(rig.transceiver->queue(), record));
    EXPECT_EQ(record.state, FrameState::timeout);
    EXPECT_FALSE(rig.transceiver->send_frame({0x10, {}, ChecksumModel::classic, 8}));
    rig.transceiver->close();
    ASSERT_EQ(rig.log.messages.size(), 1u);
    EXPECT_NE(rig.log.messages[0].find("COM1"), std::string::npos);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// A line that brings a header of 0x21 with every read and notes whether two writes were
// ever under way at once (a slave's answer inside a frame being sent).
class BusyLine final : public Device {
  public:
    ReadStatus read(std::vector<RxByte>& out, int) override {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        out.push_back({0x00, line_error::brk});
        out.push_back({sync_byte, line_error::none});
        out.push_back({protected_id(0x21), line_error::none});
        return ReadStatus::ok;
    }
    bool write(std::span<const std::uint8_t>) override {
        if (writing_.exchange(true)) overlapped.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        writing_.store(false);
        writes.fetch_add(1);
        return true;
    }
    void set_break(bool) override {}
    bool has_modem_lines() const override { return false; }
    bool cts() override { return false; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void purge() override {}
    LineSettings line_settings() const override { return {}; }
    std::string name() const override { return "busy"; }

    std::atomic<bool> overlapped{false};
    std::atomic<int> writes{0};

  private:
    std::atomic<bool> writing_{false};
};

TEST(Transceiver, TheSlavesAnswersAndTheSentFramesNeverWriteAtOnce) {
    BusyLine* line = nullptr;
    TransceiverEnvironment env;
    env.realtime = false;
    env.opener = [&line](const DeviceRequest&, const MessageSink&) {
        auto d = std::make_unique<BusyLine>();
        line = d.get();
        return d;
    };
    CTransceiver_Lin transceiver(PortSettings{}, env);
    ASSERT_NE(line, nullptr);
    SlaveResponder responder;
    const std::uint8_t data[] = {1, 2, 3};
    responder.set(0x21, data, true);
    transceiver.set_responder(&responder);
    const std::uint8_t frame[] = {0x10, 4, 5};
    for (int i = 0; i < 300; ++i) {
        transceiver.send_frame(SendRequest::from_buffer(frame, ChecksumModel::enhanced, 8));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    transceiver.set_responder(nullptr);
    const int writes = line->writes.load();
    const bool overlapped = line->overlapped.load();
    transceiver.close();
    EXPECT_GT(responder.figures(0x21).answered, 10u);
    EXPECT_GE(writes, 310);
    EXPECT_FALSE(overlapped);
}

} // namespace
} // namespace tarvek

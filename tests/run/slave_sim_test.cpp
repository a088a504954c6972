#include <gtest/gtest.h>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "run/slave_sim.h"

namespace tarvek {
namespace {

const std::string door_ldf = TARVEK_SOURCE_DIR "/tests/data/ldf/door.ldf";

std::vector<std::uint8_t> answer_to(SlaveResponder& r, std::uint8_t id) {
    std::array<std::uint8_t, 9> bytes{};
    const std::size_t n = r.answer(protected_id(id), bytes);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::vector<std::uint8_t> frame(std::vector<std::uint8_t> data, std::uint8_t id) {
    data.push_back(enhanced_checksum(protected_id(id), data));
    return data;
}

struct DoorCluster {
    DoorCluster() : file(door_ldf, false), tables(convert_ldf(file)) {}
    ldf::LDF file;
    RuntimeTables tables;
};

TEST(SlaveSimulation, EverySlaveNodeAnswersItsFramesWithTheInitialValues) {
    DoorCluster c;
    SlaveSimulation sim(c.tables, c.file, {});
    EXPECT_TRUE(sim.errors().empty());
    EXPECT_EQ(sim.nodes(), (std::vector<std::string>{"DoorLeft", "DoorRight"}));
    // WindowPosLeft 0xFF in byte 0, DoorLeftError 0 at bit 8 (the rest of byte 1 unused: 1s),
    // the byte array SerialLeft {1, 2, 3} in bytes 2..4.
    EXPECT_EQ(answer_to(sim.responder(), 0x20), frame({0xFF, 0xFE, 1, 2, 3}, 0x20));
    EXPECT_EQ(answer_to(sim.responder(), 0x21), frame({0xFF, 0xFE}, 0x21));
    // The master's frame, the diagnostic frames and an event frame without news: silence.
    for (std::uint8_t id : {0x10, 0x3C, 0x3D, 0x3A})
        EXPECT_TRUE(answer_to(sim.responder(), id).empty()) << int(id);
}

TEST(SlaveSimulation, ASetValueChangesTheAnswerAndAnnouncesTheEventFrameOnce) {
    DoorCluster c;
    SlaveSimulation sim(c.tables, c.file, {"DoorLeft"});
    std::string error;
    ASSERT_TRUE(sim.set_value("WindowPosLeft", "32 percent", error)) << error;
    EXPECT_EQ(answer_to(sim.responder(), 0x20), frame({0x40, 0xFE, 1, 2, 3}, 0x20));
    // The event-triggered frame carries the changed frame, its protected identifier first.
    EXPECT_EQ(answer_to(sim.responder(), 0x3A), frame({protected_id(0x20), 0xFE, 1, 2, 3}, 0x3A));
    EXPECT_TRUE(answer_to(sim.responder(), 0x3A).empty());
    // The same value again is no news.
    ASSERT_TRUE(sim.set_value("WindowPosLeft", "32 percent", error));
    EXPECT_TRUE(answer_to(sim.responder(), 0x3A).empty());
    ASSERT_TRUE(sim.set_value("SerialLeft", "0a 0b 0c", error)) << error;
    EXPECT_EQ(answer_to(sim.responder(), 0x20), frame({0x40, 0xFE, 0x0A, 0x0B, 0x0C}, 0x20));
}

TEST(SlaveSimulation, InjectedFaultsDamageTheirCountOfAnswers) {
    DoorCluster c;
    SlaveSimulation sim(c.tables, c.file, {"DoorLeft"});
    const int door = c.tables.find_frame_by_id(0x20);
    const std::vector<std::uint8_t> whole = frame({0xFF, 0xFE, 1, 2, 3}, 0x20);
    ASSERT_TRUE(sim.inject_fault(door, SlaveSimulation::AnswerFault::short_answer, 1));
    EXPECT_EQ(answer_to(sim.responder(), 0x20), (std::vector<std::uint8_t>{0xFF, 0xFE}));
    EXPECT_EQ(answer_to(sim.responder(), 0x20), whole);

    ASSERT_TRUE(sim.inject_fault(door, SlaveSimulation::AnswerFault::wrong_checksum, 1));
    const std::vector<std::uint8_t> bad = answer_to(sim.responder(), 0x20);
    ASSERT_EQ(bad.size(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end() - 1, bad.begin()));
    const std::span<const std::uint8_t> data(bad.data(), bad.size() - 1);
    EXPECT_NE(bad.back(), classic_checksum(data));
    EXPECT_NE(bad.back(), enhanced_checksum(protected_id(0x20), data));

    // Silent for two headers, counted as their records pass; a set meanwhile stays silent.
    ASSERT_TRUE(sim.inject_fault(door, SlaveSimulation::AnswerFault::no_answer, 2));
    std::string error;
    ASSERT_TRUE(sim.set_value("WindowPosLeft", "32 percent", error)) << error;
    LinFrameRecord header{};
    header.header[2] = protected_id(0x20);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(answer_to(sim.responder(), 0x20).empty()) << i;
        sim.responder().frame_seen(header);
    }
    EXPECT_EQ(answer_to(sim.responder(), 0x20), frame({0x40, 0xFE, 1, 2, 3}, 0x20));
    // Not a frame of the simulated nodes.
    EXPECT_FALSE(sim.inject_fault(c.tables.find_frame_by_id(0x21),
                                  SlaveSimulation::AnswerFault::no_answer, 1));
}

TEST(SlaveSimulation, OnlyTheChosenNodesAnswerAndBadChoicesAreTold) {
    DoorCluster c;
    SlaveSimulation right(c.tables, c.file, {"DoorRight"});
    EXPECT_TRUE(answer_to(right.responder(), 0x20).empty());
    EXPECT_EQ(answer_to(right.responder(), 0x21), frame({0xFF, 0xFE}, 0x21));
    std::string error;
    EXPECT_FALSE(right.set_value("WindowPosLeft", "1", error));
    EXPECT_NE(error.find("not sent by a simulated node"), std::string::npos) << error;
    EXPECT_FALSE(right.set_value("WindowPosRight", "ten", error));
    EXPECT_FALSE(right.set_value("Nothing", "1", error));

    SlaveSimulation wrong(c.tables, c.file, {"DoorLeft", "Gateway"});
    ASSERT_EQ(wrong.errors().size(), 1u);
    EXPECT_NE(wrong.errors()[0].find("Gateway"), std::string::npos);
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {

// A master request as the receive path finishes it: NAD, PCI, SID and data, classic checksum.
LinFrameRecord master_request(std::array<std::uint8_t, 8> bytes, std::int64_t time) {
    LinFrameRecord r;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(0x3C);
    r.data_length = 8;
    std::copy(bytes.begin(), bytes.end(), r.data);
    r.data[8] = classic_checksum(std::span<const std::uint8_t>(r.data, 8));
    r.checksum_model = ChecksumModel::classic;
    r.state = FrameState::ok;
    r.time_stamp = time;
    return r;
}

TEST(SlaveSimulation, TheNodesAnswerNodeConfigurationAfterTheirP2Min) {
    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    const RuntimeTables tables = convert_ldf(file);
    SlaveSimulation sim(tables, file, {"RainSensor"}, 1.0); // a clock in microseconds
    SlaveResponder& r = sim.responder();
    std::array<std::uint8_t, 9> out{};
    const std::uint8_t slave_response = protected_id(0x3D);

    // ReadByIdentifier 0 to the rain sensor (NAD 0x20, supplier 0x0A5E, function 0x0201).
    r.frame_seen(master_request({0x20, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}, 1'000));
    EXPECT_EQ(r.answer(slave_response, out, 11'000), 0u); // 10 ms: before its P2_min of 50 ms
    ASSERT_EQ(r.answer(slave_response, out, 61'000), 9u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<std::uint8_t>{0x20, 0x06, 0xF2, 0x5E, 0x0A, 0x01, 0x02, 0x03}));
    EXPECT_EQ(out[8], classic_checksum(std::span<const std::uint8_t>(out.data(), 8)));
    EXPECT_EQ(r.answer(slave_response, out, 70'000), 0u); // said once

    // A node not played stays silent.
    r.frame_seen(master_request({0x11, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x01}, 100'000));
    EXPECT_EQ(r.answer(slave_response, out, 200'000), 0u);

    // AssignFrameId moves Rain_Status (message 0x0020) to identifier 0x31.
    EXPECT_GT(r.answer(protected_id(0x30), out, 0), 0u);
    r.frame_seen(
        master_request({0x20, 0x06, 0xB1, 0x5E, 0x0A, 0x20, 0x00, protected_id(0x31)}, 300'000));
    EXPECT_EQ(r.answer(protected_id(0x30), out, 0), 0u);
    EXPECT_GT(r.answer(protected_id(0x31), out, 0), 0u);
    ASSERT_EQ(r.answer(slave_response, out, 400'000), 9u);
    EXPECT_EQ(out[2], 0xF1); // the positive answer
}

} // namespace
} // namespace tarvek

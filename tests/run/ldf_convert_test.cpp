/*
 * Parses LIN description files, from text or from disk, converts them to the runtime tables and
 * checks what a run would use: checksum models, schedule entries, command bytes and slot times.
 * Problems do not throw but collect as error bits and messages, and only some of them refuse the
 * run; others merely drop a signal or an entry. Most tests put their own frames and schedules
 * behind a shared header, so a case shows just the part that matters.
 */
#include <gtest/gtest.h>

#include "cluster/ldf_convert.h"
#include "device/ldf_bus.h"
#include "device/sim_tables.h"
#include "lin/lin_rules.h"

namespace tarvek {
namespace {

// Stops before the frames and schedules, which each test appends. A has 8 bits, starts at 5 and is
// sent by the master; B has 4 bits and is sent by the slave S1.
const std::string header = R"(LIN_description_file;
LIN_protocol_version = "2.0";
LIN_language_version = "2.0";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1; }
Signals {
  A: 8, 5, M, S1;
  B: 4, 1, S1, M;
}
)";

// The parsed file is gone when this returns, so the tables must not refer back to it.
RuntimeTables convert_text(const std::string& text) {
    const auto file = ldf::LDF::from_text(text, "test.ldf");
    return convert_ldf(*file);
}

TEST(LdfConvert, DemoClusterConvertsWithoutRefusal) {
    const ldf::LDF file(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
    ASSERT_TRUE(file.file_read);
    // Parse errors are reported one by one, so that a failure further down is not mistaken for a
    // fault of the conversion.
    for (const auto& e : file.errors)
        ADD_FAILURE() << e->describe();
    const RuntimeTables t = convert_ldf(file);
    EXPECT_FALSE(t.refused());
    // The message is read only if there is one, as the list is empty in the good case.
    EXPECT_EQ(t.error_bits, 0u) << (t.schedule_errors.empty() ? "" : t.schedule_errors[0]);
    EXPECT_EQ(t.baud_rate(), 19200u);
    ASSERT_EQ(t.schedules.size(), 2u);
    EXPECT_EQ(t.schedules[0].name, "Normal");
    ASSERT_EQ(t.schedules[0].entries.size(), 4u);
    EXPECT_EQ(t.schedules[0].entries[3].delay_ms, 20);

    const RtFrame& cmd = t.frames[static_cast<std::size_t>(t.find_frame("BCM_Command"))];
    EXPECT_FALSE(cmd.slave_published);
    EXPECT_EQ(cmd.checksum_model, ChecksumModel::enhanced);
    EXPECT_EQ(cmd.signals.size(), 5u);
    const RtFrame& door = t.frames[static_cast<std::size_t>(t.find_frame("DoorLeft_Status"))];
    EXPECT_TRUE(door.slave_published);
    const int req = t.find_frame_by_id(0x3C);
    // A frame that is not found has a negative index, so this must hold before the index is used.
    ASSERT_GE(req, 0);
    EXPECT_EQ(t.frames[static_cast<std::size_t>(req)].checksum_model, ChecksumModel::classic);

    // AssignFrameId { DoorLeft, DoorLeft_Status }: NAD 0x11, supplier 0x0A5E, message id 0x0011.
    const RtEntry& assign = t.schedules[1].entries[0];
    EXPECT_EQ(assign.kind, RtEntry::Kind::command);
    EXPECT_EQ(assign.frame, req);
    // The length byte 0x06 and the service 0xB1 follow the node address. Supplier and message
    // identifiers go low byte first, so 0x0A5E is sent as 5E 0A, and the new protected identifier
    // comes last.
    EXPECT_EQ(assign.data, (std::array<std::uint8_t, 8>{0x11, 0x06, 0xB1, 0x5E, 0x0A, 0x11, 0x00,
                                                        protected_id(0x20)}));
    EXPECT_EQ(t.schedules[1].entries[2].data,
              (std::array<std::uint8_t, 8>{0x20, 0x06, 0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}));
    EXPECT_EQ(t.schedules[1].entries[3].kind, RtEntry::Kind::slave_response);

    const int pos = t.find_signal("WindowPosLeft");
    ASSERT_GE(pos, 0);
    // From the signal's index to its encoding's index to the name: signals refer to encodings by
    // position in the table.
    EXPECT_EQ(
        t.encodings[static_cast<std::size_t>(t.signals[static_cast<std::size_t>(pos)].encoding)]
            .name,
        "WindowPosition");
}

TEST(LdfConvert, ChecksumModelFollowsTheProtocolVersion) {
    std::string text = header + R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { F delay 10 ms; } })";
    EXPECT_EQ(convert_text(text).frames[0].checksum_model, ChecksumModel::enhanced);
    // The first match is the protocol version; the language version behind it stays "2.0". The
    // replacement has the same five characters. The model therefore follows the protocol version
    // alone.
    const auto pos = text.find("\"2.0\"");
    text.replace(pos, 5, "\"1.3\"");
    EXPECT_EQ(convert_text(text).frames[0].checksum_model, ChecksumModel::classic);
}

// The diagnostic frames take the classic checksum on every bus, also where a file declares
// them among its own frames.
TEST(LdfConvert, DiagnosticFramesDeclaredInTheFileKeepTheClassicChecksum) {
    const RuntimeTables t = convert_text(header + R"(Frames {
  F: 0x10, M, 1 { A, 0; }
  Req: 0x3C, M, 8 { A, 0; }
  Resp: 0x3D, S1, 8 { B, 0; }
}
Schedule_tables { T { F delay 10 ms; Req delay 10 ms; Resp delay 10 ms; } })");
    const struct {
        const char* name;
        int id;
        ChecksumModel model;
    } cases[] = {{"F", 0x10, ChecksumModel::enhanced},
                 {"Req", 0x3C, ChecksumModel::classic},
                 {"Resp", 0x3D, ChecksumModel::classic}};
    for (const auto& c : cases) {
        const int index = t.find_frame(c.name);
        ASSERT_GE(index, 0) << c.name;
        const RtFrame& frame = t.frames[static_cast<std::size_t>(index)];
        EXPECT_EQ(frame.id, c.id) << c.name;
        EXPECT_EQ(frame.checksum_model, c.model) << c.name;
        // Both lookups must lead to the same entry: a declared 0x3C or 0x3D may not stand beside a
        // second frame with that identifier.
        EXPECT_EQ(t.find_frame_by_id(c.id), index) << c.name;
    }
}

// A run is refused when no schedule is left to run. An unknown frame empties T, the only schedule,
// and so refuses; an empty E beside a working T does not. A signal at bit 4 with 8 bits would end
// at bit 12 of a one-byte frame and is reported as not fitting, while the frame stays usable.
TEST(LdfConvert, WhatRefusesARunAndWhatDoesNot) {
    struct Case {
        std::string body;
        std::uint32_t bit;
        bool refused;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {R"(Frames { F: 0x10, M, 1 { A, 0; } })",
         rt_error::no_schedule,
         true,
         {"No schedule table"}},
        {R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { G delay 10 ms; } })",
         rt_error::unknown_frame,
         true,
         {"Schedule 'T': frame 'G' unknown", "Schedule 'T' has no entries"}},
        {R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { F delay 10 ms; } E { } })",
         rt_error::empty_schedule,
         false,
         {"Schedule 'E' has no entries"}},
        {R"(Frames { F: 0x10, M, 1 { A, 0; X, 8; } }
Schedule_tables { T { F delay 10 ms; } })",
         rt_error::unknown_signal,
         false,
         {"Frame 'F': signal 'X' unknown"}},
        {R"(Frames { F: 0x10, M, 1 { A, 4; } }
Schedule_tables { T { F delay 10 ms; } })",
         rt_error::signal_misplaced,
         false,
         {"Frame 'F': signal 'A' does not fit the frame"}},
        {R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { F delay 10 ms; AssignFrameId { S1, F } delay 10 ms; } })",
         rt_error::bad_command,
         false,
         {"Schedule 'T': node 'S1' has no attributes"}},
    };
    for (const auto& c : cases) {
        const RuntimeTables t = convert_text(header + c.body);
        // Tests one bit and not the whole word, since a case can raise several: the unknown frame
        // also leaves its schedule empty. The messages are compared in full and in order.
        EXPECT_TRUE(t.error_bits & c.bit) << c.body;
        EXPECT_EQ(t.refused(), c.refused) << c.body;
        EXPECT_EQ(t.schedule_errors, c.errors) << c.body;
    }
}

// The LIN 2.1 node configuration commands, each a master request of its own.
TEST(LdfConvert, Lin21CommandsBuildTheirMasterRequests) {
    // S1 has two addresses: 0x01 at first and 0x21 once configured. AssignNAD goes to the first
    // and carries the second as its last byte; the other commands naming S1 go to 0x21.
    const std::string text = R"(LIN_description_file;
LIN_protocol_version = "2.1";
LIN_language_version = "2.1";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 10 ms, 0.1 ms; Slaves: S1, S2; }
Signals { A: 8, 5, M, S1; B: 4, 1, S1, M; }
Frames { F: 0x10, M, 1 { A, 0; } G: 0x11, S1, 1 { B, 0; } }
Node_attributes { S1 { LIN_protocol = "2.1"; configured_NAD = 0x21; initial_NAD = 0x01;
  product_id = 0x1E, 0x2; configurable_frames { F; G; } } }
Schedule_tables { Cfg {
  AssignNAD { S1 } delay 10 ms;
  ConditionalChangeNAD { 0x7F, 1, 3, 0x01, 0xFF, 0x22 } delay 10 ms;
  DataDump { S1, 1, 2, 3, 4, 0xA5 } delay 10 ms;
  SaveConfiguration { S1 } delay 10 ms;
  AssignFrameIdRange { S1, 0 } delay 10 ms;
  AssignFrameIdRange { S1, 1 } delay 10 ms;
  AssignFrameIdRange { S1, 1, 0x42, 0xC4, 0xFF, 0xFF } delay 10 ms;
} })";
    const auto file = ldf::LDF::from_text(text, "test.ldf");
    for (const auto& e : file->errors)
        ADD_FAILURE() << e->describe();
    const RuntimeTables t = convert_ldf(*file);
    EXPECT_EQ(t.error_bits, 0u) << (t.schedule_errors.empty() ? "" : t.schedule_errors[0]);
    ASSERT_EQ(t.schedules.size(), 1u);
    // Byte order is address, length, service, then the arguments. Supplier 0x1E and function 0x2
    // are sent low byte first as 1E 00 and 02 00. Unused bytes are filled with 0xFF, as in
    // SaveConfiguration, whose length is 1 for the service alone. A range that lists its own
    // protected identifiers, such as 0x42 and 0xC4, passes them on unchanged.
    const std::vector<std::array<std::uint8_t, 8>> wanted = {
        {0x01, 0x06, 0xB0, 0x1E, 0x00, 0x02, 0x00, 0x21},
        {0x7F, 0x06, 0xB3, 0x01, 0x03, 0x01, 0xFF, 0x22},
        {0x21, 0x06, 0xB4, 0x01, 0x02, 0x03, 0x04, 0xA5},
        {0x21, 0x01, 0xB6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        // The short form: the PIDs of the configurable frames, 0xFF beyond the list.
        {0x21, 0x06, 0xB7, 0x00, protected_id(0x10), protected_id(0x11), 0xFF, 0xFF},
        {0x21, 0x06, 0xB7, 0x01, protected_id(0x11), 0xFF, 0xFF, 0xFF},
        {0x21, 0x06, 0xB7, 0x01, 0x42, 0xC4, 0xFF, 0xFF},
    };
    const std::vector<RtEntry>& entries = t.schedules[0].entries;
    // The entries are compared by position, so a dropped command must end the test here.
    ASSERT_EQ(entries.size(), wanted.size());
    // Each command travels in the master request frame, identifier 0x3C, whatever it does.
    const int req = t.find_frame_by_id(0x3C);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(entries[i].kind, RtEntry::Kind::command) << i;
        EXPECT_EQ(entries[i].frame, req) << i;
        // The eight bytes are settled by the conversion and do not come from signal values.
        EXPECT_TRUE(entries[i].fixed_data) << i;
        EXPECT_EQ(entries[i].data, wanted[i]) << i;
    }
}

// The shared header has no node attributes, so there is no address to send to. Each of the three
// commands leaves one message and no entry, while the slot of F keeps the schedule running.
TEST(LdfConvert, Lin21CommandsForANodeWithoutAttributesAreRefusedEntries) {
    const std::string text = header + R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { F delay 10 ms; DataDump { S1, 1, 2, 3, 4, 5 } delay 10 ms;
  SaveConfiguration { S1 } delay 10 ms; AssignFrameIdRange { S1, 0 } delay 10 ms; } })";
    const RuntimeTables t = convert_text(text);
    EXPECT_TRUE(t.error_bits & rt_error::bad_command);
    EXPECT_FALSE(t.refused());
    ASSERT_EQ(t.schedules.size(), 1u);
    EXPECT_EQ(t.schedules[0].entries.size(), 1u); // the frame slot alone
    EXPECT_EQ(t.schedule_errors.size(), 3u);
}

// A slot of 0 ms would make the run spin: it takes 1 ms, and the bus's master as well.
TEST(LdfConvert, NoSlotRunsShorterThanOneMillisecond) {
    const RuntimeTables t = convert_text(header + R"(Frames { F: 0x10, M, 1 { A, 0; } }
Schedule_tables { T { F delay 0 ms; F delay 0.4 ms; F delay 2 ms; } })");
    ASSERT_EQ(t.schedules.size(), 1u);
    std::vector<int> delays;
    for (const RtEntry& e : t.schedules[0].entries)
        delays.push_back(e.delay_ms);
    // 0 and 0.4 ms are both raised to 1 ms; 2 ms is left as it is.
    EXPECT_EQ(delays, (std::vector<int>{1, 1, 2}));
    // The bus tables are built from the converted ones and count in microseconds, so the raised
    // slot must appear there as 1000.
    const BusTables bus = bus_tables_from(t, true);
    ASSERT_EQ(bus.schedule.size(), 3u);
    EXPECT_EQ(bus.schedule[0].delay_us, 1000u);
}

TEST(LdfConvert, UnreadableFileIsRefused) {
    // Opening a missing file does not throw; the object exists and the conversion reports it.
    const ldf::LDF file("/no/such/file.ldf", false);
    const RuntimeTables t = convert_ldf(file);
    EXPECT_TRUE(t.error_bits & rt_error::no_file);
    EXPECT_TRUE(t.refused());
}

} // namespace
} // namespace tarvek

namespace tarvek {
namespace {} // namespace
} // namespace tarvek

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvek {

// What a virtual bus simulates, as plain tables: a bus file fills them, and a schedule run
// can build them from its own description of the cluster.

// A simulated slave node's answer to the header of one identifier.
struct SimSlave {
    std::uint8_t id = 0;            // 0..63
    std::vector<std::uint8_t> data; // 1..8 response bytes
    bool enhanced = true;           // checksum model: enhanced (over the protected id) or classic
    std::optional<std::uint8_t> counter; // index of a data byte that counts up with every answer
};

// One header the simulated master sends; the next one follows `delay_us` after its start.
struct SimSlot {
    std::uint8_t id = 0;
    std::uint32_t delay_us = 10'000;
    // Bytes the master sends itself after the header, with the classic checksum: the
    // eight bytes of a diagnostic master request. Empty: the header alone.
    std::vector<std::uint8_t> data = {};
};

enum class SimFaultKind {
    no_answer,        // the slave stays silent
    wrong_checksum,   // a checksum that matches neither model
    wrong_identifier, // the identifier byte is seen with both parity bits wrong
    framing_error,    // one answer byte arrives as 0x00 with a framing error
    short_answer,     // the answer stops early, before its checksum
    late_answer,      // the answer starts `delay_us` after the header instead of at once
    wrong_parity,     // a header the host sends arrives with its parity bits inverted
};

struct SimFault {
    std::uint8_t id = 0;
    SimFaultKind kind = SimFaultKind::no_answer;
    // framing_error: the index of the hit byte in the answer (the checksum is index
    // data.size()); short_answer: how many data bytes are sent. Unset: half the answer.
    std::optional<std::uint8_t> argument;
    std::uint32_t delay_us = 0; // late_answer
};

// A frame of a simulated node whose identifier node configuration can change.
struct SimConfigFrame {
    std::uint16_t message_id = 0;
    std::uint8_t id = 0; // the identifier now in force, or sim_unassigned_id
    // The answer in BusTables::slaves that the node publishes in this frame; none for a
    // frame the node only receives.
    std::optional<std::size_t> slave;
};

// An identifier no header matches: the frame has been unassigned.
inline constexpr std::uint8_t sim_unassigned_id = 0xFF;

// One data identifier a simulated node answers ReadDataByIdentifier for.
struct SimDataId {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> bytes;
};

// The diagnostic side of a simulated slave node: it answers node configuration from these
// attributes (and changes them as the services say) and a few UDS services.
struct SimDiagNode {
    std::string name;
    std::uint8_t nad = 0x7F;
    std::uint8_t initial_nad = 0x7F; // the NAD AssignNAD addresses
    std::uint16_t supplier_id = 0x7FFF;
    std::uint16_t function_id = 0xFFFF;
    std::uint8_t variant = 0;
    std::uint32_t serial_number = 0;
    std::uint32_t p2_min_us = 50'000; // no response header is answered sooner after a request
    std::vector<SimConfigFrame> frames;
    std::vector<SimDataId> data;
};

// How the simulated interface answers on the modem lines, as each interface kind does:
// 0 CTS never on, 1 CTS on while DTR is set, 2 CTS on at once. On kinds 1 and 2 the bytes
// that the transceiver writes in front of the sync byte become a break on the bus.
// A bit of a slave's answer that flips every `every` answers, as a toggle or blink signal
// does, so a monitor sees a slave signal change.
struct SimToggle {
    std::size_t slave = 0; // index into BusTables::slaves
    std::uint8_t byte = 0;
    std::uint8_t mask = 0;
    std::uint32_t every = 20;
};

struct BusTables {
    std::vector<SimSlave> slaves;
    std::vector<SimSlot> schedule;
    std::vector<SimFault> faults;
    std::vector<SimDiagNode> diag_nodes;
    std::uint8_t interface_kind = 0;
    std::uint32_t break_bits = 13; // break and delimiter of the simulated master's headers
    std::uint32_t delimiter_bits = 1;
    // The cluster's rate in bit/s; 0 runs the bus at whatever rate the port is set to.
    std::uint32_t baud_rate = 0;
    std::vector<SimToggle> toggles;
};

} // namespace tarvek

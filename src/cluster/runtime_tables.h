#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lin/frame_assembler.h"

namespace tarvek {

// The runtime form of a description file: plain tables by value, resolved by index, that
// the schedule run works on. Built from the LDF model by the converter; no LDF types here.

struct RtLogicalValue {
    int value = 0;
    std::string text;
};

struct RtPhysicalRange {
    int min = 0;
    int max = 0;
    double scale = 1.0;
    double offset = 0.0;
    std::string unit;
};

struct RtEncoding {
    std::string name;
    std::vector<RtLogicalValue> logical;
    std::vector<RtPhysicalRange> physical;
    bool bcd = false;   // the raw value's nibbles are decimal digits
    bool ascii = false; // the raw value's bytes are characters
};

struct RtSignal {
    std::string name;
    unsigned size = 0; // bits; a byte array has 8 x its byte count
    bool is_array = false;
    std::vector<std::uint16_t> init_values;
    std::string publisher;
    int encoding = -1; // index into RuntimeTables::encodings, -1 none
};

// A signal placed in a frame.
struct RtPlacement {
    int signal = -1; // index into RuntimeTables::signals
    unsigned offset = 0;
    // A signal the reader refused (a scalar wider than 16 bits, one overlapping an earlier
    // signal) is decoded but never packed: its bits would spoil the frame's other signals.
    bool rejected = false;
};

struct RtFrame {
    std::string name;
    int id = 0;
    int length = 0; // bytes; 0 = the length the identifier codes
    std::string publisher;
    bool slave_published = false;
    ChecksumModel checksum_model = ChecksumModel::enhanced;
    std::vector<RtPlacement> signals;
    // An event-triggered frame: the unconditional frames whose answers it carries (indices
    // into RuntimeTables::frames); the first data byte names which one answered.
    std::vector<int> carried{};
};

// What a schedule slot sends.
struct RtEntry {
    enum class Kind { frame, master_request, slave_response, command };
    Kind kind = Kind::frame;
    int frame = -1; // index into RuntimeTables::frames
    int delay_ms = 0;
    // A command entry (node configuration, free format) sends these bytes in the master
    // request frame instead of its signals.
    bool fixed_data = false;
    std::array<std::uint8_t, 8> data{};
    std::string text; // how the entry reads in the file, for display
};

struct RtSchedule {
    std::string name;
    std::vector<RtEntry> entries;
};

// Conversion problems, as bits. A run is refused when any bit of refuse_mask is set.
namespace rt_error {
inline constexpr std::uint32_t no_schedule = 0x0001;      // no schedule table at all
inline constexpr std::uint32_t empty_schedule = 0x0002;   // a table without entries
inline constexpr std::uint32_t unknown_frame = 0x0004;    // a schedule names an unknown frame
inline constexpr std::uint32_t bad_frame = 0x0008;        // identifier or length unusable
inline constexpr std::uint32_t unknown_signal = 0x0010;   // a frame names an unknown signal
inline constexpr std::uint32_t signal_misplaced = 0x0020; // a signal outside its frame
inline constexpr std::uint32_t unknown_encoding = 0x0040; // a representation names none
inline constexpr std::uint32_t bad_command = 0x0080;      // a command entry cannot be built
inline constexpr std::uint32_t reader_errors = 0x0100;    // the reader reported errors
inline constexpr std::uint32_t bad_speed = 0x0400;        // no usable bus speed
inline constexpr std::uint32_t no_file = 0x1000;          // no file read (cancelled, unreadable)
inline constexpr std::uint32_t refuse_mask = 0x140D;
inline constexpr std::uint32_t not_converted = 0xFFFF; // before any conversion
} // namespace rt_error

struct RuntimeTables {
    std::vector<RtFrame> frames;
    std::vector<RtSignal> signals;
    std::vector<RtEncoding> encodings;
    std::vector<RtSchedule> schedules;
    std::vector<std::string> schedule_errors;
    std::uint32_t error_bits = rt_error::not_converted;
    double speed_kbps = 19.2;

    int find_frame(const std::string& name) const;
    int find_frame_by_id(int id) const;
    int find_signal(const std::string& name) const;
    bool refused() const { return (error_bits & rt_error::refuse_mask) != 0; }
    // The bus rate of the file's speed: 19.2 kbit/s runs at 19200 baud.
    std::uint32_t baud_rate() const;
};

// The response length a frame expects: its length, or when 0 the length its identifier
// codes (below 32: 2, 48 and above: 8, otherwise 4).
int expected_response_length(const RtFrame& frame);

// The receive path's length table from the file's frames; the diagnostic frames 0x3C and
// 0x3D always carry eight bytes.
FrameLengths frame_lengths(const RuntimeTables& tables);

} // namespace tarvek

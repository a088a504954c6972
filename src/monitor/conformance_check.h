#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cluster/frame_decoder.h"
#include "cluster/runtime_tables.h"
#include "lin/trace_entry.h"
#include "monitor/conformance_rules.h"
#include "monitor/schedule_match.h"

namespace tarvek {

enum class CheckKind : std::uint8_t {
    slot_order,
    slot_delay,
    no_response,
    unknown_id,
    length,
    checksum_model,
    checksum,
    frame_time,
    value,
    p2_min,
    schedule_switch,
};
inline constexpr std::size_t check_kind_count = 11;

// "slot_order", "slot_delay", ...: the names the findings carry.
std::string_view check_kind_name(CheckKind kind);

// What a check expected and what it saw: nothing, a number (ms, bytes, a raw value) or a text.
using FindingValue = std::variant<std::monostate, double, std::string>;

// One way the bus differs from its description file, at one record.
struct Finding {
    CheckKind kind = CheckKind::slot_order;
    std::uint64_t entry = 0;     // which entry of the input (0 the first handed to add())
    std::int64_t time_stamp = 0; // the record's
    int id = -1;                 // the identifier, -1 none
    int frame = -1;              // index into RuntimeTables::frames, -1 none
    std::string text;
    FindingValue expected;
    FindingValue seen;

    // A table switch is told, but is no fault.
    bool is_fault() const { return kind != CheckKind::schedule_switch; }
};

struct CheckOptions {
    int schedule = -1; // index into RuntimeTables::schedules; -1 finds it from the headers
    double tolerance_ms = 0.5;
    std::int64_t ticks_per_second = 1'000'000; // the records' clock (captures: microseconds)
    std::uint32_t baud_rate = 0;               // 0: the file's speed
};

struct CheckSummary {
    int schedule = -1; // the table found or given, -1 none
    std::uint64_t frames = 0;
    std::array<std::uint64_t, check_kind_count> counts{};
    // The checks the stamps were too coarse for, each with the reason.
    std::vector<std::pair<CheckKind, std::string>> not_measurable;

    std::uint64_t faults() const;
};

// Checks trace entries, one at a time, against a description file's tables: the schedule
// table's slot order and delays, responses, identifiers, lengths, checksums, frame times,
// signal values and P2_min. Findings come out in input order through `emit`; those of a
// header wait until the schedule match has seen a few headers after it, so call finish()
// at the end of the input. The tables must outlive the check.
class ConformanceCheck {
  public:
    using Emit = std::function<void(const Finding&)>;

    ConformanceCheck(const RuntimeTables& tables, CheckRules rules, CheckOptions options,
                     Emit emit);

    void add(const TraceEntry& entry);
    void finish();
    CheckSummary summary() const;
    std::uint64_t entries() const { return entries_; }

  private:
    void check_record(const TraceEntry& entry, std::uint64_t index);
    void check_response(const LinFrameRecord& r, int id, int frame, std::uint64_t index);
    void check_values(const LinFrameRecord& r, int id, int frame, std::uint64_t index);
    void check_p2(const LinFrameRecord& r, int id, int frame, std::int64_t start,
                  std::uint64_t index);
    void judged(const SeenHeader& header, const SlotJudgement& j);
    void note_stamp(std::int64_t stamp);
    bool frame_resolved(const LinFrameRecord& r, const FrameTiming& t) const;
    bool delays_measurable() const;
    bool p2_measurable() const;
    double ms(std::int64_t ticks) const;
    std::string frame_name(int frame) const;
    void hold(CheckKind kind, std::uint64_t index, std::int64_t stamp, int id, int frame,
              std::string text, FindingValue expected = {}, FindingValue seen = {});
    void release();

    const RuntimeTables& tables_;
    CheckRules rules_;
    CheckOptions options_;
    Emit emit_;
    FrameDecoder decoder_;
    DecodedFrame decoded_;
    ScheduleMatch schedule_;
    double bit_ticks_ = 0;
    std::array<int, 64> frame_by_id_{};

    std::vector<Finding> held_; // in entry order, waiting for the headers before them
    std::uint64_t entries_ = 0;
    std::uint64_t frames_ = 0;
    std::array<std::uint64_t, check_kind_count> counts_{};
    bool after_gap_ = true; // the next header follows a sleep or the start of the input

    // The stamps' resolution: the greatest common divisor of the steps between records.
    bool have_stamp_ = false;
    std::int64_t last_stamp_ = 0;
    std::int64_t resolution_ = 0;
    std::uint64_t timed_ = 0; // frames that carried the times of their bytes
    std::uint64_t alike_ = 0; // of those, frames whose bytes were stamped (nearly) alike

    std::int64_t previous_start_ = 0; // of the header judged last
    int previous_frame_ = -1;
    bool request_open_ = false; // a master request waits for its response header
    std::uint8_t request_nad_ = 0;
    std::int64_t request_end_ = 0;
};

} // namespace tarvek

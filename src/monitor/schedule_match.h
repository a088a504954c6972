#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cluster/runtime_tables.h"
#include "monitor/conformance_rules.h"

namespace tarvek {

// One header seen on the bus, as the schedule match needs it.
struct SeenHeader {
    int id = 0;              // 0..63
    std::int64_t start = 0;  // the break's start, in the record clock's ticks
    std::uint64_t entry = 0; // which entry of the input it came in
    std::int64_t stamp = 0;  // the record's own time stamp
    int frame = -1;          // index into RuntimeTables::frames
    bool after_gap = false;  // the first after the start of the input or a bus sleep
};

// Where a header stands in the running schedule table.
struct SlotJudgement {
    enum class Kind {
        unscheduled,  // no table runs (none found yet, or none fits the headers)
        in_order,     // the slot that was due
        found,        // the first header of a table just found
        switched,     // the first header of another table: the master switched tables
        skipped,      // a later slot of the table: the slots between were missing
        out_of_place, // a header of the table, but not the one due
        not_in_table  // an identifier that the running table has no slot for
    };
    Kind kind = Kind::unscheduled;
    int table = -1; // the running table after this header
    int slot = -1;  // its slot in that table, -1 when none
    int previous_table = -1;
    int due_slot = -1; // skipped, out_of_place, not_in_table: the slot that was due
    int missing = 0;   // skipped: how many slots were left out
    // in_order: the header before was the slot before in the same table, so the time between
    // their starts should be this slot's delay; -1 when there is no such pair.
    double delay_ms = -1;
};

// Follows the headers through the schedule tables of a file: finds the table whose slot order
// they keep, tells slots out of order or missing, and follows a switch to another table. It
// judges a header only once it has seen a few after it, so hand every header to add() and call
// finish() at the end of the input.
class ScheduleMatch {
  public:
    using Judged = std::function<void(const SeenHeader&, const SlotJudgement&)>;

    // `fixed` names the table that runs (-1: find it from the headers). A sporadic slot takes
    // the header of any of its frames, or passes without one.
    ScheduleMatch(const RuntimeTables& tables,
                  const std::vector<CheckRules::SporadicSlot>& sporadic, int fixed, Judged judged);

    void add(const SeenHeader& header);
    void finish();

    // The first table that was found or given; -1 while none.
    int first_table() const { return first_table_; }
    // The entry of the oldest header not yet judged, or none.
    bool waiting(std::uint64_t& entry) const;

    // Headers looked at to find the table, and after a slot out of order.
    static constexpr std::size_t find_window = 24;
    static constexpr std::size_t lookahead = 4;

  private:
    struct Table {
        std::vector<int> ids; // each slot's identifier
        std::vector<double> delays_ms;
        std::vector<std::vector<int>> sporadic; // a sporadic slot's identifiers; empty for others
    };
    bool matches(int table, int slot, int id) const;
    // The slot at or after `from` that `id` fits when only sporadic slots lie between; -1.
    int next_fitting(int table, int from, int id) const;
    void resolve(bool final);
    bool find_table(bool final);
    bool judge_next(bool final);
    bool member(int table, int id) const;
    bool follows(int table, int a, int b) const;
    int explained(int table, std::size_t from) const;
    int run_from(int table, int slot) const;
    int align(int table, std::size_t at) const;
    void emit(SlotJudgement::Kind kind, int slot, int due, int missing);

    std::vector<Table> tables_;
    Judged judged_;
    std::deque<SeenHeader> pending_;
    int current_ = -1;
    int position_ = 0; // the slot due next in the current table
    int first_table_ = -1;
    int last_table_ = -1; // the table and slot of the header judged last
    int last_slot_ = -1;
};

} // namespace tarvek

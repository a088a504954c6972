#include "monitor/schedule_match.h"

#include <algorithm>

namespace tarvek {

ScheduleMatch::ScheduleMatch(const RuntimeTables& tables,
                             const std::vector<CheckRules::SporadicSlot>& sporadic, int fixed,
                             Judged judged)
    : judged_(std::move(judged)) {
    for (const RtSchedule& s : tables.schedules) {
        Table t;
        // Slot n is entry n of the table; a slot without a usable frame matches no header.
        for (const RtEntry& e : s.entries) {
            const bool usable = e.frame >= 0 && e.frame < static_cast<int>(tables.frames.size());
            t.ids.push_back(usable ? tables.frames[static_cast<std::size_t>(e.frame)].id : -1);
            t.delays_ms.push_back(e.delay_ms);
        }
        t.sporadic.resize(t.ids.size());
        tables_.push_back(std::move(t));
    }
    for (const CheckRules::SporadicSlot& slot : sporadic)
        if (slot.schedule >= 0 && slot.schedule < static_cast<int>(tables_.size()) &&
            slot.entry >= 0 &&
            slot.entry <
                static_cast<int>(tables_[static_cast<std::size_t>(slot.schedule)].ids.size()))
            tables_[static_cast<std::size_t>(slot.schedule)]
                .sporadic[static_cast<std::size_t>(slot.entry)] = slot.ids;
    if (fixed >= 0 && fixed < static_cast<int>(tables_.size())) {
        current_ = first_table_ = fixed;
        position_ = -1; // the first header of the table sets where the run stands
    }
}

bool ScheduleMatch::matches(int table, int slot, int id) const {
    const Table& t = tables_[static_cast<std::size_t>(table)];
    const std::vector<int>& sporadic = t.sporadic[static_cast<std::size_t>(slot)];
    if (sporadic.empty()) return t.ids[static_cast<std::size_t>(slot)] == id;
    return std::find(sporadic.begin(), sporadic.end(), id) != sporadic.end();
}

int ScheduleMatch::next_fitting(int table, int from, int id) const {
    const Table& t = tables_[static_cast<std::size_t>(table)];
    const int n = static_cast<int>(t.ids.size());
    for (int i = 0, slot = from; i < n; ++i, slot = (slot + 1) % n) {
        if (matches(table, slot, id)) return slot;
        if (t.sporadic[static_cast<std::size_t>(slot)].empty()) return -1;
    }
    return -1;
}

bool ScheduleMatch::waiting(std::uint64_t& entry) const {
    if (pending_.empty()) return false;
    entry = pending_.front().entry;
    return true;
}

void ScheduleMatch::add(const SeenHeader& header) {
    pending_.push_back(header);
    resolve(false);
}

void ScheduleMatch::finish() {
    resolve(true);
}

void ScheduleMatch::resolve(bool final) {
    while (!pending_.empty())
        if (!(current_ < 0 ? find_table(final) : judge_next(final))) return;
}

bool ScheduleMatch::member(int table, int id) const {
    const int n = static_cast<int>(tables_[static_cast<std::size_t>(table)].ids.size());
    for (int slot = 0; slot < n; ++slot)
        if (matches(table, slot, id)) return true;
    return false;
}

bool ScheduleMatch::follows(int table, int a, int b) const {
    const int n = static_cast<int>(tables_[static_cast<std::size_t>(table)].ids.size());
    for (int p = 0; p < n; ++p)
        if (matches(table, p, a) && next_fitting(table, (p + 1) % n, b) >= 0) return true;
    return false;
}

int ScheduleMatch::explained(int table, std::size_t from) const {
    int n = 0;
    for (std::size_t i = from; i + 1 < pending_.size(); ++i)
        if (follows(table, pending_[i].id, pending_[i + 1].id)) ++n;
    return n;
}

// The slot of the header at `at`: of the slots with its identifier, the one from which the
// headers after it keep the table's order longest (a table may name a frame twice).
int ScheduleMatch::align(int table, std::size_t at) const {
    const int n = static_cast<int>(tables_[static_cast<std::size_t>(table)].ids.size());
    int best = -1;
    std::size_t best_run = 0;
    for (int p = 0; p < n; ++p) {
        if (!matches(table, p, pending_[at].id)) continue;
        std::size_t run = 0;
        for (int slot = p; at + run + 1 < pending_.size(); ++run) {
            slot = next_fitting(table, (slot + 1) % n, pending_[at + run + 1].id);
            if (slot < 0) break;
        }
        if (best < 0 || run > best_run) {
            best = p;
            best_run = run;
        }
    }
    return best;
}

bool ScheduleMatch::find_table(bool final) {
    if (pending_.size() < find_window && !final) return false;
    int best = -1;
    int best_score = 0;
    for (int t = 0; t < static_cast<int>(tables_.size()); ++t)
        if (const int s = explained(t, 0); s > best_score) {
            best = t;
            best_score = s;
        }
    if (best < 0) {
        // No table has two of these headers in its order: the oldest one runs unscheduled,
        // and the search goes on over a window that has moved one header on.
        emit(SlotJudgement::Kind::unscheduled, -1, -1, 0);
        return true;
    }
    current_ = best;
    if (first_table_ < 0) first_table_ = best;
    while (!member(current_, pending_.front().id))
        emit(SlotJudgement::Kind::not_in_table, -1, -1, 0);
    const int slot = align(current_, 0);
    position_ = (slot + 1) % static_cast<int>(tables_[static_cast<std::size_t>(best)].ids.size());
    emit(SlotJudgement::Kind::found, slot, -1, 0);
    return true;
}

bool ScheduleMatch::judge_next(bool final) {
    using Kind = SlotJudgement::Kind;
    const int id = pending_.front().id;
    const std::vector<int>& ids = tables_[static_cast<std::size_t>(current_)].ids;
    const int n = static_cast<int>(ids.size());
    if (n == 0) {
        emit(Kind::unscheduled, -1, -1, 0);
        return true;
    }
    if (position_ >= 0) {
        if (const int slot = next_fitting(current_, position_, id); slot >= 0) {
            position_ = (slot + 1) % n;
            emit(Kind::in_order, slot, -1, 0);
            return true;
        }
    }
    const bool aligning = position_ < 0 && member(current_, id);
    if (pending_.size() < (aligning ? 2 : lookahead + 1) && !final) return false;
    if (aligning) {
        const int slot = align(current_, 0);
        position_ = (slot + 1) % n;
        emit(Kind::found, slot, -1, 0);
        return true;
    }
    // Another table that keeps every header from here in its order, where the running one
    // does not: the master switched tables.
    const int k = static_cast<int>(pending_.size()) - 1;
    const int running = member(current_, id) ? explained(current_, 0) : -1;
    for (int t = 0; t < static_cast<int>(tables_.size()); ++t) {
        if (t == current_ || !member(t, id) || explained(t, 0) != k || k <= running) continue;
        const int previous = current_;
        current_ = t;
        const int slot = align(t, 0);
        position_ = (slot + 1) % static_cast<int>(tables_[static_cast<std::size_t>(t)].ids.size());
        emit(Kind::switched, slot, previous, 0);
        return true;
    }
    // How the headers after this one go on: from the slot after its own (the slots between
    // were left out), from the slot after the due one (it took the due slot's place), or from
    // the due slot (it came in between).
    // A table given that the headers do not follow.
    if (position_ < 0) {
        emit(Kind::not_in_table, -1, -1, 0);
        return true;
    }
    const int due = position_;
    int slot = -1;
    int missing = 0;
    if (member(current_, id)) {
        slot = position_;
        while (!matches(current_, slot, id)) {
            if (tables_[static_cast<std::size_t>(current_)]
                    .sporadic[static_cast<std::size_t>(slot)]
                    .empty())
                ++missing;
            slot = (slot + 1) % n;
        }
    }
    const int skip_run = slot >= 0 ? run_from(current_, (slot + 1) % n) : -1;
    const int instead_run = run_from(current_, (due + 1) % n);
    const int between_run = run_from(current_, due);
    if (skip_run >= instead_run && skip_run >= between_run) {
        position_ = (slot + 1) % n;
        emit(Kind::skipped, slot, due, missing);
    } else if (instead_run >= between_run) {
        position_ = (due + 1) % n;
        emit(member(current_, id) ? Kind::out_of_place : Kind::not_in_table, due, due, 0);
    } else {
        emit(member(current_, id) ? Kind::out_of_place : Kind::not_in_table, -1, due, 0);
    }
    return true;
}

// How many of the pending headers after the oldest keep the running table's order from `slot`.
int ScheduleMatch::run_from(int table, int slot) const {
    const int n = static_cast<int>(tables_[static_cast<std::size_t>(table)].ids.size());
    int run = 0;
    for (std::size_t i = 1; i < pending_.size(); ++i, ++run) {
        const int fit = next_fitting(table, slot, pending_[i].id);
        if (fit < 0) break;
        slot = (fit + 1) % n;
    }
    return run;
}

// Judges the oldest pending header. For `switched`, `due` carries the table left.
void ScheduleMatch::emit(SlotJudgement::Kind kind, int slot, int due, int missing) {
    using Kind = SlotJudgement::Kind;
    SlotJudgement j;
    j.kind = kind;
    j.table = kind == Kind::unscheduled ? -1 : current_;
    j.slot = slot;
    j.missing = missing;
    if (kind == Kind::switched)
        j.previous_table = due;
    else
        j.due_slot = due;
    // The delays from the slot before to this one, across the sporadic slots that passed
    // without a header.
    if (kind == Kind::in_order && last_table_ == current_ && last_slot_ >= 0) {
        const Table& t = tables_[static_cast<std::size_t>(current_)];
        const int n = static_cast<int>(t.ids.size());
        double delay = 0;
        int p = last_slot_;
        for (;;) {
            delay += t.delays_ms[static_cast<std::size_t>(p)];
            p = (p + 1) % n;
            if (p == slot) {
                j.delay_ms = delay;
                break;
            }
            if (t.sporadic[static_cast<std::size_t>(p)].empty()) break;
        }
    }
    last_table_ = j.table;
    last_slot_ = slot;
    const SeenHeader header = pending_.front();
    pending_.pop_front();
    judged_(header, j);
}

} // namespace tarvek

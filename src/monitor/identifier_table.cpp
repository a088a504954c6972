#include "monitor/identifier_table.h"

namespace tarvek {

IdentifierTable::Place IdentifierTable::place(std::uint8_t pid) {
    if (rows_[pid] >= 0) return {static_cast<std::size_t>(rows_[pid]), false};
    rows_[pid] = static_cast<int>(ids_.size());
    ids_.push_back(pid);
    return {ids_.size() - 1, true};
}

void IdentifierTable::clear() {
    ids_.clear();
    rows_.fill(-1);
}

} // namespace tarvek

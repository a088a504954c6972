#include "monitor/identifier_table.h"

namespace tarvek {

IdentifierTable::Place IdentifierTable::place(std::uint8_t pid, std::uint8_t port) {
    if (port >= rows_.size()) {
        std::array<int, 256> none;
        none.fill(-1);
        rows_.resize(static_cast<std::size_t>(port) + 1, none);
    }
    int& row = rows_[port][pid];
    if (row >= 0) return {static_cast<std::size_t>(row), false};
    row = static_cast<int>(ids_.size());
    ids_.push_back({pid, port});
    return {ids_.size() - 1, true};
}

void IdentifierTable::clear() {
    ids_.clear();
    rows_.clear();
}

} // namespace tarvek

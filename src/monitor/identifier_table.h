#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvek {

// One table row per protected identifier, in the order the identifiers were first seen:
// row i belongs to entry i.
class IdentifierTable {
  public:
    struct Place {
        std::size_t row;
        bool inserted; // the identifier was new and got the next row
    };

    IdentifierTable() { clear(); }

    Place place(std::uint8_t pid);
    // The row of `pid`, or -1 when it has none.
    int find(std::uint8_t pid) const { return rows_[pid]; }
    std::size_t size() const { return ids_.size(); }
    std::uint8_t identifier(std::size_t row) const { return ids_[row]; }
    void clear();

  private:
    std::vector<std::uint8_t> ids_;
    std::array<int, 256> rows_{}; // protected identifier -> row, -1 for none
};

} // namespace tarvek

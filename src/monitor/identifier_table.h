#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvek {

// One table row per port and protected identifier, in the order they were first seen: row i
// belongs to entry i. The same identifier on two buses is two frames, so two rows.
class IdentifierTable {
  public:
    struct Place {
        std::size_t row;
        bool inserted; // the identifier was new on its port and got the next row
    };

    IdentifierTable() { clear(); }

    Place place(std::uint8_t pid, std::uint8_t port = 0);
    // The row of `pid` on `port`, or -1 when it has none.
    int find(std::uint8_t pid, std::uint8_t port = 0) const {
        return port < rows_.size() ? rows_[port][pid] : -1;
    }
    std::size_t size() const { return ids_.size(); }
    std::uint8_t identifier(std::size_t row) const { return ids_[row].pid; }
    std::uint8_t port(std::size_t row) const { return ids_[row].port; }
    void clear();

  private:
    struct Key {
        std::uint8_t pid;
        std::uint8_t port;
    };
    std::vector<Key> ids_;
    // Per port seen: protected identifier -> row, -1 for none.
    std::vector<std::array<int, 256>> rows_;
};

} // namespace tarvek

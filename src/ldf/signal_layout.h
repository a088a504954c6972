#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ldf/pool_allocator.h"

namespace tarvek::ldf {

// Signals placed in a frame or group: two parallel arrays, name and offset in bits from
// the start of the frame.
class SignalLayout {
  public:
    virtual ~SignalLayout() = default;

    std::size_t add_signal(std::string name, std::string_view offset_text);
    std::size_t add_signal(std::string name, std::uint32_t offset);
    // Exchange sort, as written: the order of equal offsets is whatever the exchanges
    // leave, which is not the file order.
    void sort_by_offset();
    // Ignores an index outside the arrays.
    void remove_signal(std::size_t index);
    void reserve(std::size_t count) {
        signal_names.reserve(count);
        signal_offsets.reserve(count);
        signal_lines.reserve(count);
    }
    bool has_signal(std::string_view name) const;

    static constexpr std::size_t exchange_sort_limit = 256;

    PoolVector<std::string> signal_names;
    PoolVector<std::uint32_t> signal_offsets;
    // Line of each placement, for the checks.
    PoolVector<std::int32_t> signal_lines;
};

} // namespace tarvek::ldf

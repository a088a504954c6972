#include "ldf/signal_layout.h"

#include <algorithm>
#include <utility>

#include "ldf/parser.h"

namespace tarvek::ldf {

std::size_t SignalLayout::add_signal(std::string name, std::string_view offset_text) {
    return add_signal(std::move(name),
                      static_cast<std::uint32_t>(Parser::parse_number(offset_text)));
}

std::size_t SignalLayout::add_signal(std::string name, std::uint32_t offset) {
    // Room for a frame's usual few signals at once instead of growing step by step.
    if (signal_names.capacity() == 0) {
        signal_names.reserve(8);
        signal_offsets.reserve(8);
        signal_lines.reserve(8);
    }
    signal_names.push_back(std::move(name));
    signal_offsets.push_back(offset);
    signal_lines.push_back(0);
    return signal_names.size() - 1;
}

void SignalLayout::sort_by_offset() {
    const std::size_t n = signal_offsets.size();
    // A frame holds at most 64 signals; a longer list is broken anyway and gets a stable
    // sort, so that a huge list cannot make the reader hang.
    if (n > exchange_sort_limit) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return signal_offsets[a] < signal_offsets[b];
        });
        SignalLayout sorted;
        for (const std::size_t i : order) {
            sorted.signal_names.push_back(std::move(signal_names[i]));
            sorted.signal_offsets.push_back(signal_offsets[i]);
            sorted.signal_lines.push_back(signal_lines[i]);
        }
        signal_names = std::move(sorted.signal_names);
        signal_offsets = std::move(sorted.signal_offsets);
        signal_lines = std::move(sorted.signal_lines);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (signal_offsets[j] < signal_offsets[i]) {
                std::swap(signal_offsets[i], signal_offsets[j]);
                std::swap(signal_names[i], signal_names[j]);
                std::swap(signal_lines[i], signal_lines[j]);
            }
        }
    }
}

void SignalLayout::remove_signal(std::size_t index) {
    if (index >= signal_names.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    signal_names.erase(signal_names.begin() + at);
    signal_offsets.erase(signal_offsets.begin() + at);
    signal_lines.erase(signal_lines.begin() + at);
}

bool SignalLayout::has_signal(std::string_view name) const {
    return std::find(signal_names.begin(), signal_names.end(), name) != signal_names.end();
}

} // namespace tarvek::ldf

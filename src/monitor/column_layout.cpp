#include "monitor/column_layout.h"

#include <algorithm>

namespace tarvek {

namespace {
bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

ColumnLayout::ColumnLayout(std::vector<std::string> known)
    : known_(std::move(known)), shown_(known_) {}

void ColumnLayout::read(std::string_view text) {
    std::vector<std::string> shown;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        if (contains(known_, item) && !contains(shown, item)) shown.emplace_back(item);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    shown_ = shown.empty() ? known_ : std::move(shown);
}

std::string ColumnLayout::text() const {
    if (is_default()) return {};
    std::string text;
    for (const std::string& heading : shown_) {
        if (!text.empty()) text.push_back(',');
        text += heading;
    }
    return text;
}

ColumnLayout::Placement ColumnLayout::place(const std::vector<std::string>& present) const {
    const int count = static_cast<int>(present.size());
    Placement placement;
    placement.hidden.assign(present.size(), false);
    for (const std::string& heading : shown_) {
        const auto at = std::find(present.begin(), present.end(), heading);
        if (at != present.end()) placement.order.push_back(static_cast<int>(at - present.begin()));
    }
    if (placement.order.empty()) {
        // Nothing of the layout is there: every column rather than an empty view.
        for (int c = 0; c < count; ++c)
            placement.order.push_back(c);
        return placement;
    }
    // The others in model order, each after the model column before it (placed already).
    for (int c = 0; c < count; ++c) {
        auto& order = placement.order;
        if (std::find(order.begin(), order.end(), c) != order.end()) continue;
        // A column the layout does not know (none should be) stays shown.
        placement.hidden[static_cast<std::size_t>(c)] =
            contains(known_, present[static_cast<std::size_t>(c)]);
        const auto before =
            c == 0 ? order.begin() : std::find(order.begin(), order.end(), c - 1) + 1;
        order.insert(before, c);
    }
    return placement;
}

void ColumnLayout::take(const std::vector<Shown>& visual) {
    std::vector<std::string> shown;
    std::vector<std::string> present;
    for (const Shown& column : visual) {
        present.push_back(column.heading);
        if (!column.hidden && contains(known_, column.heading)) shown.push_back(column.heading);
    }
    if (shown.empty()) return;
    // A column away for now goes back before the one it preceded in the old layout (the
    // columns that come and go are the last of their views: they stay the last).
    const std::string* next = nullptr;
    for (auto old = shown_.rbegin(); old != shown_.rend(); ++old) {
        if (contains(present, *old)) {
            if (contains(shown, *old)) next = &*old;
            continue;
        }
        const auto at = next ? std::find(shown.begin(), shown.end(), *next) : shown.end();
        shown.insert(at, *old);
        next = &*old;
    }
    shown_ = std::move(shown);
}

} // namespace tarvek

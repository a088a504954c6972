#include "monitor/row_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "lin/lin_rules.h"

namespace tarvek {

std::string_view column_name(int column) {
    static constexpr std::array<std::string_view, column::count> names = {
        "No.", "Time", "Port", "State", "Checksum model", "Header", "Data", "Checksum"};
    return column >= 0 && column < column::count ? names[static_cast<std::size_t>(column)] : "";
}

std::string time_text(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.3f", seconds);
    return text;
}

std::string hex_bytes_text(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
        text.push_back(' ');
    }
    return text;
}

std::string header_text(const LinFrameRecord& record) {
    // A wake-up is the byte 0x80 on a quiet line: no break, sync or identifier.
    if (record.is_wakeup()) return {};
    return hex_bytes_text(std::span(record.header, 3));
}

std::string data_text(const LinFrameRecord& record) {
    // A record still without a length (255) holds no data bytes yet.
    const std::size_t n = record.has_checksum_slot() ? record.data_length : 0;
    return hex_bytes_text(std::span(record.data, n));
}

std::string checksum_text(const LinFrameRecord& record, bool cut) {
    if (cut || !record.has_checksum_slot() || record.is_wakeup()) return {};
    // No slave answered, or a break cut the frame short: no checksum byte came.
    if (record.state == FrameState::no_answer || record.state == FrameState::sync_break) return {};
    return hex_bytes_text(std::span(&record.data[record.data_length], 1));
}

std::string cell_text(const LinFrameRecord& record, int column, std::size_t row_number,
                      double seconds, bool cut) {
    switch (column) {
    case column::number:
        return std::to_string(row_number);
    case column::time:
        return time_text(seconds);
    case column::port:
        return std::string(port_text(record.port));
    case column::state:
        return std::string(state_text(record.state));
    case column::checksum_model:
        return std::string(checksum_model_text(record.checksum_model));
    case column::header:
        return header_text(record);
    case column::data:
        return data_text(record);
    case column::checksum:
        return checksum_text(record, cut);
    default:
        return {};
    }
}

} // namespace tarvek

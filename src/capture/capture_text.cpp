#include "capture/capture_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "lin/lin_rules.h"

namespace tarvek {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool parse_hex_bytes(std::string_view text, std::uint8_t* out, std::size_t capacity,
                     std::size_t& count) {
    count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        const std::string_view token = text.substr(i, end - i);
        if (token.size() > 2 || count == capacity) return false;
        int value = 0;
        for (char c : token) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            value = value * 16 + d;
        }
        out[count++] = static_cast<std::uint8_t>(value);
        i = end;
    }
    return true;
}

std::optional<FrameState> state_from_text(std::string_view text) {
    text = trim(text);
    for (std::uint8_t number = 0; number <= code(FrameState::sw_break); ++number)
        if (state_text(FrameState{number}) == text) return FrameState{number};
    return std::nullopt;
}

ChecksumModel model_from_text(std::string_view text) {
    text = trim(text);
    if (text == checksum_model_text(ChecksumModel::enhanced)) return ChecksumModel::enhanced;
    if (text == checksum_model_text(ChecksumModel::classic)) return ChecksumModel::classic;
    return ChecksumModel::unknown;
}

std::uint8_t port_from_text(std::string_view text) {
    text = trim(text);
    if (text.substr(0, 3) != "COM") return 1;
    text = trim(text.substr(3));
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc{} || end != text.data() + text.size() || port == 0 || port > 255) return 1;
    return static_cast<std::uint8_t>(port);
}

std::optional<std::int64_t> microseconds_from_text(std::string_view text) {
    text = trim(text);
    // Any number of places reads the same way; past a few hundred characters it is no time.
    if (text.empty() || text.size() > 320) return std::nullopt;
    // from_chars for double: locale-free, and exact for the six decimals we write.
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        std::fabs(seconds) > 9.0e12)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

} // namespace tarvek

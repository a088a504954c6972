#include "sender/test_frames.h"

#include "lin/lin_rules.h"
#include "sender/master_data.h"

namespace tarvek {

std::optional<std::uint8_t> read_identifier(std::string_view text) {
    if (text.empty()) return 0;
    std::array<std::uint8_t, 8> value{};
    if (read_master_data(text, DataFormat::hex_byte, value).values == 0) return std::nullopt;
    return value[0];
}

std::uint8_t expected_response_length(std::uint8_t identifier, unsigned length) {
    return length == lin1x_response_length(identifier & 0x3F) ? 0
                                                              : static_cast<std::uint8_t>(length);
}

} // namespace tarvek

#include "lin/lin_rules.h"

#include "lin/number_text.h"

namespace tarvek {

std::string_view state_text(FrameState state) {
    static constexpr std::string_view texts[] = {"",         "Timeout",        "SyncBreak",
                                                 "Checksum", "WrongFrame",     "Second Start Byte",
                                                 "NoAnswer", "Wrong End Byte", "swBreak"};
    return code(state) < std::size(texts) ? texts[code(state)] : std::string_view{};
}

std::string_view checksum_model_text(ChecksumModel model) {
    switch (model) {
    case ChecksumModel::enhanced:
        return "enhanced";
    case ChecksumModel::classic:
        return "classic";
    default:
        return "---";
    }
}

std::string_view port_text(std::uint8_t port) {
    static constexpr std::string_view texts[] = {"COM 1", "COM 2", "COM 3",
                                                 "COM 4", "COM 5", "COM 6"};
    return port >= 1 && port <= 6 ? texts[port - 1] : texts[0];
}

std::string com_port_name(std::uint8_t number) {
    return "COM" + std::to_string(number);
}

namespace {
constexpr std::array<std::uint8_t, 64> make_pid_table() {
    std::array<std::uint8_t, 64> table{};
    for (unsigned id = 0; id < 64; ++id) {
        auto bit = [id](unsigned n) { return (id >> n) & 1u; };
        const unsigned p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
        const unsigned p1 = (bit(1) ^ bit(3) ^ bit(4) ^ bit(5)) ^ 1u;
        table[id] = static_cast<std::uint8_t>(id | (p0 << 6) | (p1 << 7));
    }
    return table;
}
constexpr std::array<std::uint8_t, 64> pid_table = make_pid_table();

// The LIN sum: 8-bit addition with the carry added back in.
std::uint8_t carry_sum(std::uint8_t start, std::span<const std::uint8_t> data) {
    unsigned sum = start;
    unsigned previous = start;
    for (std::uint8_t byte : data) {
        sum = (sum + byte) & 0xFF;
        if (sum < previous) sum += 1;
        previous = sum;
    }
    return static_cast<std::uint8_t>(sum);
}
} // namespace

const std::array<std::uint8_t, 64>& protected_id_table() {
    return pid_table;
}

std::uint8_t classic_checksum(std::span<const std::uint8_t> data) {
    return static_cast<std::uint8_t>(255 - carry_sum(0, data));
}

std::uint8_t enhanced_checksum(std::uint8_t pid, std::span<const std::uint8_t> data) {
    return static_cast<std::uint8_t>(255 - carry_sum(pid, data));
}

ChecksumModel detect_checksum_model(std::uint8_t pid, std::span<const std::uint8_t> data,
                                    std::uint8_t received_checksum) {
    if (classic_checksum(data) == received_checksum) return ChecksumModel::classic;
    if (enhanced_checksum(pid, data) == received_checksum) return ChecksumModel::enhanced;
    return ChecksumModel::unknown;
}

std::uint8_t lin1x_response_length(std::uint8_t id_or_pid) {
    const bool bit5 = id_or_pid & 0x20;
    const bool bit4 = id_or_pid & 0x10;
    if (bit5 && bit4) return 8;
    if (bit5) return 4;
    return 2;
}

std::uint32_t wire_bits(const LinFrameRecord& record, std::uint32_t break_bits,
                        std::uint32_t delimiter_bits) {
    constexpr std::uint32_t byte_bits = 10;
    // The header holds what came before the data field: a break (0x00) and the sync and
    // identifier bytes, or the noise bytes of a record that never became a frame.
    std::uint32_t held = LinFrameRecord::header_capacity;
    while (held > 0 && record.header[held - 1] == 0)
        --held;
    std::uint32_t bits = 0;
    if (record.header[0] == 0)
        bits = break_bits + delimiter_bits + (held > 1 ? held - 1 : 0) * byte_bits;
    else
        bits = held * byte_bits;
    // A record without a response (length 0) holds no checksum either.
    if (record.data_length > 0 && record.data_length <= 8)
        bits += (record.data_length + 1u) * byte_bits;
    return bits;
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    append_hex_list(out, bytes);
    return out;
}

} // namespace tarvek

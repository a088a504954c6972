#pragma once

#include <cstdint>
#include <optional>

namespace tarvek {

// The checksum model of a trace record. The numbers are stored in the record's byte 1 and in
// the files that are written from it, so they never change.
enum class ChecksumModel : std::uint8_t { unknown = 0, classic = 1, enhanced = 2 };

// The state of a trace record, stored as its byte 2 and in the exports by number.
enum class FrameState : std::uint8_t {
    ok = 0,
    timeout = 1,
    sync_break = 2,
    checksum = 3,
    wrong_frame = 4,
    second_start_byte = 5,
    no_answer = 6,
    wrong_end_byte = 7,
    sw_break = 8,
};

// The number written for a code.
constexpr std::uint8_t code(ChecksumModel model) {
    return static_cast<std::uint8_t>(model);
}
constexpr std::uint8_t code(FrameState state) {
    return static_cast<std::uint8_t>(state);
}

// A number read from a file back as the code; nothing for a number no code has, which the
// reader reports as the file's fault.
constexpr std::optional<ChecksumModel> checksum_model_from_code(long long number) {
    if (number < 0 || number > code(ChecksumModel::enhanced)) return std::nullopt;
    return static_cast<ChecksumModel>(number);
}
constexpr std::optional<FrameState> frame_state_from_code(long long number) {
    if (number < 0 || number > code(FrameState::sw_break)) return std::nullopt;
    return static_cast<FrameState>(number);
}

} // namespace tarvek

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lin/lin_frame_record.h"

namespace tarvek {

// What went wrong with a row, for its colour: each state code of a broken frame, a header
// whose parity bits are wrong, and a frame the input ended inside. `none` for a good frame
// and for the rows that are no frame (a wake-up, a bus sleep).
enum class ErrorKind : std::uint8_t {
    none,
    no_answer,
    timeout,
    checksum,
    sync_break,
    wrong_frame,
    second_start_byte,
    wrong_end_byte,
    sw_break,
    parity,
    cut,
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// One kind as the views tint it and the legend names it.
struct ErrorKindStyle {
    ErrorKind kind;
    std::string_view legend; // what the status bar's legend says of it
    Rgb colour;
};

// Every kind but `none`, in the order the legend lists them.
std::span<const ErrorKindStyle> error_kind_styles();
// The tint of a kind; none for `none`.
std::optional<Rgb> error_colour(ErrorKind kind);

// The kind of a row: `event` for a bus sleep or go-to-sleep row, `cut` when the input ended
// inside the frame (its state then says nothing about the bus).
ErrorKind error_kind(const LinFrameRecord& record, bool event = false, bool cut = false);

} // namespace tarvek

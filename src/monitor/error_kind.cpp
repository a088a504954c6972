#include "monitor/error_kind.h"

#include <iterator>

#include "lin/lin_rules.h"

namespace tarvek {

namespace {
// Hues spread round the wheel, so that each kind reads apart from its neighbours when laid
// translucent over a light or a dark base; a checksum error keeps the red of old.
constexpr ErrorKindStyle styles[] = {
    {ErrorKind::checksum, "Checksum: neither checksum model matches", {230, 40, 40}},
    {ErrorKind::no_answer, "NoAnswer: no slave answered the header", {235, 190, 0}},
    {ErrorKind::timeout, "Timeout: the answer broke off", {255, 120, 0}},
    {ErrorKind::sync_break, "SyncBreak: the header was not complete", {150, 60, 230}},
    {ErrorKind::parity, "Parity: the identifier's parity bits are wrong", {0, 170, 170}},
    {ErrorKind::wrong_frame, "WrongFrame: an identifier that is not valid", {40, 110, 240}},
    {ErrorKind::second_start_byte,
     "Second Start Byte: a new start byte inside the frame",
     {220, 40, 190}},
    {ErrorKind::wrong_end_byte, "Wrong End Byte: a framing error at the end", {140, 90, 40}},
    {ErrorKind::sw_break, "swBreak: a new frame began in the data field", {110, 170, 30}},
    {ErrorKind::cut, "Cut: the capture ended inside the frame", {128, 128, 128}},
};

// By state code (lin_rules.h), from ok to swBreak.
constexpr ErrorKind kinds_by_state[] = {
    ErrorKind::none,      ErrorKind::timeout,        ErrorKind::sync_break,
    ErrorKind::checksum,  ErrorKind::wrong_frame,    ErrorKind::second_start_byte,
    ErrorKind::no_answer, ErrorKind::wrong_end_byte, ErrorKind::sw_break,
};
static_assert(std::size(kinds_by_state) == code(FrameState::sw_break) + 1);

// A state code past the known ones has no text either: it shows as a plain row.
ErrorKind kind_of_state(FrameState state) {
    const std::uint8_t n = code(state);
    return n < std::size(kinds_by_state) ? kinds_by_state[n] : ErrorKind::none;
}
} // namespace

std::span<const ErrorKindStyle> error_kind_styles() {
    return styles;
}

std::optional<Rgb> error_colour(ErrorKind kind) {
    for (const ErrorKindStyle& style : styles)
        if (style.kind == kind) return style.colour;
    return std::nullopt;
}

ErrorKind error_kind(const LinFrameRecord& record, bool event, bool cut) {
    if (event || record.is_wakeup()) return ErrorKind::none;
    if (cut) return ErrorKind::cut;
    const ErrorKind by_state = kind_of_state(record.state);
    // A good-looking frame, or a header no slave answered, under wrong parity bits: the
    // identifier byte is what broke (the slaves stay silent to a header that names no frame).
    const std::uint8_t pid = record.protected_id();
    const bool header_complete = record.state != FrameState::sync_break;
    if (header_complete && protected_id(pid & 0x3F) != pid &&
        (by_state == ErrorKind::none || by_state == ErrorKind::no_answer))
        return ErrorKind::parity;
    return by_state;
}

} // namespace tarvek

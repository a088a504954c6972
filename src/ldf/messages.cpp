/*
 * Turns a message id into its finished text, with the caller's details filled in. The position in
 * the table is the enum value, so the table and Msg have to change together: a text moved in one
 * alone gives wrong messages without a compile error. message() starts from an empty string and
 * hands over to append_message, which gets its pattern through message_text and copies it piece by
 * piece into the caller's buffer.
 */
#include "ldf/messages.h"

#include <array>

namespace tarvek::ldf {

namespace {
// In the order of Msg. Misspellings included: these are the texts users and scripts know.
constexpr std::array<std::string_view, static_cast<std::size_t>(Msg::count)> texts = {
    "Comment false",
    "Comment not closed",
    "Invalid signs in expression",
    "Key-Word / Parameter wrong (spaces)",
    "No ticks",
    "Wrong format: xxx.xxxx;",
    "Expect: xxx.xxx -> Float",

    "Cannot open file: {}",
    "Cannot read file",
    "Cannot read file: it is a {}",
    "Cannot read file: larger than 1 GB",
    "Cannot read file: not enough memory",
    "File is empty",
    "NUL byte in the text",

    "Error in key word",
    "Assignment false",
    "No line end recognized",
    "Syntax LIN_speed=xx.xx kbps; wrong",
    "Bracket '{' not here",
    "Bracket '}' not here",
    "Frame id out of range (0-59 u. 62)",
    "No argument recognized",
    "Garbage at the end: {}",
    "Form of {} in a {} file: {}",

    "No double point",
    "False paramters",
    "Expression 'ms' not found",
    "Expression 'bits' not found",
    "Expression '%' not found",
    "Doubled slave names found; Argument skipped",
    "Count of parameters incorrect",
    "Identical slaves found",
    "Illegal signs in argument (Number)",
    "Frame already defined",
    "Signal already here",
    "Signal Rep. doubled",
    "Garbage at the end of the block",
    "Signal group already defined",
    "Diagnostic frame id wrong",
    "Diagnostic address doubled",
    "Encoding already defined",
    "Unknown encoding value",
    "Physical range bound not whole; rounded: {}",
    "Physical range min above max: {}",
    "Unknown node attribute",
    "Unknown LIN protocol",
    "Configuration already defined",
    "Value out of range: {}",
    "NAD out of range (1-255): {}",

    "Node obviously doubled",
    "Delay in ms (xxxx ms) not found",
    "Delay keyword not found",
    "ms keyword not found",
    "No delay parameter found",
    "Number of arguments false",
    "Delay out of range (0-60000 ms): {}",
    "Delay below 1 ms; the slot runs 1 ms",

    "{} missing; standard value 2.0 used",
    "{} invalid; standard value 2.0 used",
    "LIN_speed missing; standard value 19.2 kbps used",
    "LIN_speed invalid; standard value 19.2 kbps used",
    "Master missing; standard node Master used",
    "Master time base missing; standard value 10 ms used",
    "Master jitter missing; standard value 0.1 ms used",
    "Slaves missing; standard node Slave1 used",
    "LIN_description_file missing; standard header used",
    "Node not declared: {}",
    "Signal size out of range: {}",
    "Initial value does not fit the size: {}",
    "Frame length not given; {} bytes taken from the identifier: {}",
    "Frame id out of range (0-59): {}",
    "Frame id doubled: {} ({}, {})",
    "Frame length out of range (1-8): {}",
    "Signal not declared: {}",
    "Signal does not fit into frame: {} in {}",
    "Signals overlap in frame: {}, {}",
    "Encoding not declared: {}",
    "Frame not declared: {}",
    "Schedule table not declared: {}",
    "Schedule table empty: {}",
    "Logical values also in a physical range: {} ({})",
    "byte array not byte aligned: {} in {}",
};
} // namespace

// The view points at a string literal, so it stays valid for the whole run. `id` must be a real
// message: Msg::count is one past the last text, and the index is not checked.
std::string_view message_text(Msg id) {
    return texts[static_cast<std::size_t>(id)];
}

// Keeps what `out` already holds. The details must not be views into `out`, since growing the
// buffer would leave them dangling.
void append_message(std::string& out, Msg id, std::initializer_list<std::string_view> details) {
    const std::string_view text = message_text(id);
    // An upper bound, because the placeholders are counted too: "Cannot open file: {}" with
    // "a.ldf" reserves 20 + 5 characters and uses 23.
    std::size_t size = out.size() + text.size();
    for (const std::string_view d : details)
        size += d.size();
    out.reserve(size);
    std::size_t from = 0;
    for (const std::string_view detail : details) {
        // The search runs over the pattern, not over `out`, so a detail that itself contains "{}"
        // is copied as it is.
        const std::size_t at = text.find("{}", from);
        // Details beyond the last placeholder are dropped.
        if (at == std::string_view::npos) break;
        out.append(text, from, at - from);
        out += detail;
        from = at + 2;
    }
    // Without details this is the whole pattern; a placeholder that got no detail stays in the
    // text as "{}".
    out.append(text, from);
}

std::string message(Msg id, std::initializer_list<std::string_view> details) {
    std::string out;
    append_message(out, id, details);
    return out;
}

} // namespace tarvek::ldf

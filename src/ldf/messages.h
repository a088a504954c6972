#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvek::ldf {

// Every text the reader and its checks give, by name; `message_text` holds them in one table.
// A "{}" in a text stands for a detail the caller hands over, in order.
enum class Msg : std::uint8_t {
    // Scanning.
    comment_false,
    comment_not_closed,
    invalid_signs,
    spaces,
    no_ticks,
    wrong_format,
    expect_float,
    // The file as a whole.
    cannot_open,
    cannot_read,
    cannot_read_kind,
    file_too_large,
    out_of_memory,
    file_empty,
    nul_byte,
    // Top level.
    error_in_key_word,
    assignment_false,
    no_line_end,
    speed_syntax,
    open_brace,
    close_brace,
    dynamic_id_range,
    no_argument,
    garbage_at_end,
    form_of,
    // Sections.
    no_double_point,
    false_parameters,
    ms_not_found,
    bits_not_found,
    percent_not_found,
    doubled_slave,
    parameter_count,
    identical_slaves,
    illegal_number,
    frame_defined,
    signal_here,
    rep_doubled,
    garbage_in_block,
    group_defined,
    diag_id_wrong,
    address_doubled,
    encoding_defined,
    unknown_encoding_value,
    bound_rounded,
    range_order,
    unknown_node_attribute,
    unknown_protocol,
    configuration_defined,
    value_range,
    nad_range,
    // Schedule tables.
    node_doubled,
    delay_not_found,
    delay_keyword,
    ms_keyword,
    no_delay,
    argument_count,
    delay_range,
    delay_short,
    // Checks.
    version_missing,
    version_invalid,
    speed_missing,
    speed_invalid,
    master_missing,
    time_base_missing,
    jitter_missing,
    slaves_missing,
    header_missing,
    node_not_declared,
    signal_size,
    init_value_fit,
    length_from_id,
    frame_id_range,
    frame_id_doubled,
    frame_length,
    signal_not_declared,
    signal_fit,
    signals_overlap,
    encoding_not_declared,
    frame_not_declared,
    schedule_not_declared,
    schedule_empty,
    logical_in_range,
    array_unaligned,
    count
};

std::string_view message_text(Msg id);

// The text with each "{}" replaced by the next detail.
std::string message(Msg id, std::initializer_list<std::string_view> details = {});
// The same text appended to `out`, so that a caller can reuse one buffer.
void append_message(std::string& out, Msg id, std::initializer_list<std::string_view> details);

// The longest slot delay the reader accepts, in ms: a longer one is a typing error, and a run
// would seem to hang on it.
inline constexpr std::int32_t longest_delay_ms = 60000;

} // namespace tarvek::ldf

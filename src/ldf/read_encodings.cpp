#include <charconv>
#include <cmath>

#include "ldf/ldf.h"
#include "ldf/section_frame.h"

namespace tarvek::ldf {

namespace {
bool is_integer(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return Parser::is_number(text);
}

bool is_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

double exact_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::int32_t signed_number(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
        return -Parser::parse_number(text);
    }
    return Parser::parse_number(text);
}
} // namespace

// A raw value bound: whole numbers as they are (hexadecimal too); tools also write them as
// decimals ("0.0", "255.000"), which are taken at their value, rounded with a hint when
// they are not whole.
std::int32_t LDF::raw_bound(std::size_t pos, const std::string& text) {
    if (is_integer(text)) return signed_number(text);
    const double value = parse_float(text);
    const double rounded = std::round(value);
    if (rounded != value) add_hint(pos, Msg::bound_rounded, {text});
    if (rounded >= 2147483647.0) return 2147483647;
    if (rounded <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(rounded);
}

// encoding_name { logical_value, ... ; physical_value, ... ; bcd_value ; ascii_value ; }
void LDF::read_encodings(std::size_t& pos) {
    read_braced_entries(*this, pos, [this](std::size_t& p, std::string name) {
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        const bool doubled = name_ok && encoding_index_.contains(name);
        if (doubled) add_error(p, Msg::encoding_defined);
        auto encoding = std::make_unique<Sig_Encoding>(name);
        encoding->line = line;
        read_encoding_values(p, *encoding);
        if (name_ok && !doubled) {
            encodings.push_back(std::move(encoding));
            encoding_index_.insert(encodings.size() - 1);
        }
    });
}

// From the encoding's '{' up to its '}'.
void LDF::read_encoding_values(std::size_t& pos, Sig_Encoding& encoding) {
    std::string word;
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
        if (at_blank(pos)) continue;
        const char c = text[pos];
        if (c != ',' && c != ';') {
            word += c;
            continue;
        }
        const std::string keyword = std::move(word);
        word.clear();
        if (c == ';' && keyword == "bcd_value") {
            ++encoding.bcd_count;
        } else if (c == ';' && keyword == "ascii_value") {
            ++encoding.ascii_count;
        } else if (c == ',' && keyword == "logical_value") {
            const std::int32_t line = line_of(pos);
            // The comma behind the keyword is not one of the value's.
            const std::int32_t commas = count_to_semicolon(pos + 1);
            if (commas < 0) {
                add_error(pos, Msg::no_line_end);
                continue;
            }
            const std::string value = commas == 0 ? read_statement(pos) : read_item(pos, true);
            std::string info;
            if (commas > 0) {
                info = read_text_to_semicolon(pos);
                strip_ticks_trimmed(pos, info);
            }
            if (value.empty())
                add_error(pos, Msg::no_argument);
            else if (!is_integer(value))
                add_error(pos, Msg::illegal_number);
            else
                encoding.logical_values[encoding.add_logical(signed_number(value), info)].line =
                    line;
        } else if (c == ',' && keyword == "physical_value") {
            const std::int32_t commas = count_to_semicolon(pos + 1);
            if (commas < 0) {
                add_error(pos, Msg::no_line_end);
                continue;
            }
            if (commas < 3) {
                add_error(pos, Msg::parameter_count);
                skip_statement(pos);
                continue;
            }
            const std::string min = read_item(pos, false);
            const std::string max = read_item(pos, false);
            const std::string scale = read_item(pos, false);
            const std::string offset = commas == 3 ? read_statement(pos) : read_item(pos, false);
            std::string unit;
            if (commas > 3) {
                unit = read_text_to_semicolon(pos);
                strip_ticks_trimmed(pos, unit);
            }
            const auto bound = [](const std::string& t) { return is_integer(t) || is_decimal(t); };
            if (!bound(min) || !bound(max) || !is_decimal(scale) || !is_decimal(offset)) {
                add_error(pos, Msg::illegal_number);
                continue;
            }
            const std::int32_t low = raw_bound(pos, min);
            const std::int32_t high = raw_bound(pos, max);
            if (low > high) {
                add_error(pos, Msg::range_order, {min + ", " + max});
                continue;
            }
            const std::size_t i =
                encoding.add_physical(low, high, parse_float(scale), parse_float(offset), unit);
            encoding.physical_ranges[i].exact_scale = exact_number(scale);
            encoding.physical_ranges[i].exact_offset = exact_number(offset);
        } else {
            add_error(pos, Msg::unknown_encoding_value);
            if (c == ',') skip_statement(pos);
        }
    }
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

} // namespace tarvek::ldf

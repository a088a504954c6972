/*
 * Turns option text into numbers with the C library's parsers and throws UsageError, carrying the
 * option's name and the rejected text, for whatever they cannot take whole. The ranged integer
 * form calls the plain one first, so syntax is judged before range.
 */
#include "cli/args.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvek::cli {

long parse_c_number(const std::string& text, std::string_view what) {
    if (text.empty()) throw UsageError{std::string(what) + ": empty number"};
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    // "12x" stops at the x and is refused; "0x3c" gives 60 because of base 0. A number too big for
    // long shows only in errno, hence the reset above.
    if (errno != 0 || end == text.c_str() || *end != '\0')
        throw UsageError{std::string(what) + ": not a number: " + text};
    return value;
}

long parse_c_number_in(const std::string& text, std::string_view what, long min, long max) {
    const long value = parse_c_number(text, what);
    if (value < min || value > max)
        throw UsageError{std::string(what) + " must be " + std::to_string(min) + ".." +
                         std::to_string(max) + ": " + text};
    return value;
}

double parse_decimal_in(const std::string& text, std::string_view what, double min, double max) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan". NaN would slip through both range comparisons, as each
    // is false for it, so isfinite has to catch it.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < min || value > max) {
        // The range as it is written in the help: 0.01, 100, 1000000000.
        char range[64];
        std::snprintf(range, sizeof range, "%.15g to %.15g", min, max);
        throw UsageError{std::string(what) + " must be a number from " + range + ": " + text};
    }
    return value;
}

} // namespace tarvek::cli

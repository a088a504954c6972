#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvek::cli {

// A bad command line: the text is printed on one line and the tool exits 2.
struct UsageError {
    std::string message;
};

// A number as C reads it: 60, 0x3c, 074. Throws UsageError naming `what` otherwise.
long parse_c_number(const std::string& text, std::string_view what);
long parse_c_number_in(const std::string& text, std::string_view what, long min, long max);
// A decimal number such as 0.5 or 2, within [min, max]. Throws UsageError naming `what` and
// the range otherwise.
double parse_decimal_in(const std::string& text, std::string_view what, double min, double max);

} // namespace tarvek::cli

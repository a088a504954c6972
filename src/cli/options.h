#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::cli {

enum class OptionKind {
    flag,     // --enhanced
    number,   // --count N, an integer as C reads it, within [min, max]
    decimal,  // --speed X, a decimal number within [min, max]
    text,     // --ldf FILE
    repeated, // --signal NAME, as often as wanted, every value in order
};

// One option of a command: the table of them drives both the parsing and the option lines of
// the command's --help, so that the two cannot drift apart.
struct Option {
    std::string_view name;  // "--baud", "-o"
    std::string_view value; // what the help calls its value ("N"); empty for a flag
    OptionKind kind = OptionKind::flag;
    std::string_view help; // its line in --help; a '\n' goes on in the next line
    double min = 0;        // the range of a number or a decimal (whole numbers are exact up to
    double max = 0;        // 2^53, far beyond any range of a command)
};

constexpr Option flag_option(std::string_view name, std::string_view help) {
    return {name, {}, OptionKind::flag, help};
}
constexpr Option number_option(std::string_view name, std::string_view value, long min, long max,
                               std::string_view help) {
    return {
        name, value, OptionKind::number, help, static_cast<double>(min), static_cast<double>(max)};
}
constexpr Option decimal_option(std::string_view name, std::string_view value, double min,
                                double max, std::string_view help) {
    return {name, value, OptionKind::decimal, help, min, max};
}
constexpr Option text_option(std::string_view name, std::string_view value, std::string_view help) {
    return {name, value, OptionKind::text, help};
}
constexpr Option repeated_option(std::string_view name, std::string_view value,
                                 std::string_view help) {
    return {name, value, OptionKind::repeated, help};
}

// The bus rate, the same range for every command that takes one; only the help differs.
constexpr Option baud_option(std::string_view help) {
    return number_option("--baud", "N", 50, 4'000'000, help);
}
// Of a capture of several buses, the one a command works on.
constexpr Option port_option(std::string_view help) {
    return number_option("--port", "N", 1, 255, help);
}
// The inter-byte time-out that ends a frame.
constexpr Option timeout_option(std::string_view help) {
    return number_option("--timeout", "MS", 1, 3'600'000, help);
}
constexpr Option count_option(std::string_view help) {
    return number_option("--count", "N", 1, 1'000'000'000, help);
}

using OptionTable = std::span<const Option>;

// A command line read by its table. Asking for an option the table lacks, or as another
// kind, is a fault of the command's code and throws std::logic_error.
class ParsedOptions {
  public:
    bool flag(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;
    std::optional<long> number(std::string_view name) const;
    std::optional<double> decimal(std::string_view name) const;
    const std::vector<std::string>& values(std::string_view name) const;
    std::optional<std::uint32_t> baud() const;
    std::optional<std::uint8_t> port() const;
    // The arguments that are no option, in order.
    const std::vector<std::string>& positional() const { return positional_; }

  private:
    friend ParsedOptions parse_options(OptionTable table, std::vector<std::string> args);
    struct Given {
        std::vector<std::string> texts;
        double number = 0;
    };
    const Given& given(std::string_view name, OptionKind kind) const;

    OptionTable table_;
    std::vector<Given> given_; // one for each option of the table
    std::vector<std::string> positional_;
};

// Reads `args` (without the command's name) left to right: "--name VALUE" or "--name=VALUE";
// "--" ends the options; "-" and negative numbers are positional. Throws UsageError for the
// first option that is unknown, lacks its value, has a value it must not have, holds a bad
// number, or is given twice without being a repeated one.
ParsedOptions parse_options(OptionTable table, std::vector<std::string> args);

// The command's help: `before` (usage and description), a blank line, one line for each
// option of the tables (several for a command with subcommands) with their texts in one
// column, then a blank line and `after`.
std::string help_text(std::string_view before, std::initializer_list<OptionTable> tables,
                      std::string_view after);

} // namespace tarvek::cli

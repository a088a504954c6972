#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::cli {

// A bad command line: the text is printed on one line and the tool exits 2.
struct UsageError {
    std::string message;
};

// Takes options out of an argument list; what remains are the positional arguments.
class Args {
  public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}

    // A flag or an option given once; given twice is a UsageError of its own.
    bool flag(std::string_view name);
    std::optional<std::string> option(std::string_view name);
    // Every value of an option that may be repeated (--signal A --signal B), in order.
    std::vector<std::string> options(std::string_view name);
    // Throws UsageError for an option left over that nobody took.
    std::vector<std::string> positional() const;
    bool empty() const { return args_.empty(); }

  private:
    std::optional<std::string> take(std::string_view name);
    void refuse_repeat(std::string_view name) const;

    std::vector<std::string> args_;
};

// A number as C reads it: 60, 0x3c, 074. Throws UsageError naming `what` otherwise.
long parse_c_number(const std::string& text, std::string_view what);
long parse_c_number_in(const std::string& text, std::string_view what, long min, long max);

} // namespace tarvek::cli

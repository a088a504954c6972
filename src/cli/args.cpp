#include "cli/args.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tarvek::cli {

bool Args::flag(std::string_view name) {
    const auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return false;
    args_.erase(it);
    refuse_repeat(name);
    return true;
}

std::optional<std::string> Args::option(std::string_view name) {
    std::optional<std::string> value = take(name);
    if (value) refuse_repeat(name);
    return value;
}

std::vector<std::string> Args::options(std::string_view name) {
    std::vector<std::string> values;
    while (std::optional<std::string> value = take(name))
        values.push_back(std::move(*value));
    return values;
}

void Args::refuse_repeat(std::string_view name) const {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& arg : args_)
        if (arg == name || arg.rfind(prefix, 0) == 0)
            throw UsageError{std::string(name) + " given twice"};
}

std::optional<std::string> Args::take(std::string_view name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            if (it + 1 == args_.end()) throw UsageError{std::string(name) + " needs a value"};
            std::string value = *(it + 1);
            args_.erase(it, it + 2);
            return value;
        }
        const std::string prefix = std::string(name) + "=";
        if (it->rfind(prefix, 0) == 0) {
            std::string value = it->substr(prefix.size());
            args_.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Args::positional() const {
    for (const std::string& arg : args_) {
        if (arg.size() > 1 && arg[0] == '-' && arg != "--" && !(arg[1] >= '0' && arg[1] <= '9'))
            throw UsageError{"unknown option " + arg};
    }
    std::vector<std::string> out;
    for (const std::string& arg : args_)
        if (arg != "--") out.push_back(arg);
    return out;
}

long parse_c_number(const std::string& text, std::string_view what) {
    if (text.empty()) throw UsageError{std::string(what) + ": empty number"};
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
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

} // namespace tarvek::cli

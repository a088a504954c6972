#include "cli/options.h"

#include <algorithm>
#include <stdexcept>

#include "cli/args.h"

namespace tarvek::cli {

namespace {

// An argument that names an option: "-o", "--baud=9600". A lone "-" (standard input) and
// a negative number are arguments of their own.
bool looks_like_option(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

std::size_t find_option(OptionTable table, std::string_view name) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const Option& o) { return o.name == name; });
    return static_cast<std::size_t>(it - table.begin());
}

} // namespace

ParsedOptions parse_options(OptionTable table, std::vector<std::string> args) {
    ParsedOptions parsed;
    parsed.table_ = table;
    parsed.given_.resize(table.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        if (arg == "--") {
            for (++i; i < args.size(); ++i)
                parsed.positional_.push_back(std::move(args[i]));
            break;
        }
        if (!looks_like_option(arg)) {
            parsed.positional_.push_back(std::move(arg));
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const std::size_t at = find_option(table, name);
        if (at == table.size()) throw UsageError{"unknown option " + arg};
        const Option& option = table[at];
        ParsedOptions::Given& given = parsed.given_[at];
        if (!given.texts.empty() && option.kind != OptionKind::repeated)
            throw UsageError{name + " given twice"};
        std::string value;
        if (option.kind == OptionKind::flag) {
            if (eq != std::string::npos) throw UsageError{name + " takes no value"};
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = std::move(args[++i]);
        } else {
            throw UsageError{name + " needs a value"};
        }
        if (option.kind == OptionKind::number)
            given.number = static_cast<double>(parse_c_number_in(
                value, name, static_cast<long>(option.min), static_cast<long>(option.max)));
        else if (option.kind == OptionKind::decimal)
            given.number = parse_decimal_in(value, name, option.min, option.max);
        given.texts.push_back(std::move(value));
    }
    return parsed;
}

const ParsedOptions::Given& ParsedOptions::given(std::string_view name, OptionKind kind) const {
    const std::size_t at = find_option(table_, name);
    if (at == table_.size() || table_[at].kind != kind)
        throw std::logic_error("the option table has no such option: " + std::string(name));
    return given_[at];
}

bool ParsedOptions::flag(std::string_view name) const {
    return !given(name, OptionKind::flag).texts.empty();
}

std::optional<std::string> ParsedOptions::text(std::string_view name) const {
    const Given& g = given(name, OptionKind::text);
    if (g.texts.empty()) return std::nullopt;
    return g.texts.front();
}

std::optional<long> ParsedOptions::number(std::string_view name) const {
    const Given& g = given(name, OptionKind::number);
    if (g.texts.empty()) return std::nullopt;
    return static_cast<long>(g.number);
}

std::optional<double> ParsedOptions::decimal(std::string_view name) const {
    const Given& g = given(name, OptionKind::decimal);
    if (g.texts.empty()) return std::nullopt;
    return g.number;
}

const std::vector<std::string>& ParsedOptions::values(std::string_view name) const {
    return given(name, OptionKind::repeated).texts;
}

std::optional<std::uint32_t> ParsedOptions::baud() const {
    const std::optional<long> rate = number("--baud");
    if (!rate) return std::nullopt;
    return static_cast<std::uint32_t>(*rate);
}

std::optional<std::uint8_t> ParsedOptions::port() const {
    const std::optional<long> port = number("--port");
    if (!port) return std::nullopt;
    return static_cast<std::uint8_t>(*port);
}

std::string help_text(std::string_view before, std::initializer_list<OptionTable> tables,
                      std::string_view after) {
    const auto head = [](const Option& o) {
        return "  " + std::string(o.name) + (o.value.empty() ? "" : " ") + std::string(o.value);
    };
    std::size_t column = 18; // the column of most commands' options, however short
    for (const OptionTable table : tables)
        for (const Option& o : table)
            column = std::max(column, head(o).size() + 2);
    std::string text(before);
    text += "\n\n";
    for (const OptionTable table : tables) {
        for (const Option& o : table) {
            std::string line = head(o);
            line.resize(column, ' ');
            // The lines after the first stand in the same column.
            for (const char c : o.help) {
                line += c;
                if (c == '\n') line.append(column, ' ');
            }
            text += line;
            text += '\n';
        }
    }
    if (after.empty())
        text.pop_back();
    else
        (text += '\n') += after;
    return text;
}

} // namespace tarvek::cli

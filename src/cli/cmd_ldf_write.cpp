#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/ldf_fields.h"
#include "cli/record_json.h"
#include "ldf/ldf.h"
#include "ldf/ldf_diff.h"
#include "ldf/ldf_writer.h"

namespace tarvek::cli {

namespace {
using ldf::LDF;

// Null, with the reason on `err`, for a file that cannot be read.
std::unique_ptr<LDF> read_ldf(const std::string& path, std::ostream& err) {
    auto file = std::make_unique<LDF>(path, false);
    if (file->file_read) return file;
    err << path << ": error: " << unread_file_message(path, *file) << '\n';
    return nullptr;
}

std::string change_json(const ldf::LdfChange& c) {
    const auto value = [](const std::optional<std::string>& v) {
        return v ? json_string(*v) : std::string("null");
    };
    std::string out = "{\"section\":" + json_string(c.section) +
                      ",\"change\":" + json_string(ldf::change_kind_name(c.kind)) +
                      ",\"name\":" + json_string(c.name);
    if (c.kind == ldf::LdfChange::Kind::changed) out += ",\"field\":" + json_string(c.field);
    return out + ",\"old\":" + value(c.old_value) + ",\"new\":" + value(c.new_value) + "}";
}
constexpr Option format_options[] = {
    text_option("-o", "OUT", "format: write to OUT instead of standard output"),
};
constexpr Option diff_options[] = {
    flag_option("--json", "diff: one JSON object a line"),
};

} // namespace

const OptionTable ldf_format_options = format_options;
const OptionTable ldf_diff_options = diff_options;

int run_ldf_format(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(format_options, std::move(raw));
    const std::optional<std::string> out_path = args.text("-o");
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 2) throw UsageError{"format: expected one FILE"};
    const std::string& path = rest[1];
    if (out_path && out_path->empty()) throw UsageError{"-o needs a file name"};
    if (out_path && same_file(path, *out_path))
        throw UsageError{"format: -o names the input file; write to another file"};
    const std::unique_ptr<LDF> file = read_ldf(path, io.err);
    if (!file) return exit_cannot_run;
    if (file->error_count() > 0) {
        // A file with errors would be written without what the reader could not take.
        print_reader_errors(path, *file, io.err);
        return exit_input_errors;
    }
    const std::string text = ldf::write_ldf(*file);
    if (!out_path) {
        io.out << text;
        return exit_ok;
    }
    if (const std::string problem = ldf::save_text_file(*out_path, text); !problem.empty()) {
        io.err << *out_path << ": error: cannot write: " << problem << '\n';
        return exit_cannot_run;
    }
    return exit_ok;
}

int run_ldf_diff(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(diff_options, std::move(raw));
    const bool json = args.flag("--json");
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() != 3) throw UsageError{"diff: expected two files, A and B"};
    const std::unique_ptr<LDF> a = read_ldf(rest[1], io.err);
    const std::unique_ptr<LDF> b = read_ldf(rest[2], io.err);
    if (!a || !b) return exit_cannot_run;
    // What the reader could not take is no part of either model: said, and compared without.
    print_reader_errors(rest[1], *a, io.err);
    print_reader_errors(rest[2], *b, io.err);
    const std::vector<ldf::LdfChange> changes = ldf::diff_ldf(*a, *b);
    std::string lines;
    for (const ldf::LdfChange& c : changes)
        (lines += json ? change_json(c) : ldf::change_line(c)) += '\n';
    io.out << lines;
    return changes.empty() ? exit_ok : exit_input_errors;
}

} // namespace tarvek::cli

#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/record_json.h"
#include "cli/terminal_text.h"
#include "ldf/ldf.h"

namespace tarvek::cli {

namespace {
using ldf::LDF;

// The reader keeps its text, and so every name and message, in UTF-8.
std::string str(std::string_view text) {
    return json_string(text);
}

std::string num(float value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The stored float with at least one decimal: 2.0, 2.1.
std::string version(float value) {
    std::string text = num(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return json_string(text);
}

template <typename Items, typename F> std::string list(const Items& items, F each) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + each(items[i]);
    return out + "]";
}

template <typename Names> std::string names(const Names& items) {
    return list(items, [](const std::string& s) { return str(s); });
}

// One element a line, so that the dump stays readable and grep-able.
template <typename T, typename F> std::string block(const std::vector<T>& items, F each) {
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += "    " + each(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return out + "  ]";
}

const char* kind_name(std::int32_t kind) {
    switch (kind) {
    case ldf::entry_kind::normal_frame:
        return "frame";
    case ldf::entry_kind::master_req:
        return "MasterReq";
    case ldf::entry_kind::slave_resp:
        return "SlaveResp";
    case ldf::entry_kind::assign_nad:
        return "AssignNAD";
    case ldf::entry_kind::assign_fid:
        return "AssignFrameId";
    case ldf::entry_kind::unassign_fid:
        return "UnassignFrameId";
    case ldf::entry_kind::assign_frame_id_range:
        return "AssignFrameIdRange";
    case ldf::entry_kind::conditional_change_nad:
        return "ConditionalChangeNAD";
    case ldf::entry_kind::data_dump:
        return "DataDump";
    case ldf::entry_kind::save_configuration:
        return "SaveConfiguration";
    default:
        return "FreeFormat";
    }
}

std::string entry_json(const ldf::ScheduleEntry& entry) {
    using Texts = std::vector<std::string>;
    const auto numbers = [](const auto& values) {
        Texts texts;
        for (const std::int32_t v : values)
            texts.push_back(std::to_string(v));
        return texts;
    };
    const auto args = [](const Texts& texts) {
        return ",\"args\":" + list(texts, [](const std::string& s) { return s; });
    };
    const std::string fields =
        ldf::visit(*entry.command,
                   ldf::Overloaded{
                       [](const ldf::NormalFrame& f) { return ",\"frame\":" + str(f.frame); },
                       [&](const ldf::AssignFID& a) {
                           return args({str(a.node), str(a.frame)});
                       },
                       [&](const ldf::UnassignFID& u) {
                           return args({str(u.node), str(u.frame)});
                       },
                       [&](const ldf::AssignNAD& n) {
                           return args(n.node.empty() ? numbers(n.values) : Texts{str(n.node)});
                       },
                       [&](const ldf::FreeFormat& d) { return args(numbers(d.data)); },
                       [&](const ldf::AssignFrameIdRange& r) {
                           Texts texts = {str(r.node), std::to_string(r.start_index)};
                           if (r.pids_given)
                               for (std::string& pid : numbers(r.pids))
                                   texts.push_back(std::move(pid));
                           return args(texts);
                       },
                       [&](const ldf::ConditionalChangeNAD& c) { return args(numbers(c.values)); },
                       [&](const ldf::DataDump& d) {
                           Texts texts = numbers(d.data);
                           texts.insert(texts.begin(), str(d.node));
                           return args(texts);
                       },
                       [&](const ldf::SaveConfiguration& c) { return args({str(c.node)}); },
                       // MasterReq and SlaveResp carry nothing.
                       [&](const auto&) { return args({}); },
                   });
    return "{\"kind\":" + json_string(kind_name(entry.kind)) + fields +
           ",\"delay_ms\":" + std::to_string(entry.delay) + "}";
}

// The J2602 entries of a node, where the file gives them.
std::string j2602_attributes(const ldf::NodeAtt& n) {
    std::string out;
    if (n.response_tolerance >= 0.0f)
        out += ",\"response_tolerance_percent\":" + num(n.response_tolerance);
    if (n.wakeup_time >= 0) out += ",\"wakeup_time_ms\":" + std::to_string(n.wakeup_time);
    if (n.poweron_time >= 0) out += ",\"poweron_time_ms\":" + std::to_string(n.poweron_time);
    return out;
}

std::string dump_json(const LDF& file) {
    std::string out = "{\n";
    auto key = [&](const char* name, const std::string& value, bool last = false) {
        out += "  \"" + std::string(name) + "\": " + value + (last ? "\n" : ",\n");
    };
    key("protocol_version", version(file.protocol_version));
    key("language_version", version(file.language_version));
    // As written between the quotes ("2.2A", "J2602_3_1.0"); empty when not given.
    key("protocol_text", str(file.protocol_text));
    key("language_text", str(file.language_text));
    key("channel_name", str(file.channel_name));
    key("speed", std::to_string(std::lround(static_cast<double>(file.speed) * 1000.0)));
    std::string j2602;
    if (file.bit_length >= 0) j2602 += ",\"bit_length\":" + std::to_string(file.bit_length);
    if (file.tolerance >= 0.0f) j2602 += ",\"tolerance_percent\":" + num(file.tolerance);
    key("master", "{\"name\":" + str(file.master_name) +
                      ",\"timebase_ms\":" + std::to_string(file.time_base) +
                      ",\"jitter_ms\":" + num(file.jitter) + j2602 + "}");
    key("slaves", list(file.slaves, [](const auto& s) { return str(s->name); }));
    key("signals", block(file.signals, [](const auto& s) {
            std::string init =
                s->is_array
                    ? list(s->init_values, [](std::uint16_t v) { return std::to_string(v); })
                    : std::to_string(s->init_values.empty() ? 0 : s->init_values[0]);
            return "{\"name\":" + str(s->name) + ",\"width\":" + std::to_string(s->size) +
                   ",\"init_value\":" + init + ",\"publisher\":" + str(s->publisher) +
                   ",\"subscribers\":" + names(s->subscribers) + "}";
        }));
    key("frames", block(file.frames, [](const auto& f) {
            std::string placed = "[";
            for (std::size_t i = 0; i < f->signal_names.size(); ++i)
                placed += std::string(i ? "," : "") + "[" + std::to_string(f->signal_offsets[i]) +
                          "," + str(f->signal_names[i]) + "]";
            return "{\"name\":" + str(f->name) + ",\"id\":" + std::to_string(f->id) +
                   ",\"publisher\":" + str(f->publisher) +
                   ",\"length\":" + std::to_string(f->length) + ",\"signals\":" + placed + "]}";
        }));
    key("schedule_tables", block(file.schedules, [](const auto& t) {
            return "{\"name\":" + str(t->name) + ",\"entries\":" +
                   list(t->entries, [](const auto& e) { return entry_json(*e); }) + "}";
        }));
    key("event_triggered_frames", block(file.event_frames, [](const auto& e) {
            return "{\"name\":" + str(e->name) + ",\"id\":" + std::to_string(e->id) +
                   ",\"frames\":" + names(e->frames) +
                   (e->collision_resolver.empty()
                        ? std::string()
                        : ",\"collision_resolver\":" + str(e->collision_resolver)) +
                   "}";
        }));
    key("sporadic_frames", block(file.sporadic_frames, [](const auto& s) {
            return "{\"name\":" + str(s->name) + ",\"frames\":" + names(s->frames) + "}";
        }));
    key("encodings", block(file.encodings, [](const auto& e) {
            return "{\"name\":" + str(e->name) + ",\"logical\":" +
                   list(e->logical_values,
                        [](const auto& v) {
                            return "[" + std::to_string(v.value) + "," + str(v.text) + "]";
                        }) +
                   ",\"physical\":" +
                   list(e->physical_ranges,
                        [](const auto& r) {
                            return "[" + std::to_string(r.min) + "," + std::to_string(r.max) + "," +
                                   num(r.scale) + "," + num(r.offset) + "," + str(r.text) + "]";
                        }) +
                   (e->bcd_count > 0 ? ",\"bcd\":true" : "") +
                   (e->ascii_count > 0 ? ",\"ascii\":true" : "") + "}";
        }));
    key("representations", block(file.representations, [](const auto& r) {
            return "{\"encoding\":" + str(r->encoding) + ",\"signals\":" + names(r->signals) + "}";
        }));
    key("node_attributes", block(file.node_attributes, [](const auto& n) {
            return "{\"name\":" + str(n->node) + ",\"lin_protocol\":" + str(n->protocol) +
                   ",\"configured_nad\":" + std::to_string(n->configured_nad) +
                   ",\"product_id\":[" + std::to_string(n->supplier_id) + "," +
                   std::to_string(n->function_id) + "," + std::to_string(n->variant) +
                   "],\"response_error\":" + str(n->response_error) +
                   ",\"p2_min_ms\":" + std::to_string(n->p2_min) +
                   ",\"st_min_ms\":" + std::to_string(n->st_min) + ",\"configurable_frames\":" +
                   list(n->configurable_frames,
                        [](const ldf::ConfigFrame& c) {
                            return "[" + str(c.frame) + "," +
                                   (c.message_id < 0 ? std::string("null")
                                                     : std::to_string(c.message_id)) +
                                   "]";
                        }) +
                   j2602_attributes(*n) + "}";
        }));
    key("errors",
        block(file.errors,
              [](const auto& e) {
                  return "{\"line\":" + std::to_string(e->line) +
                         ",\"message\":" + str(e->message()) +
                         ",\"severity\":" + json_string(ldf::severity_name(e->severity)) + "}";
              }),
        true);
    return out + "}";
}

constexpr std::string_view ldf_usage = R"(usage: tarvek-cli ldf check FILE
       tarvek-cli ldf dump FILE
       tarvek-cli ldf format FILE [-o OUT]
       tarvek-cli ldf diff A B [--json]

Reads a LIN description file (LDF) the way the LDF monitor does: it never stops at an
error, and every error and hint carries the line it was found in.

check   prints every error and hint, in the order found, as compilers do:
          FILE:LINE: error: MESSAGE      FILE:LINE: hint: MESSAGE
        (FILE: error: MESSAGE for a record without a line). Exit 0 without errors
        (hints alone are fine), 1 with errors, 2 when the file cannot be read.
dump    prints the model as one JSON object (exit codes as for check):
          protocol_version, language_version   "2.0" (strings); protocol_text,
                        language_text as written ("2.2A", "J2602_3_1.0"), channel_name
          speed                                bit/s
          master        {name, timebase_ms, jitter_ms}
          slaves        [name, ...]
          signals       [{name, width, init_value (number, or a list for a byte array),
                          publisher, subscribers}]
          frames        [{name, id, publisher, length, signals [[offset, name], ...]}]
                        signals in offset order
          schedule_tables [{name, entries [{kind, frame | args, delay_ms}]}]
                        kind: frame, MasterReq, SlaveResp, AssignNAD, AssignFrameId,
                        UnassignFrameId, FreeFormat, and of LIN 2.1: AssignFrameIdRange,
                        ConditionalChangeNAD, DataDump, SaveConfiguration; args: names
                        as strings, numbers as integers
          event_triggered_frames [{name, id, frames}]   sporadic_frames [{name, frames}]
          encodings     [{name, logical [[value, text]],
                          physical [[min, max, scale, offset, unit]]}]
          representations [{encoding, signals}]
          node_attributes [{name, lin_protocol, configured_nad, product_id [3 numbers],
                          response_error, p2_min_ms, st_min_ms,
                          configurable_frames [[name, message_id or null]]}]
          errors        [{line, message, severity ("error" or "hint")}]
        Lists keep the order of the file. Values the file lacks are the standard ones
        (LIN 2.0, 19.2 kbit/s, master "Master", 10 ms, 0.1 ms), each with a hint.
format  writes the file in one layout: the sections in the order of its language
        version, two spaces a level, one statement a line, written from the model so that
        it reads back the same; each comment stands in front of the statement it stood in
        front of, the opening comment on top. To standard output, or with -o to OUT, which
        is replaced whole once complete (never the input). A file with errors is refused
        with them, in the form of check (exit 1); 2 when it cannot be read or written.
diff    what changed from A to B as the model sees it, one line a change, section by
        section and in the order of the files:
          SECTION: added NAME (FIELD VALUE, ...)
          SECTION: removed NAME (FIELD VALUE, ...)
          SECTION: changed NAME: FIELD OLD -> NEW     OLD or NEW is (none) where one side
                                                      lacks the field, "" where it is empty
        with --json one object a line, "field" only for a change:
          {"section":S,"change":"added"|"removed"|"changed","name":N,"field":F,
           "old":TEXT or null,"new":TEXT or null}
        Exit 0 when equal, 1 when they differ, 2 when a file cannot be read; the errors
        of a file go to stderr and what its model holds is compared.)";

constexpr std::string_view ldf_examples =
    R"(examples:
  tarvek-cli ldf check door.ldf      lines such as  door.ldf:7: error: Expression 'ms' not found
  tarvek-cli ldf check car.ldf || echo "fix it"  exit 1 on errors, for CI
  tarvek-cli ldf dump car.ldf | jq '.frames[] | {name, id}'
  tarvek-cli ldf format car.ldf -o car-clean.ldf
  tarvek-cli ldf diff car-v1.ldf car-v2.ldf     lines such as
      Signals: changed Speed: width 8 -> 16
      Frames: changed Door_Frm: signal Speed 8 -> 16
      Frames: added Seat_Frm (id 0x12, publisher Seat, length 2, signal SeatPos 0)
      Schedule_tables: changed Normal: slot 2 Door_Frm delay 10 ms -> Door_Frm delay 20 ms
  tarvek-cli ldf diff --json car-v1.ldf car-v2.ldf   lines such as
      {"section":"Signals","change":"changed","name":"Speed","field":"width","old":"8","new":"16"})";

int run_ldf(std::vector<std::string> raw, Io io) {
    if (!raw.empty() && raw[0] == "format") return run_ldf_format(std::move(raw), io);
    if (!raw.empty() && raw[0] == "diff") return run_ldf_diff(std::move(raw), io);
    // check and dump take no option.
    const ParsedOptions args = parse_options({}, std::move(raw));
    const std::vector<std::string>& rest = args.positional();
    if (rest.empty() || (rest[0] != "check" && rest[0] != "dump"))
        throw UsageError{"expected 'check FILE', 'dump FILE', 'format FILE' or 'diff A B' (see "
                         "tarvek-cli ldf --help)"};
    if (rest.size() != 2) throw UsageError{rest[0] + ": expected one FILE"};
    const std::string& path = rest[1];
    const LDF file(path, false);
    if (!file.file_read) {
        io.err << path << ": error: " << unread_file_message(path, file) << '\n';
        return exit_cannot_run;
    }
    const bool has_errors = file.error_count() > 0;
    if (rest[0] == "dump") {
        io.out << dump_json(file) << '\n';
    } else {
        // Names and texts from the file reach a terminal: no control character gets through.
        const std::string shown_path = printable(path);
        // Lines gather in one buffer, written a block at a time: a stream insertion per
        // piece costs more than reading a file with an error on every line.
        std::string lines;
        for (const auto& e : file.errors) {
            lines += shown_path;
            lines += ':';
            if (e->line != 0) (lines += std::to_string(e->line)) += ':';
            ((lines += ' ') += ldf::severity_name(e->severity)) += ": ";
            (lines += printable(e->message())) += '\n';
            if (lines.size() >= 1 << 16) {
                io.out << lines;
                lines.clear();
            }
        }
        io.out << lines;
    }
    return has_errors ? exit_input_errors : exit_ok;
}

} // namespace

const Command& ldf_command() {
    static const Command command{
        "ldf",
        "check, dump, format or compare LIN description files",
        help_text(ldf_usage, {ldf_format_options, ldf_diff_options}, ldf_examples),
        run_ldf,
        {{"check", {}}, {"dump", {}}, {"format", ldf_format_options}, {"diff", ldf_diff_options}}};
    return command;
}

} // namespace tarvek::cli

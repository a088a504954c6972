/*
 * Writes a model back as LDF text that the reader can read again. write_ldf() gives the model to a
 * Writer, which puts out the kept head comment, the header statements and then the sections in the
 * order of the model's grammar. All of it is appended to one output string, and the comments of
 * the source text are woven in by line number or by keyword just before the statement they belong
 * to. For that reason the order of the calls is the order of the text. The number helpers at the
 * top choose forms that keep the values exact.
 */
#include "ldf/ldf_writer.h"

#include <charconv>
#include <cstdio>

#include "ldf/ldf.h"
#include "ldf/source_comments.h"

namespace tarvek::ldf {

// The digits are a minimum, filled up with zeros: 16 with four digits gives "0x0010", and -1 with
// one digit gives "-0x1". Negating in unsigned arithmetic is defined for the smallest value too.
std::string hex_text(long long value, int digits) {
    char buf[40];
    // A value the reader refused (an identifier of -1) is shown as it is, not as 2^64 - 1.
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    std::snprintf(buf, sizeof buf, "%s0x%0*llX", value < 0 ? "-" : "", digits, magnitude);
    return buf;
}

// Without a precision, to_chars() writes the shortest text that reads back as the same float and
// ignores the locale, so a decimal comma cannot slip in. The buffer holds the longest such text,
// which is why the error code is not looked at.
std::string float_text(float value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// Separate from float_text() because the shortest text depends on the type: 19.2 kept as a float
// is "19.2", but widened to double it would come out as "19.200000762939453".
std::string double_text(double value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

namespace {

template <typename Texts>
std::string joined(const Texts& texts, std::string_view separator = ", ") {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += separator;
        out += t;
    }
    return out;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The numbers of a command: the arguments as the file wrote them where the reader kept them.
template <typename Values>
std::string arguments(const Command& command, const Values& values, std::string_view head = {}) {
    // Builds the list from the values first, with the optional head, a node's name, in front. This
    // list is also the measure for the kept arguments.
    std::vector<std::string> texts;
    if (!head.empty()) texts.emplace_back(head);
    for (const auto v : values)
        texts.push_back(std::to_string(v));
    // The kept texts are used when their number fits, so a 0x3C in the file does not turn into 60.
    // If values were added or removed since, the numbers of the model win. A head counts as well:
    // a node and two values need three kept texts.
    if (command.args.size() == texts.size()) texts = command.args;
    return "{" + joined(texts) + "}";
}

// One branch for each kind of command, so a new kind needs its own here. The text has no delay and
// no semicolon; entry_text() adds the delay.
std::string command_text(const Command& command) {
    return visit(
        command,
        Overloaded{
            [](const NormalFrame& c) { return c.frame; },
            [](const MasterReq&) { return std::string("MasterReq"); },
            [](const SlaveResp&) { return std::string("SlaveResp"); },
            [](const AssignFID& c) { return "AssignFrameId {" + c.node + ", " + c.frame + "}"; },
            [](const UnassignFID& c) {
                return "UnassignFrameId {" + c.node + ", " + c.frame + "}";
            },
            [](const AssignNAD& c) {
                // The command has two forms: a node's name alone, or the list of numbers when no
                // node is given.
                if (!c.node.empty()) return "AssignNAD {" + c.node + "}";
                return "AssignNAD " + arguments(c, c.values);
            },
            [](const FreeFormat& c) { return "FreeFormat " + arguments(c, c.data); },
            [](const AssignFrameIdRange& c) {
                // The start index is written in any case, the PIDs just when the file gave them.
                // Node N with index 0 and no PIDs gives "AssignFrameIdRange {N, 0}".
                std::vector<std::int32_t> values{c.start_index};
                if (c.pids_given) values.insert(values.end(), c.pids.begin(), c.pids.end());
                return "AssignFrameIdRange " + arguments(c, values, c.node);
            },
            [](const ConditionalChangeNAD& c) {
                return "ConditionalChangeNAD " + arguments(c, c.values);
            },
            [](const DataDump& c) { return "DataDump " + arguments(c, c.data, c.node); },
            [](const SaveConfiguration& c) { return "SaveConfiguration {" + c.node + "}"; },
        });
}

// The two orders in which the language versions list their sections.
enum class Section {
    nodes,
    composite,
    signals,
    diagnostic_signals,
    signal_groups,
    frames,
    sporadic_frames,
    event_frames,
    dynamic_frames,
    diagnostic_frames,
    diagnostic_addresses,
    node_attributes,
    schedule_tables,
    encodings,
    representations,
};

// Both lists name all fifteen sections, and a section missing from a list would be lost on
// writing. A new Section value therefore belongs in both lists and in the switch of section().
std::vector<Section> section_order(Grammar grammar) {
    using enum Section;
    if (grammar == Grammar::lin21 || grammar == Grammar::iso17987)
        return {nodes,
                composite,
                signals,
                diagnostic_signals,
                frames,
                sporadic_frames,
                event_frames,
                diagnostic_frames,
                node_attributes,
                schedule_tables,
                signal_groups,
                encodings,
                representations,
                dynamic_frames,
                diagnostic_addresses};
    return {
        nodes,           signals,      diagnostic_signals, signal_groups,     frames,
        sporadic_frames, event_frames, dynamic_frames,     diagnostic_frames, diagnostic_addresses,
        node_attributes, composite,    schedule_tables,    encodings,         representations};
}

// Serves for one run, since run() moves the finished text out. It keeps a reference to the model,
// which has to outlive it.
class Writer {
  public:
    explicit Writer(const LDF& file) : f_(file), comments_(file) {}

    std::string run() {
        // Comes before write_head(), because it drops the source comments that the kept comment
        // covers; they would appear twice otherwise.
        const bool creator = creator_comment();
        // write_head() stands on the left of the "or" on purpose: on the right it would not be
        // called when there is a creator comment, and the comments it writes would be missing
        // here.
        if (comments_.write_head("LIN_description_file", out_) || creator) out_ += '\n';
        header();
        for (const Section s : section_order(f_.grammar))
            section(s);
        comments_.write_rest(out_);
        // A signed comment that gave the model no comment (it stood behind a blank or had no
        // line break behind it) now starts the text: a blank line keeps it from being read so.
        if (!creator && !LDF::header_comment(out_).empty()) out_.insert(0, "\n");
        // Moved explicitly, because returning a member would copy it.
        return std::move(out_);
    }

  private:
    // The comment the model keeps comes first, behind the creator's signature: written from
    // the model, it reads back as it is, however the file's text around it looked. The
    // comments of the text that it covers are in it already.
    bool creator_comment() {
        // Returns whether anything was written, which run() needs for the blank line behind the
        // head.
        if (f_.comment.empty()) return false;
        const std::string& text = f_.text;
        const std::string prefix = "/* " + std::string(LDF::creator_signature);
        std::string first = prefix;
        if (text.starts_with(prefix)) {
            // The rest of the first line, unless it closes the comment there.
            const std::size_t eol = text.find_first_of("\r\n", prefix.size());
            // Without a line break eol is the largest value, and substr() then takes everything up
            // to the end. A first line with " v2" behind the signature keeps that " v2".
            const std::string rest = text.substr(prefix.size(), eol - prefix.size());
            if (rest.find("*/") == std::string::npos) first += rest;
            const std::size_t close = eol == std::string::npos ? eol : text.find("*/", eol);
            comments_.drop_before(close == std::string::npos ? text.size() : close + 2);
        }
        // The one line break added here is the one that LDF::header_comment() takes off again, so
        // the kept comment does not grow with repeated saving.
        out_ += first + "\n" + f_.comment + "*/\n";
        return true;
    }
    void line(int indent, std::string_view text) {
        out_.append(static_cast<std::size_t>(indent) * 2, ' ');
        out_ += text;
        out_ += '\n';
    }
    // A statement that the model knows the line of, with the comments in front of it.
    void statement(std::int32_t at, int indent, std::string_view text) {
        // The comments must go out before the line itself. A line number of 0 stands for a
        // statement whose place in the source is not known.
        comments_.before_line(at, indent, out_);
        line(indent, text);
    }
    // For the header statements, whose comments are looked up by the keyword and not by a line.
    void top(std::string_view keyword, const std::string& text) {
        comments_.begin(keyword, out_);
        line(0, text);
    }
    // Puts a blank line in front of the section, then its comments, then the head. Each call needs
    // a matching close().
    void open(std::string_view keyword) {
        out_ += '\n';
        comments_.begin(keyword, out_);
        line(0, std::string(keyword) + " {");
    }
    void close() {
        // Comments left at the end of the section go inside it, in front of the brace.
        comments_.section_end(1, out_);
        line(0, "}");
    }
    // Closes item `i` of a braced list, whose next item starts on the line `next` gives.
    template <typename Items, typename LineOf>
    void close_item(const Items& items, std::size_t i, LineOf line_of) {
        // The next item's line is the limit for the comments that still belong to this one; the
        // last item has no next and passes 0.
        comments_.item_end(i + 1 < items.size() ? line_of(*items[i + 1]) : 0, 2, out_);
        line(1, "}");
    }

    void header() {
        top("LIN_description_file", "LIN_description_file;");
        // A version the file never gave is left out: the reader puts the same standard one in.
        if (!f_.protocol_text.empty())
            top("LIN_protocol_version", "LIN_protocol_version = " + quoted(f_.protocol_text) + ";");
        if (!f_.language_text.empty())
            top("LIN_language_version", "LIN_language_version = " + quoted(f_.language_text) + ";");
        if (!f_.file_revision.empty())
            top("LDF_file_revision", "LDF_file_revision = " + quoted(f_.file_revision) + ";");
        // The model keeps just the tail of the keyword: "big_endian" gives
        // "LIN_sig_byte_order_big_endian", one of the words the reader looks for.
        if (!f_.byte_order.empty()) {
            const std::string keyword = "LIN_sig_byte_order_" + f_.byte_order;
            top(keyword, keyword + ";");
        }
        top("LIN_speed", "LIN_speed = " + float_text(f_.speed) + " kbps;");
        if (!f_.channel_name.empty())
            top("Channel_name", "Channel_name = " + quoted(f_.channel_name) + ";");
    }

    // There is no default branch, so a compiler can warn when a new Section value is not handled.
    void section(Section s) {
        switch (s) {
        case Section::nodes:
            return nodes();
        case Section::composite:
            return composite();
        case Section::signals:
            return signals();
        case Section::diagnostic_signals:
            return diagnostic_signals();
        case Section::signal_groups:
            return signal_groups();
        case Section::frames:
            return frames();
        case Section::sporadic_frames:
            return sporadic_frames();
        case Section::event_frames:
            return event_frames();
        case Section::dynamic_frames:
            return dynamic_frames();
        case Section::diagnostic_frames:
            return diagnostic_frames();
        case Section::diagnostic_addresses:
            return diagnostic_addresses();
        case Section::node_attributes:
            return node_attributes();
        case Section::schedule_tables:
            return schedule_tables();
        case Section::encodings:
            return encodings();
        case Section::representations:
            return representations();
        }
    }

    // Written even without slaves, unlike the other sections, as the master's statement is part of
    // it.
    void nodes() {
        open("Nodes");
        std::string master = "Master: " + f_.master_name + ", " + std::to_string(f_.time_base) +
                             " ms, " + float_text(f_.jitter) + " ms";
        // A negative bit length means that the file gave none. The tolerance goes with it: both
        // are written or neither is.
        if (f_.bit_length >= 0)
            master +=
                ", " + std::to_string(f_.bit_length) + " bits, " + float_text(f_.tolerance) + " %";
        statement(f_.master_line(), 1, master + ";");
        std::vector<std::string> names;
        for (const auto& s : f_.slaves)
            names.push_back(s->name);
        // All slaves share one statement, so the first slave's line stands for it. The test comes
        // first because front() must not be called on an empty list.
        statement(f_.slaves.empty() ? 0 : f_.slaves.front()->line, 1,
                  "Slaves: " + joined(names) + ";");
        close();
    }

    void composite() {
        // An empty list leaves out the whole section with its braces; the list sections below do
        // the same.
        if (f_.compositions.empty()) return;
        open("composite");
        for (std::size_t i = 0; i < f_.compositions.size(); ++i) {
            const Configurations& c = *f_.compositions[i];
            statement(c.line, 1, "configuration " + c.name + " {");
            // The nodes sit one level deeper than the configuration, whose brace close_item() adds
            // once they are all out.
            for (const CompNode& node : c.nodes)
                statement(node.line, 2, node.name + ": " + joined(node.logical_nodes) + ";");
            close_item(f_.compositions, i, [](const Configurations& next) { return next.line; });
        }
        close();
    }

    void signals() {
        if (f_.signals.empty()) return;
        open("Signals");
        for (const auto& s : f_.signals) {
            std::vector<std::string> init;
            for (const std::uint16_t v : s->init_values)
                init.push_back(std::to_string(v));
            // A signal of 8 bits with the initial value 0 becomes "Speed: 8, 0, Master, Slave1;",
            // an array of two bytes "Data: 16, {1, 2}, Master, Slave1;". The flag decides on the
            // braces, not the number of values, so an array with a single value keeps them.
            std::string text = s->name + ": " + std::to_string(s->size) + ", " +
                               (s->is_array ? "{" + joined(init) + "}" : joined(init)) + ", " +
                               s->publisher;
            for (const auto& subscriber : s->subscribers)
                text += ", " + subscriber;
            statement(s->line, 1, text + ";");
        }
        close();
    }

    // The reader skips this section; the diagnostic frames place its signals, which are the
    // bytes of the frame. One the Signals section declares is not declared twice, and a name
    // with a brace in it would end the skip in the wrong place.
    void diagnostic_signals() {
        std::vector<std::string> names;
        // Both frame objects must exist, even when they place no signals.
        for (const DiaFD* layout : {f_.master_request.get(), f_.slave_response.get()})
            for (const std::string& name : layout->signal_names)
                if (f_.find_signal(name) == nullptr &&
                    name.find_first_of("{}") == std::string::npos)
                    names.push_back(name);
        // Tested after the filter: when every name was left out, no empty section is opened.
        if (names.empty()) return;
        open("Diagnostic_signals");
        // Written with line() and not statement(), since the model has no source line for these
        // declarations.
        for (const std::string& name : names)
            line(1, name + ": 8, 0;");
        close();
    }

    // Shared by signal groups, frames and diagnostic frames. The names, offsets and lines are
    // parallel lists: entry i of each belongs to the same signal, so code that changes one has to
    // change all three.
    void placed(const SignalLayout& layout) {
        for (std::size_t i = 0; i < layout.signal_names.size(); ++i)
            statement(layout.signal_lines[i], 2,
                      layout.signal_names[i] + ", " + std::to_string(layout.signal_offsets[i]) +
                          ";");
    }

    void signal_groups() {
        if (f_.signal_groups.empty()) return;
        open("Signal_groups");
        for (std::size_t i = 0; i < f_.signal_groups.size(); ++i) {
            const SigGroup& g = *f_.signal_groups[i];
            // The size of the group stands between the colon and the brace, followed by the placed
            // signals as in a frame.
            statement(g.line, 1, g.name + ": " + std::to_string(g.size) + " {");
            placed(g);
            close_item(f_.signal_groups, i, [](const SigGroup& next) { return next.line; });
        }
        close();
    }

    void frames() {
        if (f_.frames.empty()) return;
        open("Frames");
        for (std::size_t i = 0; i < f_.frames.size(); ++i) {
            const Frame& fr = *f_.frames[i];
            // The LIN 1.3 header leaves the length to the identifier; so does the model then.
            std::string head = fr.name + ": " + hex_text(fr.id) + ", " + fr.publisher;
            // With a given length of 8 the head reads "Door_Frm: 0x10, Slave1, 8 {"; without one
            // it ends after the publisher.
            if (fr.length_given()) head += ", " + std::to_string(fr.length);
            statement(fr.line, 1, head + " {");
            placed(fr);
            close_item(f_.frames, i, [](const Frame& next) { return next.line; });
        }
        close();
    }

    void sporadic_frames() {
        if (f_.sporadic_frames.empty()) return;
        open("Sporadic_frames");
        for (const auto& s : f_.sporadic_frames)
            statement(s->line, 1, s->name + ": " + joined(s->frames) + ";");
        close();
    }

    void event_frames() {
        if (f_.event_frames.empty()) return;
        open("Event_triggered_frames");
        // The collision resolver is optional and stands in front of the identifier: "E1: Table1,
        // 0x10, F1, F2;" with it, "E1: 0x10, F1, F2;" without.
        for (const auto& e : f_.event_frames) {
            std::string text = e->name + ": ";
            if (!e->collision_resolver.empty()) text += e->collision_resolver + ", ";
            text += hex_text(e->id);
            for (const auto& frame : e->frames)
                text += ", " + frame;
            statement(e->line, 1, text + ";");
        }
        close();
    }

    void dynamic_frames() {
        if (f_.dynamic_frames.empty()) return;
        open("dynamic_frames");
        std::vector<std::string> ids;
        // The identifiers go on one line in decimal and without a semicolon: the reader takes the
        // last item up to the brace, so a semicolon would become part of that number.
        for (const std::uint32_t id : f_.dynamic_frames)
            ids.push_back(std::to_string(id));
        line(1, joined(ids));
        close();
    }

    void diagnostic_frames() {
        const DiaFD& request = *f_.master_request;
        const DiaFD& response = *f_.slave_response;
        // Either frame may be missing by itself; the section is left out when both place no
        // signals.
        if (request.signal_names.empty() && response.signal_names.empty()) return;
        open("Diagnostic_frames");
        if (!request.signal_names.empty()) {
            statement(request.line, 1, "MasterReq: 0x3C {");
            placed(request);
            // The response is the next item if it is written at all; otherwise the request is the
            // last one and passes 0.
            comments_.item_end(response.signal_names.empty() ? 0 : response.line, 2, out_);
            line(1, "}");
        }
        if (!response.signal_names.empty()) {
            statement(response.line, 1, "SlaveResp: 0x3D {");
            placed(response);
            comments_.item_end(0, 2, out_);
            line(1, "}");
        }
        close();
    }

    void diagnostic_addresses() {
        if (f_.diag_addresses.empty()) return;
        open("Diagnostic_addresses");
        for (const auto& a : f_.diag_addresses)
            statement(a->line, 1, a->node + ": " + hex_text(a->nad) + ";");
        close();
    }

    void node_attributes() {
        if (f_.node_attributes.empty()) return;
        open("Node_attributes");
        for (std::size_t i = 0; i < f_.node_attributes.size(); ++i) {
            const NodeAtt& n = *f_.node_attributes[i];
            statement(n.line, 1, n.node + " {");
            // The next node's line limits the search for this node's comments; for the last node
            // it is 0.
            node_attribute_lines(
                n, i + 1 < f_.node_attributes.size() ? f_.node_attributes[i + 1]->line : 0);
            close_item(f_.node_attributes, i, [](const NodeAtt& next) { return next.line; });
        }
        close();
    }

    // The model keeps no line of an attribute: its comments are found by its word.
    void node_attribute_lines(const NodeAtt& n, std::int32_t next_line) {
        // Looks for the comments between the line of this node and that of the next. The limits
        // matter because the same words come back in each node.
        const auto attribute = [&](std::string_view word, const std::string& value) {
            comments_.before_word(word, n.line, next_line, 2, out_);
            line(2, std::string(word) + " = " + value + ";");
        };
        const auto ms = [](std::int32_t value) { return std::to_string(value) + " ms"; };
        attribute("LIN_protocol", quoted(n.protocol));
        attribute("configured_NAD", hex_text(n.configured_nad));
        // Negative means not given here, so an address of 0 is still written.
        if (n.initial_nad >= 0) attribute("initial_NAD", hex_text(n.initial_nad));
        if (n.product_id_count > 0) {
            // Values outside their range were counted but not kept: the defaults written in
            // their place are refused the same way.
            std::vector<std::string> ids = {hex_text(n.supplier_id, 4), hex_text(n.function_id, 4),
                                            std::to_string(n.variant)};
            // The count says how many of the three values the file had: with a count of 2 the
            // variant is cut off. The cap at 3 keeps resize() from adding empty texts when more
            // were counted.
            ids.resize(static_cast<std::size_t>(std::min(n.product_id_count, 3)));
            attribute("product_id", joined(ids));
        }
        if (!n.response_error.empty()) attribute("response_error", n.response_error);
        if (!n.fault_state_signals.empty())
            attribute("fault_state_signals", joined(n.fault_state_signals));
        // For these two times 0 means not given, while the timeouts below use a negative value and
        // so can be written as 0.
        if (n.p2_min != 0) attribute("P2_min", ms(n.p2_min));
        if (n.st_min != 0) attribute("ST_min", ms(n.st_min));
        if (n.n_as_timeout >= 0) attribute("N_As_timeout", ms(n.n_as_timeout));
        if (n.n_cr_timeout >= 0) attribute("N_Cr_timeout", ms(n.n_cr_timeout));
        if (n.response_tolerance >= 0.0f)
            attribute("response_tolerance", float_text(n.response_tolerance) + " %");
        if (n.wakeup_time >= 0) attribute("wakeup_time", ms(n.wakeup_time));
        if (n.poweron_time >= 0) attribute("poweron_time", ms(n.poweron_time));
        if (n.configurable_frames.empty()) return;
        // The comments in front of the list's own line stay outside it.
        comments_.before_word("configurable_frames", n.line, next_line, 2, out_);
        // The model has no line for the list itself, so the line in front of its first entry is
        // taken. This call must come before the head is written, or these comments would end up
        // inside the list.
        comments_.before_line(n.configurable_frames.front().line - 1, 2, out_);
        line(2, "configurable_frames {");
        // An entry without a message identifier, marked by a negative value, is just the frame's
        // name; one with the identifier 16 is written as "Door_Frm = 0x0010;".
        for (const ConfigFrame& c : n.configurable_frames)
            statement(c.line, 3,
                      c.message_id < 0 ? c.frame + ";"
                                       : c.frame + " = " + hex_text(c.message_id, 4) + ";");
        line(2, "}");
    }

    void schedule_tables() {
        if (f_.schedules.empty()) return;
        open("Schedule_tables");
        for (std::size_t i = 0; i < f_.schedules.size(); ++i) {
            const Schedule& t = *f_.schedules[i];
            statement(t.line, 1, t.name + " {");
            // Each entry keeps its own line, so a comment between two entries stays between them.
            for (const auto& e : t.entries)
                statement(e->line, 2, entry_text(*e) + ";");
            close_item(f_.schedules, i, [](const Schedule& next) { return next.line; });
        }
        close();
    }

    void encodings() {
        if (f_.encodings.empty()) return;
        open("Signal_encoding_types");
        for (std::size_t i = 0; i < f_.encodings.size(); ++i) {
            const Sig_Encoding& e = *f_.encodings[i];
            statement(e.line, 1, e.name + " {");
            encoding_values(e);
            close_item(f_.encodings, i, [](const Sig_Encoding& next) { return next.line; });
        }
        close();
    }

    // The model keeps the two kinds apart; they are merged by raw value, each kind in its
    // own order, which is how files list them.
    void encoding_values(const Sig_Encoding& e) {
        std::size_t l = 0;
        std::size_t p = 0;
        while (l < e.logical_values.size() || p < e.physical_ranges.size()) {
            // The test for the end of the ranges comes first, so neither list is read past its
            // end. With logical values 0 and 255 and a range from 1, the order is 0, the range,
            // 255. When the numbers are equal, the logical value goes first.
            const bool logical = p >= e.physical_ranges.size() ||
                                 (l < e.logical_values.size() &&
                                  e.logical_values[l].value <= e.physical_ranges[p].min);
            if (logical) {
                const auto& v = e.logical_values[l++];
                line(2, "logical_value, " + std::to_string(v.value) +
                            (v.text.empty() ? "" : ", " + quoted(v.text)) + ";");
            } else {
                const auto& r = e.physical_ranges[p++];
                // Scale and offset are written from the doubles, so 0.1 stays "0.1" without the
                // digits a float would bring in.
                line(2, "physical_value, " + std::to_string(r.min) + ", " + std::to_string(r.max) +
                            ", " + double_text(r.exact_scale) + ", " + double_text(r.exact_offset) +
                            (r.text.empty() ? "" : ", " + quoted(r.text)) + ";");
            }
        }
        // The model just counts these entries, so their place among the others is not known and
        // they follow at the end.
        for (std::int32_t k = 0; k < e.bcd_count; ++k)
            line(2, "bcd_value;");
        for (std::int32_t k = 0; k < e.ascii_count; ++k)
            line(2, "ascii_value;");
    }

    void representations() {
        if (f_.representations.empty()) return;
        open("Signal_representation");
        for (const auto& r : f_.representations)
            statement(r->line, 1, r->encoding + ": " + joined(r->signals) + ";");
        close();
    }

    const LDF& f_;
    SourceComments comments_;
    std::string out_;
};

} // namespace

// The closing semicolon is left to the caller: schedule_tables() adds it. The entry must have a
// command.
std::string entry_text(const ScheduleEntry& entry) {
    return command_text(*entry.command) + " delay " + std::to_string(entry.delay) + " ms";
}

// Makes a new Writer for each call, so calls share no state, and the model is read but not
// changed.
std::string write_ldf(const LDF& file) {
    return Writer(file).run();
}

} // namespace tarvek::ldf

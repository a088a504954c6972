/*
 * Turns a read model into lines of text: the records first, then signals, frames, signal groups,
 * the two diagnostic frames, schedules and encodings. Each list keeps the order of the model, so a
 * changed order changes the text. joined writes the lists inside a line and layout_text the part
 * that frames, groups and diagnostic frames share. model_facts removes the records and line
 * numbers by searching for the words "record", "lines" and "line", so these words and the numbers
 * behind them must keep their form here.
 */
#pragma once

// Everything the readers of statements fill, as text: two readings of one file compare
// equal exactly when they made the same model and the same records.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ldf/ldf.h"

namespace tarvek::ldf::test {

// The bar follows each item and does not just separate them, so an empty list gives "" and a list
// of one empty string gives "|".
template <typename Items> inline std::string joined(const Items& items) {
    std::ostringstream out;
    for (const auto& item : items)
        out << item << '|';
    return out.str();
}

// Ends the line, so a caller writes its own part first and without a line break.
inline void layout_text(std::ostream& out, const SignalLayout& layout) {
    out << " names " << joined(layout.signal_names) << " offsets " << joined(layout.signal_offsets)
        << " lines " << joined(layout.signal_lines) << '\n';
}

// One line an object.
inline std::string model_text(const LDF& file) {
    std::ostringstream out;
    for (const auto& e : file.errors)
        out << "record " << e->line << ' ' << e->message() << ' ' << severity_name(e->severity)
            << '\n';
    for (const auto& s : file.signals)
        out << "signal " << s->name << ' ' << s->size << " init " << joined(s->init_values)
            << " pub " << s->publisher << " subs " << joined(s->subscribers) << " tokens "
            << s->token_count << " line " << s->line << " array " << s->is_array << '\n';
    for (const auto& f : file.frames) {
        out << "frame " << f->name << ' ' << f->id << ' ' << f->publisher << ' ' << f->length
            << " tokens " << f->token_count << " line " << f->line;
        layout_text(out, *f);
    }
    for (const auto& g : file.signal_groups) {
        out << "group " << g->name << ' ' << g->size << " tokens " << g->token_count << " line "
            << g->line;
        layout_text(out, *g);
    }
    out << "request";
    layout_text(out, *file.master_request);
    out << "response";
    layout_text(out, *file.slave_response);
    for (const auto& t : file.schedules) {
        out << "table " << t->name << " line " << t->line << '\n';
        for (const auto& e : t->entries) {
            out << "  entry " << e->kind << " delay " << e->delay << " line " << e->line << " args "
                << joined(e->command->args);
            // The requires tests are settled at compile time for each type of command: one without
            // a frame or node member prints nothing for it, and a new type with such a member
            // shows up here without a change.
            visit(*e->command, [&](const auto& c) {
                if constexpr (requires { c.frame; }) out << " frame " << c.frame;
                if constexpr (requires { c.node; }) out << " node " << c.node;
            });
            out << '\n';
        }
    }
    for (const auto& e : file.encodings) {
        out << "encoding " << e->name << " line " << e->line << " bcd " << e->bcd_count << " ascii "
            << e->ascii_count << '\n';
        for (const auto& v : e->logical_values)
            out << "  logical " << v.value << ' ' << v.text << '\n';
        // These are the exact forms of scale and offset; more_facts prints the plain ones beside
        // them.
        for (const auto& r : e->physical_ranges)
            out << "  physical " << r.min << ' ' << r.max << ' ' << r.exact_scale << ' '
                << r.exact_offset << ' ' << r.text << '\n';
    }
    return out.str();
}

} // namespace tarvek::ldf::test

#pragma once

// The model as a text without what depends on the layout (the lines of objects and of
// records): a file and the text written from it compare equal exactly when they made the
// same model.
#include <regex>
#include <sstream>
#include <string>

#include "model_text.h"

namespace tarvek::ldf::test {

// The model as model_text shows it, without what depends on the layout: the lines of objects
// and records. The records are compared apart.
inline std::string model_facts(const LDF& file) {
    std::string text = model_text(file);
    text = std::regex_replace(text, std::regex("record [^\n]*\n"), "");
    text = std::regex_replace(text, std::regex(" lines [0-9|]*"), "");
    return std::regex_replace(text, std::regex(" line [0-9]+"), "");
}

// What model_text leaves out and the writer must keep all the same.
inline std::string more_facts(const LDF& f) {
    std::ostringstream out;
    out << f.protocol_version << ' ' << f.language_version << ' ' << f.speed << ' '
        << f.protocol_text << '|' << f.language_text << '|' << f.channel_name << '|'
        << f.file_revision << '|' << f.byte_order << '|' << f.master_name << ' ' << f.time_base
        << ' ' << f.jitter << ' ' << f.bit_length << ' ' << f.tolerance << " comment " << f.comment
        << '\n';
    for (const auto& s : f.slaves)
        out << "slave " << s->name << '\n';
    for (const auto& a : f.diag_addresses)
        out << "address " << a->node << ' ' << a->nad << '\n';
    for (const auto& s : f.sporadic_frames)
        out << "sporadic " << s->name << ' ' << joined(s->frames) << '\n';
    for (const auto& e : f.event_frames)
        out << "event " << e->name << ' ' << e->id << ' ' << e->collision_resolver << ' '
            << joined(e->frames) << '\n';
    out << "dynamic " << joined(f.dynamic_frames) << '\n';
    for (const auto& r : f.representations)
        out << "rep " << r->encoding << ' ' << joined(r->signals) << '\n';
    for (const auto& e : f.encodings)
        for (const auto& r : e->physical_ranges)
            out << "physical " << r.scale << ' ' << r.offset << '\n';
    for (const auto& n : f.node_attributes) {
        out << "node " << n->node << ' ' << n->protocol << ' ' << n->configured_nad << ' '
            << n->supplier_id << ' ' << n->function_id << ' ' << n->variant << ' '
            << n->product_id_count << ' ' << n->response_error << ' ' << n->p2_min << ' '
            << n->st_min << ' ' << n->initial_nad << ' ' << n->n_as_timeout << ' '
            << n->n_cr_timeout << ' ' << joined(n->fault_state_signals) << ' '
            << n->response_tolerance << ' ' << n->wakeup_time << ' ' << n->poweron_time;
        for (const auto& c : n->configurable_frames)
            out << ' ' << c.frame << '=' << c.message_id;
        out << '\n';
    }
    for (const auto& c : f.compositions) {
        out << "configuration " << c->name;
        for (const auto& node : c->nodes)
            out << ' ' << node.name << ':' << joined(node.logical_nodes);
        out << '\n';
    }
    for (const auto& t : f.schedules)
        for (const auto& e : t->entries)
            visit(*e->command, [&](const auto& c) {
                if constexpr (requires { c.values; }) out << "values " << joined(c.values);
                if constexpr (requires { c.data; }) out << "data " << joined(c.data);
                if constexpr (requires { c.pids; })
                    out << "pids " << c.pids_given << joined(c.pids) << c.start_index;
                out << '\n';
            });
    return out.str();
}

} // namespace tarvek::ldf::test

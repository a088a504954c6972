#include <concepts>

#include "ldf/ldf.h"
#include "ldf/text_encoding.h"

namespace tarvek::ldf {

namespace {
// A list of texts, whichever room it takes.
template <typename Texts>
requires std::same_as<typename Texts::value_type, std::string>
void repair(Texts& texts) {
    for (std::string& t : texts)
        repair_utf8(t);
}

void repair(SignalLayout& layout) {
    repair(layout.signal_names);
}
} // namespace

// The text is UTF-8, but a reader that steps over one byte after an error (the first of a
// character) leaves the rest of it at the start of the next word. Every text the model holds
// is made UTF-8 again here, so that its users can print it as it is. A file in ASCII, the
// usual case, needs nothing.
void LDF::keep_utf8() {
    if (is_ascii(text)) return;
    for (std::string* t : {&master_name, &comment, &protocol_text, &language_text, &channel_name,
                           &file_revision, &byte_order})
        repair_utf8(*t);
    for (auto& s : slaves)
        repair_utf8(s->name);
    for (auto& a : diag_addresses)
        repair_utf8(a->node);
    for (auto& s : sporadic_frames) {
        repair_utf8(s->name);
        repair(s->frames);
    }
    for (auto& e : event_frames) {
        repair_utf8(e->name);
        repair_utf8(e->collision_resolver);
        repair(e->frames);
    }
    repair(*master_request);
    repair(*slave_response);
    for (auto& s : signals) {
        repair_utf8(s->name);
        repair_utf8(s->publisher);
        repair(s->subscribers);
    }
    for (auto& g : signal_groups) {
        repair_utf8(g->name);
        repair(*g);
    }
    for (auto& f : frames) {
        repair_utf8(f->name);
        repair_utf8(f->publisher);
        repair(*f);
    }
    for (auto& table : schedules) {
        repair_utf8(table->name);
        for (auto& entry : table->entries) {
            Command& command = *entry->command;
            repair(command.args);
            visit(command, [](auto& c) {
                if constexpr (requires { c.node; }) repair_utf8(c.node);
                if constexpr (requires { c.frame; }) repair_utf8(c.frame);
            });
        }
    }
    for (auto& e : encodings) {
        repair_utf8(e->name);
        for (auto& v : e->logical_values)
            repair_utf8(v.text);
        for (auto& r : e->physical_ranges)
            repair_utf8(r.text);
    }
    for (auto& r : representations) {
        repair_utf8(r->encoding);
        repair(r->signals);
    }
    for (auto& n : node_attributes) {
        repair_utf8(n->node);
        repair_utf8(n->protocol);
        repair_utf8(n->response_error);
        repair(n->fault_state_signals);
        for (auto& c : n->configurable_frames)
            repair_utf8(c.frame);
    }
    for (auto& c : compositions) {
        repair_utf8(c->name);
        for (auto& node : c->nodes) {
            repair_utf8(node.name);
            repair(node.logical_nodes);
        }
    }
    for (auto& e : errors) {
        if (is_valid_utf8(e->message())) continue;
        std::string repaired(e->message());
        repair_utf8(repaired);
        e->set_message(repaired);
    }
}

} // namespace tarvek::ldf

#include "ldf/ldf_diff.h"

#include <algorithm>
#include <unordered_map>

#include "ldf/ldf.h"
#include "ldf/ldf_writer.h"

namespace tarvek::ldf {

namespace {

// An item of a section as the diff compares it: its name and its fields in the order in
// which a file writes them. A field with an empty key is the item's one value.
struct Item {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
    void add(std::string key, std::string value) {
        fields.emplace_back(std::move(key), std::move(value));
    }
};

struct Section {
    std::string name;
    std::vector<Item> items;
};

template <typename Texts> std::string listed(const Texts& texts) {
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

void add_layout(Item& item, const SignalLayout& layout) {
    for (std::size_t i = 0; i < layout.signal_names.size(); ++i)
        item.add("signal " + layout.signal_names[i], std::to_string(layout.signal_offsets[i]));
}

// A version the file gave as a number reads as files write it: "2.0", not "2".
std::string version_text(const std::string& written, float value) {
    if (!written.empty()) return written;
    std::string text = float_text(value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

Section header(const LDF& f) {
    Section s{"header", {}};
    const auto value = [&](std::string name, std::string text) {
        if (text.empty()) return;
        Item item{std::move(name), {}};
        item.add("", std::move(text));
        s.items.push_back(std::move(item));
    };
    // The written text where the file gave one, else the number the model holds.
    value("LIN_protocol_version", version_text(f.protocol_text, f.protocol_version));
    value("LIN_language_version", version_text(f.language_text, f.language_version));
    value("LDF_file_revision", f.file_revision);
    value("LIN_sig_byte_order", f.byte_order);
    value("LIN_speed", float_text(f.speed) + " kbps");
    value("Channel_name", f.channel_name);
    return s;
}

Section nodes(const LDF& f) {
    Section s{"Nodes", {}};
    Item master{"Master", {}};
    master.add("name", f.master_name);
    master.add("time_base", std::to_string(f.time_base) + " ms");
    master.add("jitter", float_text(f.jitter) + " ms");
    if (f.bit_length >= 0) master.add("bit_length", std::to_string(f.bit_length) + " bits");
    if (f.tolerance >= 0.0f) master.add("tolerance", float_text(f.tolerance) + " %");
    s.items.push_back(std::move(master));
    for (const auto& slave : f.slaves)
        s.items.push_back({"slave " + slave->name, {}});
    for (const auto& c : f.compositions) {
        Item item{"configuration " + c->name, {}};
        for (const CompNode& node : c->nodes)
            item.add("composite " + node.name, listed(node.logical_nodes));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section signals(const LDF& f) {
    Section s{"Signals", {}};
    for (const auto& signal : f.signals) {
        Item item{signal->name, {}};
        item.add("width", std::to_string(signal->size));
        std::vector<std::string> init;
        for (const std::uint16_t v : signal->init_values)
            init.push_back(std::to_string(v));
        item.add("init_value", signal->is_array ? "{" + listed(init) + "}" : listed(init));
        item.add("publisher", signal->publisher);
        item.add("subscribers", listed(signal->subscribers));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section frames(const LDF& f) {
    Section s{"Frames", {}};
    for (const auto& frame : f.frames) {
        Item item{frame->name, {}};
        item.add("id", hex_text(frame->id));
        item.add("publisher", frame->publisher);
        item.add("length", std::to_string(frame->length));
        add_layout(item, *frame);
        s.items.push_back(std::move(item));
    }
    return s;
}

Section sporadic_frames(const LDF& f) {
    Section s{"Sporadic_frames", {}};
    for (const auto& frame : f.sporadic_frames) {
        Item item{frame->name, {}};
        item.add("frames", listed(frame->frames));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section event_frames(const LDF& f) {
    Section s{"Event_triggered_frames", {}};
    for (const auto& frame : f.event_frames) {
        Item item{frame->name, {}};
        if (!frame->collision_resolver.empty())
            item.add("collision_resolver", frame->collision_resolver);
        item.add("id", hex_text(frame->id));
        item.add("frames", listed(frame->frames));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section dynamic_frames(const LDF& f) {
    Section s{"dynamic_frames", {}};
    for (const std::uint32_t id : f.dynamic_frames)
        s.items.push_back({hex_text(id), {}});
    return s;
}

Section diagnostic_frames(const LDF& f) {
    Section s{"Diagnostic_frames", {}};
    for (const auto& [name, layout] :
         {std::pair{"MasterReq", f.master_request.get()}, {"SlaveResp", f.slave_response.get()}}) {
        if (layout->signal_names.empty()) continue;
        Item item{name, {}};
        add_layout(item, *layout);
        s.items.push_back(std::move(item));
    }
    return s;
}

Section diagnostic_addresses(const LDF& f) {
    Section s{"Diagnostic_addresses", {}};
    for (const auto& a : f.diag_addresses) {
        Item item{a->node, {}};
        item.add("nad", hex_text(a->nad));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section node_attributes(const LDF& f) {
    Section s{"Node_attributes", {}};
    for (const auto& n : f.node_attributes) {
        Item item{n->node, {}};
        const auto ms = [&](const char* key, std::int32_t value) {
            if (value >= 0) item.add(key, std::to_string(value) + " ms");
        };
        item.add("LIN_protocol", n->protocol);
        item.add("configured_NAD", hex_text(n->configured_nad));
        if (n->initial_nad >= 0) item.add("initial_NAD", hex_text(n->initial_nad));
        item.add("product_id", hex_text(n->supplier_id, 4) + ", " + hex_text(n->function_id, 4) +
                                   ", " + std::to_string(n->variant));
        if (!n->response_error.empty()) item.add("response_error", n->response_error);
        if (!n->fault_state_signals.empty())
            item.add("fault_state_signals", listed(n->fault_state_signals));
        ms("P2_min", n->p2_min);
        ms("ST_min", n->st_min);
        ms("N_As_timeout", n->n_as_timeout);
        ms("N_Cr_timeout", n->n_cr_timeout);
        if (n->response_tolerance >= 0.0f)
            item.add("response_tolerance", float_text(n->response_tolerance) + " %");
        ms("wakeup_time", n->wakeup_time);
        ms("poweron_time", n->poweron_time);
        for (const ConfigFrame& c : n->configurable_frames)
            item.add("configurable_frame " + c.frame,
                     c.message_id < 0 ? std::string("listed") : hex_text(c.message_id, 4));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section schedule_tables(const LDF& f) {
    Section s{"Schedule_tables", {}};
    for (const auto& t : f.schedules) {
        Item item{t->name, {}};
        for (std::size_t i = 0; i < t->entries.size(); ++i)
            item.add("slot " + std::to_string(i + 1), entry_text(*t->entries[i]));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section signal_groups(const LDF& f) {
    Section s{"Signal_groups", {}};
    for (const auto& g : f.signal_groups) {
        Item item{g->name, {}};
        item.add("size", std::to_string(g->size));
        add_layout(item, *g);
        s.items.push_back(std::move(item));
    }
    return s;
}

Section encodings(const LDF& f) {
    Section s{"Signal_encoding_types", {}};
    for (const auto& e : f.encodings) {
        Item item{e->name, {}};
        for (const auto& v : e->logical_values)
            item.add("logical_value " + std::to_string(v.value), "\"" + v.text + "\"");
        for (const auto& r : e->physical_ranges)
            item.add("physical_value " + std::to_string(r.min) + ".." + std::to_string(r.max),
                     "scale " + double_text(r.exact_scale) + ", offset " +
                         double_text(r.exact_offset) + ", unit \"" + r.text + "\"");
        if (e->bcd_count > 0) item.add("bcd_value", std::to_string(e->bcd_count));
        if (e->ascii_count > 0) item.add("ascii_value", std::to_string(e->ascii_count));
        s.items.push_back(std::move(item));
    }
    return s;
}

Section representations(const LDF& f) {
    Section s{"Signal_representation", {}};
    for (const auto& r : f.representations) {
        Item item{r->encoding, {}};
        item.add("signals", listed(r->signals));
        s.items.push_back(std::move(item));
    }
    return s;
}

// The sections in the order of a LIN 2.1 file.
std::vector<Section> sections(const LDF& f) {
    return {header(f),
            nodes(f),
            signals(f),
            frames(f),
            sporadic_frames(f),
            event_frames(f),
            dynamic_frames(f),
            diagnostic_frames(f),
            diagnostic_addresses(f),
            node_attributes(f),
            schedule_tables(f),
            signal_groups(f),
            encodings(f),
            representations(f)};
}

// The fields of an added or removed item; an empty one (a signal without subscribers) says
// nothing there.
std::string summary(const Item& item) {
    std::string out;
    for (const auto& [key, value] : item.fields) {
        if (value.empty()) continue;
        if (!out.empty()) out += ", ";
        out += key.empty() ? value : key + " " + value;
    }
    return out;
}

// Walks `b` in its order; what `a` holds and `b` lacks is told where it stood in `a`.
// `both` and `only` are called in that order, for each name once.
template <typename T, typename Key, typename Both, typename Only>
void merge(const std::vector<T>& a, const std::vector<T>& b, Key key, Both both, Only only) {
    std::unordered_map<std::string, std::size_t> in_a;
    std::unordered_map<std::string, std::size_t> in_b;
    for (std::size_t i = a.size(); i-- > 0;)
        in_a[key(a[i])] = i;
    for (std::size_t i = b.size(); i-- > 0;)
        in_b[key(b[i])] = i;
    std::size_t next_a = 0;
    const auto removed_up_to = [&](std::size_t end) {
        for (; next_a < end; ++next_a)
            if (!in_b.contains(key(a[next_a]))) only(&a[next_a], nullptr);
    };
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (in_b.at(key(b[i])) != i) continue; // a doubled name counts once
        const auto at = in_a.find(key(b[i]));
        if (at == in_a.end()) {
            // What `a` held in this place goes first: a replaced item reads as one.
            removed_up_to(std::min(i + 1, a.size()));
            only(nullptr, &b[i]);
            continue;
        }
        removed_up_to(at->second);
        if (next_a <= at->second) next_a = at->second + 1;
        both(a[at->second], b[i]);
    }
    removed_up_to(a.size());
}

} // namespace

std::vector<LdfChange> diff_ldf(const LDF& a, const LDF& b) {
    std::vector<LdfChange> changes;
    const std::vector<Section> old_sections = sections(a);
    const std::vector<Section> new_sections = sections(b);
    for (std::size_t s = 0; s < old_sections.size(); ++s) {
        const std::string& section = new_sections[s].name;
        const auto item_name = [](const Item& item) { return item.name; };
        merge(
            old_sections[s].items, new_sections[s].items, item_name,
            [&](const Item& was, const Item& is) {
                using Field = std::pair<std::string, std::string>;
                merge(
                    was.fields, is.fields, [](const Field& f) { return f.first; },
                    [&](const Field& x, const Field& y) {
                        if (x.second != y.second)
                            changes.push_back({section, LdfChange::Kind::changed, is.name, y.first,
                                               x.second, y.second});
                    },
                    [&](const Field* x, const Field* y) {
                        LdfChange c{section,      LdfChange::Kind::changed,
                                    is.name,      x ? x->first : y->first,
                                    std::nullopt, std::nullopt};
                        if (x) c.old_value = x->second;
                        if (y) c.new_value = y->second;
                        changes.push_back(std::move(c));
                    });
            },
            [&](const Item* was, const Item* is) {
                if (was)
                    changes.push_back({section,
                                       LdfChange::Kind::removed,
                                       was->name,
                                       {},
                                       summary(*was),
                                       std::nullopt});
                else
                    changes.push_back({section,
                                       LdfChange::Kind::added,
                                       is->name,
                                       {},
                                       std::nullopt,
                                       summary(*is)});
            });
    }
    return changes;
}

const char* change_kind_name(LdfChange::Kind kind) {
    switch (kind) {
    case LdfChange::Kind::added:
        return "added";
    case LdfChange::Kind::removed:
        return "removed";
    default:
        return "changed";
    }
}

std::string change_line(const LdfChange& c) {
    std::string out = c.section + ": " + change_kind_name(c.kind) + " " + c.name;
    if (c.kind != LdfChange::Kind::changed) {
        const std::string& what = c.kind == LdfChange::Kind::added ? *c.new_value : *c.old_value;
        if (!what.empty()) out += " (" + what + ")";
        return out;
    }
    out += ": ";
    if (!c.field.empty()) out += c.field + " ";
    // An empty value (a list emptied) is shown as "", a field one side lacks as (none).
    const auto shown = [](const std::optional<std::string>& v) {
        return !v ? std::string("(none)") : v->empty() ? std::string("\"\"") : *v;
    };
    out += shown(c.old_value) + " -> " + shown(c.new_value);
    return out;
}

} // namespace tarvek::ldf

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ldf/ldf.h"

namespace tarvek::ldf {

namespace {
std::string hex_id(std::int32_t id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    out += digits[(id >> 4) & 0xF];
    out += digits[id & 0xF];
    return out;
}

// Values as runs, "0..7, 9": a long list of logical values stays one short detail.
std::string value_runs(std::vector<std::int32_t>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::string out;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t j = i;
        while (j + 1 < values.size() &&
               static_cast<std::int64_t>(values[j + 1]) == std::int64_t{values[j]} + 1)
            ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(values[i]);
        if (j > i) out += ".." + std::to_string(values[j]);
        i = j + 1;
    }
    return out;
}

// The LIN 1.3 rule: identifier bits 4 and 5 give the length.
std::int32_t length_from_id(std::int32_t id) {
    if (id >= 48) return 8;
    if (id >= 32) return 4;
    return 2;
}
} // namespace

// Each pass touches an object once: in big files the model is far larger than the caches.
void LDF::run_checks() {
    check_header();
    check_signals();
    check_frames();
    check_references();
    check_encodings();
    check_schedules();
}

bool LDF::declared_node(std::string_view name) const {
    return name == master_name || slave_index_.contains(name) ||
           (slave_index_.empty() && has_slave(name));
}

void LDF::check_node(std::string_view name, std::int32_t line) {
    if (!name.empty() && !declared_node(name))
        add_at_line(line, Msg::node_not_declared, Severity::error, {name});
}

// Missing or unusable header values are replaced by the standard ones, with a hint that
// says which; line 0 when the file never gave the value.
void LDF::check_header() {
    const LDF standard;
    auto restore_version = [&](float& value, std::int32_t line, const char* name, float with) {
        if (value < 0.0f)
            add_at_line(0, Msg::version_missing, Severity::hint, {name});
        else if (value == 0.0f)
            add_at_line(line, Msg::version_invalid, Severity::hint, {name});
        else
            return;
        value = with;
    };
    restore_version(protocol_version, protocol_line_, "LIN_protocol_version",
                    standard.protocol_version);
    restore_version(language_version, language_line_, "LIN_language_version",
                    standard.language_version);
    if (speed < 0.0f) {
        add_at_line(0, Msg::speed_missing, Severity::hint);
        speed = standard.speed;
    } else if (speed < 1.0f || speed > 20.0f) {
        // LIN runs at 1 to 20 kbit/s.
        add_at_line(speed_line_, Msg::speed_invalid, Severity::hint);
        speed = standard.speed;
    }
    if (master_name.empty()) {
        add_at_line(master_line_, Msg::master_missing, Severity::hint);
        master_name = standard.master_name;
    }
    if (time_base <= 0) {
        add_at_line(master_line_, Msg::time_base_missing, Severity::hint);
        time_base = standard.time_base;
    }
    if (jitter < 0.0f) {
        add_at_line(master_line_, Msg::jitter_missing, Severity::hint);
        jitter = standard.jitter;
    }
    if (slaves.empty()) {
        add_at_line(0, Msg::slaves_missing, Severity::hint);
        slaves.push_back(std::make_unique<Slave>("Slave1"));
    }
    if (!header_valid) {
        add_at_line(0, Msg::header_missing, Severity::hint);
        header_valid = true;
    }
}

void LDF::check_signals() {
    for (const auto& s : signals) {
        check_node(s->publisher, s->line);
        for (const auto& subscriber : s->subscribers)
            check_node(subscriber, s->line);
        const bool array_size = s->size % 8 == 0 && s->size >= 8 && s->size <= 64;
        const bool size_ok = s->is_array ? array_size : s->size >= 1 && s->size <= 16;
        if (!size_ok) {
            add_at_line(s->line, Msg::signal_size, Severity::error, {s->name});
            continue;
        }
        bool fits = true;
        if (s->is_array) {
            fits = s->init_values.size() == s->size / 8;
            for (const std::uint16_t v : s->init_values)
                fits = fits && v <= 0xFF;
        } else {
            for (const std::uint16_t v : s->init_values)
                fits = fits && (s->size >= 16 || v < (1u << s->size));
        }
        if (!fits) add_at_line(s->line, Msg::init_value_fit, Severity::error, {s->name});
    }
}

void LDF::check_frames() {
    const auto& sizes = signal_index_;
    std::unordered_map<std::int32_t, std::string_view> ids;

    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& f = frames[k];
        // The signals of the next frame are looked up while this one is checked.
        if (k + 1 < frames.size())
            for (const std::string& name : frames[k + 1]->signal_names)
                sizes.prefetch(name);
        check_node(f->publisher, f->line);
        f->sort_by_offset();
        if (!f->length_given() && f->id >= 0 && f->id <= 63) {
            f->length = length_from_id(f->id);
            // LIN 1.3 and J2602 leave the length to the identifier; elsewhere it is said.
            if (grammar != Grammar::lin13 && grammar != Grammar::j2602)
                add_at_line(f->line, Msg::length_from_id, Severity::hint,
                            {std::to_string(f->length), f->name});
        }
        if (f->id < 0 || f->id > 59)
            add_at_line(f->line, Msg::frame_id_range, Severity::error, {f->name});
        else if (const auto [at, fresh] = ids.emplace(f->id, f->name); !fresh)
            add_at_line(f->line, Msg::frame_id_doubled, Severity::error,
                        {hex_id(f->id), at->second, f->name});
        const bool length_ok = f->length >= 1 && f->length <= 8;
        if (!length_ok) add_at_line(f->line, Msg::frame_length, Severity::error, {f->name});

        std::uint64_t reach = 0;
        std::string_view reached_by;
        for (std::size_t i = 0; i < f->signal_names.size(); ++i) {
            const Signal* found = sizes.find(f->signal_names[i]);
            if (found == nullptr) {
                add_at_line(f->signal_lines[i], Msg::signal_not_declared, Severity::error,
                            {f->signal_names[i]});
                continue;
            }
            const std::uint64_t start = f->signal_offsets[i];
            const std::uint64_t end = start + found->size;
            // LIN puts a byte array on a byte boundary; one elsewhere is read bit by bit here,
            // which other tools may not do.
            if (found->is_array && start % 8 != 0)
                add_at_line(f->signal_lines[i], Msg::array_unaligned, Severity::hint,
                            {f->signal_names[i], f->name});
            if (length_ok && end > static_cast<std::uint64_t>(f->length) * 8)
                add_at_line(f->signal_lines[i], Msg::signal_fit, Severity::error,
                            {f->signal_names[i], f->name});
            if (start < reach)
                add_at_line(f->signal_lines[i], Msg::signals_overlap, Severity::error,
                            {reached_by, f->signal_names[i]});
            if (end > reach) {
                reach = end;
                reached_by = f->signal_names[i];
            }
        }
    }
    for (const auto& e : event_frames) {
        if (e->id < 0 || e->id > 59)
            add_at_line(e->line, Msg::frame_id_range, Severity::error, {e->name});
        else if (const auto [at, fresh] = ids.emplace(e->id, e->name); !fresh)
            add_at_line(e->line, Msg::frame_id_doubled, Severity::error,
                        {hex_id(e->id), at->second, e->name});
    }
    master_request->sort_by_offset();
    slave_response->sort_by_offset();
}

void LDF::check_references() {
    auto any_frame = [&](std::string_view name) {
        return frame_index_.contains(name) || event_names_.contains(name) ||
               sporadic_names_.contains(name);
    };

    auto node = [&](std::string_view name, std::int32_t line) { check_node(name, line); };
    auto signal = [&](std::string_view name, std::int32_t line) {
        if (!name.empty() && !signal_index_.contains(name))
            add_at_line(line, Msg::signal_not_declared, Severity::error, {name});
    };
    // Event-triggered and sporadic frames collect unconditional frames only; elsewhere
    // every kind of frame may stand.
    auto frame = [&](bool unconditional_only, std::string_view name, std::int32_t line) {
        const bool known = unconditional_only ? frame_index_.contains(name) : any_frame(name);
        if (!name.empty() && !known)
            add_at_line(line, Msg::frame_not_declared, Severity::error, {name});
    };

    // The nodes of signals and frames, and the signals of frames, were checked with them.
    // The signals of the diagnostic frames are declared in Diagnostic_signals, which is not
    // read: they are not checked here.
    // The signals of a group a few ahead are looked up while this one is checked: each
    // look-up of a big file's index waits for memory.
    constexpr std::size_t ahead = 4;
    for (std::size_t k = 0; k < std::min(ahead, signal_groups.size()); ++k)
        for (const std::string& name : signal_groups[k]->signal_names)
            signal_index_.prefetch(name);
    for (std::size_t k = 0; k < signal_groups.size(); ++k) {
        if (k + ahead < signal_groups.size())
            for (const std::string& name : signal_groups[k + ahead]->signal_names)
                signal_index_.prefetch(name);
        const auto& g = signal_groups[k];
        for (std::size_t i = 0; i < g->signal_names.size(); ++i)
            signal(g->signal_names[i], g->signal_lines[i]);
    }
    for (std::size_t k = 0; k < representations.size(); ++k) {
        // The same for the names of the representation after the next one.
        if (k + 2 < representations.size()) {
            const auto& later = representations[k + 2];
            encoding_index_.prefetch(later->encoding);
            for (const std::string& name : later->signals)
                signal_index_.prefetch(name);
        }
        const auto& r = representations[k];
        if (!encoding_index_.contains(r->encoding))
            add_at_line(r->line, Msg::encoding_not_declared, Severity::error, {r->encoding});
        for (const auto& name : r->signals)
            signal(name, r->line);
    }
    for (const auto& a : diag_addresses)
        node(a->node, a->line);
    for (const auto& e : event_frames) {
        for (const auto& name : e->frames)
            frame(true, name, e->line);
        if (!e->collision_resolver.empty() && !schedule_index_.contains(e->collision_resolver))
            add_at_line(e->line, Msg::schedule_not_declared, Severity::error,
                        {e->collision_resolver});
    }
    for (const auto& s : sporadic_frames)
        for (const auto& name : s->frames)
            frame(true, name, s->line);
    for (const auto& n : node_attributes) {
        node(n->node, n->line);
        signal(n->response_error, n->line);
        for (const auto& name : n->fault_state_signals)
            signal(name, n->line);
        for (const auto& c : n->configurable_frames)
            frame(false, c.frame, c.line);
    }
    for (std::size_t k = 0; k < schedules.size(); ++k) {
        const auto& table = schedules[k];
        // The frames of the next table are looked up while this one is checked.
        if (k + 1 < schedules.size())
            for (const auto& entry : schedules[k + 1]->entries)
                visit(*entry->command, [&](const auto& c) {
                    if constexpr (requires { c.frame; }) frame_index_.prefetch(c.frame);
                });
        // Each command names a node, a frame, both or neither.
        for (const auto& entry : table->entries)
            visit(*entry->command, [&](const auto& c) {
                if constexpr (requires { c.node; }) node(c.node, entry->line);
                if constexpr (requires { c.frame; }) frame(false, c.frame, entry->line);
            });
    }
}

// A raw value that a physical range covers and a logical value names shows both, the number
// with its unit and the text beside it; often the text was meant for a value outside. One
// hint per encoding, on the first such value's line, names them all.
void LDF::check_encodings() {
    std::vector<std::int32_t> values;
    for (const auto& e : encodings) {
        values.clear();
        std::int32_t line = 0;
        for (const auto& l : e->logical_values) {
            const bool covered =
                std::any_of(e->physical_ranges.begin(), e->physical_ranges.end(),
                            [&](const auto& p) { return l.value >= p.min && l.value <= p.max; });
            if (!covered) continue;
            if (values.empty()) line = l.line;
            values.push_back(l.value);
        }
        if (!values.empty())
            add_at_line(line, Msg::logical_in_range, Severity::hint, {e->name, value_runs(values)});
    }
}

void LDF::check_schedules() {
    for (const auto& table : schedules)
        if (table->entries.empty())
            add_at_line(table->line, Msg::schedule_empty, Severity::hint, {table->name});
}

} // namespace tarvek::ldf

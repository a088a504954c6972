#include <algorithm>
#include <unordered_set>

#include "ldf/ldf.h"
#include "ldf/section_frame.h"

namespace tarvek::ldf {

void LDF::read_frames(std::size_t& pos) {
    read_named_entries(
        *this, pos, [this](std::size_t& p, std::string name) { read_frame(p, std::move(name)); });
}

// name : id, publisher, length { signal, offset ; ... }
void LDF::read_frame(std::size_t& pos, std::string name) {
    frame_index_.prefetch(name);
    auto frame = std::make_unique<Frame>();
    frame->line = line_of(pos);
    const bool name_ok = !name.empty() && check_spaces(pos - 1, name);
    if (!name_ok) add_error(pos, Msg::false_parameters);
    frame->add_item(name);

    // Decided by a digit test: decimal digits, or hex digits behind 0x.
    const std::string id = read_item(pos, true);
    if (!is_number(id)) add_error(pos, Msg::illegal_number);
    frame->add_item(id);

    // Counted from the ',' behind the identifier: 2 for publisher and length.
    const std::int32_t commas = count_to_open(pos);
    if (commas < 1) {
        add_error(pos, Msg::false_parameters);
        if (commas < 0) return;
    }
    if (commas <= 1) {
        // The LIN 1.3 header has no length; the checks take it from the identifier.
        const std::string publisher = read_word_to_open(pos);
        if (publisher.empty()) add_error(pos, Msg::false_parameters);
        frame->add_item(publisher);
    } else {
        const std::string publisher = read_item(pos, true);
        const std::string length = read_word_to_open(pos);
        if (commas > 2 || publisher.empty() || length.empty())
            add_error(pos, Msg::false_parameters);
        frame->add_item(publisher);
        frame->add_item(length);
    }
    if (at_end(pos)) return;
    read_signal_list(pos, *frame);
    if (!name_ok) return;
    frames.push_back(std::move(frame));
    if (!frame_index_.insert(frames.size() - 1)) {
        frames.pop_back();
        add_error(pos, Msg::frame_defined);
    }
}

// { signal, offset ; ... } from the '{' at `pos`; returns with `pos` on the '}'.
void LDF::read_signal_list(std::size_t& pos, SignalLayout& layout) {
    // A frame holds a few signals: a doubled one is found by looking through them, and only
    // a long (broken) list gets a set, so that it cannot make the reader quadratic.
    std::unordered_set<std::string> placed;
    auto first_placement = [&](const std::string& signal) {
        if (placed.empty() && layout.signal_names.size() < 32)
            return std::find(layout.signal_names.begin(), layout.signal_names.end(), signal) ==
                   layout.signal_names.end();
        if (placed.empty()) placed.insert(layout.signal_names.begin(), layout.signal_names.end());
        return placed.insert(signal).second;
    };
    // One comma an entry: room for them all at once.
    if (const std::int32_t entries = count_to_close(pos); entries > 0 && entries <= 64)
        layout.reserve(layout.signal_names.size() + static_cast<std::size_t>(entries));
    std::string word;
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
        if (at_blank(pos)) continue;
        if (text[pos] != ',') {
            // A run of plain characters can end no name: it goes in at once.
            const std::size_t end = std::max(plain_run_end(pos), pos + 1);
            word.append(text, pos, end - pos);
            pos = end - 1;
            continue;
        }
        std::string signal = std::move(word);
        word.clear();
        const std::int32_t line = line_of(pos);
        const bool name_ok = !signal.empty() && check_spaces(pos - 1, signal);
        const std::string offset = read_statement(pos);
        const bool offset_ok = !offset.empty() && check_spaces(pos - 1, offset);
        if (signal.empty() || offset.empty()) {
            add_error(pos, Msg::false_parameters);
        } else if (name_ok && offset_ok) {
            if (!first_placement(signal)) {
                add_error(pos, Msg::signal_here);
                continue;
            }
            const std::size_t index = layout.add_signal(std::move(signal), offset);
            layout.signal_lines[index] = line;
        }
    }
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

// MasterReq : 0x3C { signal, offset ; ... }  SlaveResp : 0x3D { ... }
void LDF::read_diagnostic_frames(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        const bool request = name == "MasterReq";
        const bool response = name == "SlaveResp";
        const std::string id = read_word_to_open(p);
        if (!name_ok || !(request || response) || id.empty())
            add_error(p, Msg::false_parameters);
        else if (!is_number(id))
            add_error(p, Msg::illegal_number);
        else if (parse_number(id) != (request ? 60 : 61))
            add_error(p, Msg::diag_id_wrong);
        if (at_end(p)) return;
        DiaFD scratch;
        DiaFD& layout = request ? *master_request : response ? *slave_response : scratch;
        layout.line = line;
        read_signal_list(p, layout);
    });
}

void LDF::read_event_frames(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        read_event_frame(p, std::move(name));
    });
}

// name : id, frame, frame, ... ; or, in the LIN 2.1 form, with the schedule table that
// resolves collisions in front: name : table, id, frame, ... ;
void LDF::read_event_frame(std::size_t& p, std::string name) {
    auto frame = std::make_unique<ETFrame>(name);
    frame->line = line_of(p);
    const bool name_ok = !name.empty() && check_spaces(p - 1, name);
    if (!name_ok) add_error(p, Msg::false_parameters);
    const std::vector<ListItem>* list = read_list(p, 2);
    if (!list) return;
    const std::vector<ListItem>& items = *list;
    std::size_t first = 0;
    if (items.size() >= 3 && !items[0].text.empty() && !is_number(items[0].text) &&
        is_number(items[1].text)) {
        expect_form(items[0].pos, Grammar::lin21, "collision resolving table of " + name);
        frame->collision_resolver = items[0].text;
        first = 1;
    }
    if (!items[first].text.empty() && !is_number(items[first].text))
        add_error(items[first].pos, Msg::illegal_number);
    for (std::size_t i = first; i < items.size(); ++i)
        if (!items[i].text.empty()) frame->add_item(items[i].text);
    if (!name_ok) return;
    if (!event_names_.insert(name).second) {
        add_error(p, Msg::frame_defined);
        return;
    }
    event_frames.push_back(std::move(frame));
}

// name : frame, frame, ... ;
void LDF::read_sporadic_frames(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        auto frame = std::make_unique<SPFrame>(name);
        frame->line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        const auto take = [&](const std::string& item) { frame->frames.push_back(item); };
        if (!take_list_items(p, take)) return;
        if (!name_ok) return;
        if (!sporadic_names_.insert(name).second) {
            add_error(p, Msg::frame_defined);
            return;
        }
        sporadic_frames.push_back(std::move(frame));
    });
}

// node : nad ;
void LDF::read_diag_addresses(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        const std::string nad = read_statement(p);
        if (nad.empty()) {
            add_error(p, Msg::no_argument);
            return;
        }
        if (!is_number(nad)) {
            add_error(p, Msg::illegal_number);
            return;
        }
        if (!nad_in_range(p, nad)) return;
        if (!name_ok) return;
        if (!address_names_.insert(name).second) {
            add_error(p, Msg::address_doubled);
            return;
        }
        auto address =
            std::make_unique<NDiaAdr>(name, static_cast<std::uint32_t>(parse_number(nad)));
        address->line = line;
        diag_addresses.push_back(std::move(address));
    });
}

} // namespace tarvek::ldf

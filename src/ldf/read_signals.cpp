/*
 * Reads the signals, signal representations and signal groups of an LDF text. For each section,
 * read_named_entries finds the names and passes them to a reader for one entry, which moves the
 * shared cursor pos through the rest of it. A finished object goes into its vector, and an index
 * over vector positions then serves to find doubled names. The first entry of a name is kept;
 * later ones are read, reported and dropped.
 */
#include "ldf/ldf.h"
#include "ldf/section_frame.h"

namespace tarvek::ldf {

void LDF::read_signals(std::size_t& pos) {
    read_named_entries(
        *this, pos, [this](std::size_t& p, std::string name) { read_signal(p, std::move(name)); });
}

// name : size, init_value, publisher, subscriber, ... ; with init_value a number or a
// braced list of bytes.
void LDF::read_signal(std::size_t& pos, std::string name) {
    // Must come before the name is moved into the signal; the look-up itself follows at the insert
    // below.
    signal_index_.prefetch(name);
    const std::int32_t line = line_of(pos);
    bool name_ok = !name.empty() && check_spaces(pos - 1, name);
    if (name.empty()) add_error(pos, Msg::false_parameters);
    // Counted before anything is read, so that a short statement does not run on into the next
    // one. "SigA : 8, 0, NodeA;" has two commas, the least allowed.
    const std::int32_t commas = count_to_semicolon(pos);
    if (commas < 0) {
        add_error(pos, Msg::no_line_end);
        return;
    }
    // Size, initial value and publisher at least; subscribers may be absent.
    if (commas < 2) {
        add_error(pos, Msg::parameter_count);
        skip_statement(pos);
        return;
    }
    auto signal = std::make_unique<Signal>(std::move(name));
    signal->line = line;

    const std::string size = read_item(pos, true);
    if (!size.empty() && check_spaces(pos - 1, size))
        signal->add_item(size);
    else
        add_error(pos, Msg::no_argument);

    // Looks ahead with a second position: for a plain number pos has to stay where it is, because
    // read_item starts behind the position it is given.
    std::size_t look = pos + 1;
    while (look < text.size() && text[look] != '{' && at_blank(look))
        ++look;
    if (look < text.size() && text[look] == '{') {
        pos = look;
        const std::int32_t values = count_to_close(pos);
        if (values < 0) {
            add_error(pos, Msg::no_line_end);
            skip_statement(pos);
            return;
        }
        // The count is of commas, so there is one value more: {1, 2, 3} gives 2, two values end at
        // a comma and the third at the '}'. An empty {} still makes one pass, which reports the
        // missing argument.
        for (std::int32_t i = 0; i <= values; ++i) {
            const std::string value = i == values ? read_to_close(pos) : read_item(pos, true);
            if (value.empty())
                add_error(pos, Msg::no_argument);
            else
                signal->add_array_value(value);
        }
        // An empty list is still a list: the next item is the publisher.
        if (!signal->is_array) {
            signal->is_array = true;
            // No value was added to move the count on, so it is done by hand; otherwise the
            // publisher would be taken for the initial value.
            ++signal->token_count;
        }
        // Finds the ',' behind the '}' over blanks only. pos must stand on it, as the list of
        // publisher and subscribers is read from behind it.
        std::size_t after = pos + 1;
        while (after < text.size() && text[after] != ',' && at_blank(after))
            ++after;
        if (after < text.size() && text[after] == ',')
            pos = after;
        else
            add_error(pos, Msg::false_parameters);
    } else {
        const std::string init = read_item(pos, true);
        if (!init.empty() && check_spaces(pos - 1, init))
            signal->add_item(init);
        else
            add_error(pos, Msg::no_argument);
    }

    // The publisher and the subscribers, behind the ',' that ended the initial value.
    if (!take_list_items(pos, [&](const std::string& item) { signal->add_item(item); })) return;
    // Tested only now, so that the whole statement has been read and its errors reported.
    if (!name_ok) return;
    // The index takes a position in the vector, so the signal must be in place before the insert.
    // If the name is already known, pop_back takes the newcomer out again and the first signal
    // stays.
    signals.push_back(std::move(signal));
    if (!signal_index_.insert(signals.size() - 1)) {
        signals.pop_back();
        add_error(pos, Msg::identical_slaves);
    }
}

void LDF::read_representations(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        read_representation(p, std::move(name));
    });
}

// encoding_name : signal, signal, ... ;
void LDF::read_representation(std::size_t& pos, std::string name) {
    const std::int32_t line = line_of(pos);
    const bool name_ok = !name.empty() && check_spaces(pos - 1, name);
    if (!name_ok) add_error(pos, Msg::false_parameters);
    // The name is copied, not moved, because the index is asked for it below.
    auto rep = std::make_unique<Signal_Rep>(name);
    rep->line = line;
    const auto take = [&](const std::string& item) { rep->signals.push_back(item); };
    if (!take_list_items(pos, take)) return;
    if (!name_ok) return;
    // Asked before the push, so a doubled entry never enters the vector and nothing has to be
    // undone.
    if (rep_index_.contains(name)) {
        add_error(pos, Msg::rep_doubled);
        return;
    }
    representations.push_back(std::move(rep));
    rep_index_.insert(representations.size() - 1);
}

void LDF::read_signal_groups(std::size_t& pos) {
    read_named_entries(*this, pos, [this](std::size_t& p, std::string name) {
        read_signal_group(p, std::move(name));
    });
}

// group_name : size { signal, offset ; ... }
void LDF::read_signal_group(std::size_t& pos, std::string name) {
    // Looked up behind the group's signal list: loaded meanwhile.
    group_index_.prefetch(name);
    auto group = std::make_unique<SigGroup>();
    group->line = line_of(pos);
    const bool name_ok = !name.empty() && check_spaces(pos - 1, name);
    // Added even when it is bad, so that the size is still the group's second item.
    group->add_item(name);
    const std::string size = read_word_to_open(pos);
    if (!name_ok || size.empty()) add_error(pos, Msg::false_parameters);
    group->add_item(size);
    // The text ended, so there is no signal list to read and the group is dropped.
    if (at_end(pos)) return;
    // Read for a badly named group too, since pos has to get past its braces before the next
    // entry.
    read_signal_list(pos, *group);
    if (!name_ok) return;
    if (group_index_.contains(name)) {
        add_error(pos, Msg::group_defined);
        return;
    }
    signal_groups.push_back(std::move(group));
    // The group just added is the last one, hence size() - 1; the insert has to follow the push.
    group_index_.insert(signal_groups.size() - 1);
}

} // namespace tarvek::ldf

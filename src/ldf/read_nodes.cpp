#include "ldf/ldf.h"

namespace tarvek::ldf {

void LDF::read_nodes(std::size_t& pos) {
    std::string word;
    while (pos < text.size() && text[pos] != '}') {
        if (!at_blank(pos)) {
            word += text[pos];
            if (word == "Master" || word == "Slaves") {
                check_spaces(pos, word);
                const bool master = word == "Master";
                word.clear();
                if (master)
                    read_master(pos);
                else
                    read_slaves(pos);
            }
        }
        ++pos;
    }
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

// Master : name, time_base ms, jitter ms ;
void LDF::read_master(std::size_t& pos) {
    if (!expect_colon(pos)) add_error(pos, Msg::no_double_point);
    master_line_ = line_of(pos);
    // Counted first so that a short statement is not read on into the next one; a
    // statement without the jitter keeps the jitter not given (the checks restore it).
    const std::int32_t commas = count_to_semicolon(pos);
    if (commas < 0) {
        add_error(pos, Msg::no_line_end);
        return;
    }
    if (commas < 1) {
        add_error(pos, Msg::parameter_count);
        skip_statement(pos);
        return;
    }
    const std::string name = read_item(pos, true);
    if (name.empty() || !check_spaces(pos - 1, name))
        add_error(pos, Msg::false_parameters);
    else
        master_name = name;

    // A time out of range is left not given: the checks put the standard one in its place.
    const auto number = [](std::string_view item) {
        return item.ends_with("ms") ? item.substr(0, item.size() - 2) : item;
    };
    const std::string base = commas == 1 ? read_statement(pos) : read_item(pos, true);
    if (base.empty()) {
        add_error(pos, Msg::false_parameters);
    } else {
        if (!base.ends_with("ms")) add_error(pos, Msg::ms_not_found);
        if (time_in_range(pos, number(base))) time_base = parse_number(base);
    }
    if (commas == 1) return;

    const std::string jitter_text = commas == 2 ? read_statement(pos) : read_item(pos, true);
    if (!jitter_text.empty()) {
        if (!jitter_text.ends_with("ms")) add_error(pos, Msg::ms_not_found);
        if (time_in_range(pos, number(jitter_text))) jitter = parse_float(jitter_text);
    }
    if (commas == 2) return;
    read_master_j2602(pos, commas);
}

// The J2602 master goes on with the maximal header length and the response tolerance:
// Master : name, 5 ms, 0.1 ms, 48 bits, 40 % ;
void LDF::read_master_j2602(std::size_t& pos, std::int32_t commas) {
    expect_form(pos, Grammar::j2602, "Master bit length and tolerance");
    if (commas != 4) {
        add_error(pos, Msg::parameter_count);
        skip_statement(pos);
        return;
    }
    const std::string bits = read_item(pos, true);
    if (bits.empty()) {
        add_error(pos, Msg::false_parameters);
    } else {
        if (!bits.ends_with("bits")) add_error(pos, Msg::bits_not_found);
        bit_length = parse_number(bits);
    }
    const std::string percent = read_value_with_unit(pos, "%");
    if (percent.empty() || !is_decimal_text(percent)) {
        add_error(pos, Msg::percent_not_found);
        skip_statement(pos);
        return;
    }
    tolerance = parse_float(percent);
}

// Slaves : name, name, ... ;
void LDF::read_slaves(std::size_t& pos) {
    if (!expect_colon(pos)) add_error(pos, Msg::no_double_point);
    const std::int32_t commas = count_to_semicolon(pos);
    if (commas < 0) {
        add_error(pos, Msg::no_line_end);
        return;
    }
    const std::int32_t line = line_of(pos);
    for (const ListItem& item : read_list_to_semicolon(pos, commas)) {
        if (item.text.empty()) {
            if (item.spaces_ok) add_error(item.pos, Msg::no_argument);
            continue;
        }
        auto slave = std::make_unique<Slave>(item.text);
        slave->line = line;
        slaves.push_back(std::move(slave));
        if (!slave_index_.insert(slaves.size() - 1)) {
            slaves.pop_back();
            add_error(item.pos, Msg::doubled_slave);
        }
    }
}

} // namespace tarvek::ldf

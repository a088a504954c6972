/*
 * Turns the node attributes section of an LDF text, and the node compositions nested in it, into
 * NodeAtt and Configurations objects held by the LDF. The readers share one cursor, pos, into
 * text; the attribute and frame block readers are entered on the '{' and stop on the '}', which
 * the caller then steps over. Mistakes are reported and reading goes on, so one run can tell of
 * several. A node or configuration with a bad or repeated name is read to its end but not kept.
 */
#include <cmath>

#include "ldf/ldf.h"
#include "ldf/section_frame.h"

namespace tarvek::ldf {

// node { attribute = value ; ... configurable_frames { ... } }; a block called
// "composite" is the node composition of the LIN 2.1 form.
void LDF::read_node_attributes(std::size_t& pos) {
    read_braced_entries(*this, pos, [this](std::size_t& p, std::string name) {
        if (name == "composite") {
            // read_composite starts behind the '{', unlike read_node_attribute_block, which makes
            // that step itself. The word is taken before the name checks, so "composite" never
            // gets into node_att_names_.
            ++p;
            read_composite(p);
            return;
        }
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        // insert() tells whether the name was new, so test and entry are one step. A bad name is
        // not entered and cannot make a later node count as doubled.
        const bool doubled = name_ok && !node_att_names_.insert(name).second;
        if (doubled) add_error(p, Msg::node_doubled);
        auto node = std::make_unique<NodeAtt>(name);
        node->line = line;
        // Read even when the node will be dropped: p has to get past the block, or its attributes
        // would be taken for node names.
        read_node_attribute_block(p, *node);
        if (name_ok && !doubled) node_attributes.push_back(std::move(node));
    });
}

void LDF::read_node_attribute_block(std::size_t& pos, NodeAtt& node) {
    std::string word;
    // Characters are gathered in word, without blanks, until a '{', ';' or '=' shows what the word
    // was. The first ++pos steps off the '{'; the loop stops on the '}' or at the end of the text.
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
        if (at_blank(pos)) continue;
        const char c = text[pos];
        if (c == '{') {
            const bool known = word == "configurable_frames";
            word.clear();
            if (known) {
                read_configurable_frames(pos, node);
            } else {
                add_error(pos, Msg::unknown_node_attribute);
                // Steps off the '{' and passes over the whole unknown block, so that its contents
                // are not read as attributes of this node.
                ++pos;
                skip_braced_section(pos);
            }
            continue;
        }
        if (c == ';') {
            // A statement that has an '=' is handled further down, so a word still held at a ';'
            // is an attribute without a value. A lone ';' is accepted.
            if (!word.empty()) add_error(pos, Msg::unknown_node_attribute);
            word.clear();
            continue;
        }
        if (c != '=') {
            word += c;
            continue;
        }
        const std::string attribute = std::move(word);
        // A moved-from string has no specified content, so it is emptied before the next word is
        // gathered.
        word.clear();
        // The result is not used: an attribute is looked up by its joined letters even if this
        // check fails.
        check_spaces(pos - 1, attribute);
        if (attribute == "LIN_protocol") {
            std::string value = read_statement(pos);
            // The version may stand in quotes or without them. front() must not be called on an
            // empty string, hence the order of the tests.
            if (!value.empty() && value.front() == '"') strip_ticks(pos, value);
            if (!accept_protocol(node, value)) add_error(pos, Msg::unknown_protocol);
        } else if (attribute == "configured_NAD" || attribute == "initial_NAD") {
            const std::string value = read_statement(pos);
            // The order matters: nad_in_range parses the text and so needs one that is_number has
            // accepted. After a failed test the field keeps its earlier value.
            if (value.empty())
                add_error(pos, Msg::no_argument);
            else if (!is_number(value))
                add_error(pos, Msg::illegal_number);
            else if (nad_in_range(pos, value))
                (attribute == "initial_NAD" ? node.initial_nad : node.configured_nad) =
                    parse_number(value);
        } else if (attribute == "product_id") {
            const std::vector<ListItem>* items = read_list(pos);
            if (!items) continue;
            // At least two items are wanted. An empty item counts towards the two but is passed
            // over, and a number that add_product_id refuses also ends in the parameter count
            // error. With a single number, that number is still added and the error is reported.
            bool counted = items->size() >= 2;
            for (const ListItem& item : *items) {
                if (item.text.empty()) continue;
                if (!is_number(item.text))
                    add_error(item.pos, Msg::illegal_number);
                else if (!node.add_product_id(parse_number(item.text)))
                    counted = false;
            }
            if (!counted) add_error(pos, Msg::parameter_count);
        } else if (attribute == "response_error") {
            const std::string value = read_statement(pos);
            if (value.empty())
                add_error(pos, Msg::no_argument);
            else
                node.response_error = value;
        } else if (attribute == "P2_min" || attribute == "ST_min" || attribute == "N_As_timeout" ||
                   attribute == "N_Cr_timeout") {
            const std::string value = read_value_with_unit(pos, "ms");
            if (value.empty()) {
                add_error(pos, Msg::ms_not_found);
                continue;
            }
            // The range is tested on the text, before the value is narrowed to 32 bits; a refused
            // time leaves the field as it was.
            if (!time_in_range(pos, value)) continue;
            // lround rounds halves away from zero: "2.5" is stored as 3 and "0.4" as 0.
            const auto ms = static_cast<std::int32_t>(std::lround(parse_float(value)));
            if (attribute == "P2_min")
                node.p2_min = ms;
            else if (attribute == "ST_min")
                node.st_min = ms;
            else if (attribute == "N_As_timeout")
                node.n_as_timeout = ms;
            else
                node.n_cr_timeout = ms;
        } else if (attribute == "response_tolerance") {
            expect_form(pos, Grammar::j2602, "response_tolerance");
            const std::string value = read_value_with_unit(pos, "%");
            if (value.empty() || !is_decimal_text(value)) {
                add_error(pos, Msg::percent_not_found);
                // Passes over the rest of the statement, which the loop would otherwise gather
                // into the next word.
                skip_statement(pos);
                continue;
            }
            // Kept in percent as written: "40 %" gives 40, not 0.4.
            node.response_tolerance = parse_float(value);
        } else if (attribute == "wakeup_time" || attribute == "poweron_time") {
            expect_form(pos, Grammar::j2602, attribute);
            const std::string value = read_value_with_unit(pos, "ms");
            if (value.empty() || !is_decimal_text(value)) {
                add_error(pos, Msg::ms_not_found);
                skip_statement(pos);
                continue;
            }
            if (!time_in_range(pos, value)) continue;
            const auto ms = static_cast<std::int32_t>(std::lround(parse_float(value)));
            (attribute == "wakeup_time" ? node.wakeup_time : node.poweron_time) = ms;
        } else if (attribute == "fault_state_signals") {
            // Items are appended, so a second statement of this kind adds to the list, while a
            // repeated single-valued attribute overwrites the earlier value.
            take_list_items(
                pos, [&](const std::string& item) { node.fault_state_signals.push_back(item); });
        } else {
            add_error(pos, Msg::unknown_node_attribute);
            skip_statement(pos);
        }
    }
    // Text was left over that no '=', '{' or ';' had ended before the block closed.
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

// Tells whether a NAD lies in 1 to 255, both ends included, and reports it if not: "0" and "256"
// are refused. The value must already have passed is_number.
bool LDF::nad_in_range(std::size_t pos, const std::string& value) {
    const std::int32_t nad = parse_number(value);
    if (nad >= 1 && nad <= 255) return true;
    add_error(pos, Msg::nad_range, {value});
    return false;
}

// { frame = message_id ; ... } or, in the LIN 2.1 form, { frame ; ... }.
void LDF::read_configurable_frames(std::size_t& pos, NodeAtt& node) {
    std::string word;
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
        if (at_blank(pos)) continue;
        const char c = text[pos];
        if (c != '=' && c != ';') {
            word += c;
            continue;
        }
        const std::string frame = std::move(word);
        word.clear();
        // Taken before read_statement moves pos, so that the frame gets the line of its name even
        // if the value stands on a later one.
        const std::int32_t line = line_of(pos);
        const bool name_ok = !frame.empty() && check_spaces(pos - 1, frame);
        if (frame.empty()) add_error(pos, Msg::no_argument);
        // -1 marks a frame listed without a message id: "FrameA;" gives -1, "FrameA = 5;" gives 5.
        std::int32_t message_id = -1;
        if (c == '=') {
            // Read even when the name is bad; left in place, the value would be taken for the next
            // frame's name at its ';'.
            const std::string value = read_statement(pos);
            if (value.empty()) {
                add_error(pos, Msg::no_argument);
                continue;
            }
            if (!is_number(value)) {
                add_error(pos, Msg::illegal_number);
                continue;
            }
            message_id = parse_number(value);
        }
        if (!name_ok) continue;
        node.configurable_frames.emplace_back(frame, message_id);
        node.configurable_frames.back().line = line;
    }
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

// The node's protocol. Files of LIN 2.1 and later, ISO 17987 and J2602 describe nodes of
// every version up to theirs; an older file knows only 1.2, 1.3 and 2.0.
bool LDF::accept_protocol(NodeAtt& node, const std::string& value) {
    // set_protocol decides first. Only a value it refuses goes on to the wider test, which needs a
    // newer grammar and a known version of at least 1.0. The text is then stored directly, since
    // set_protocol did not take it.
    if (node.set_protocol(value)) return true;
    if (grammar == Grammar::lin13 || grammar == Grammar::lin20) return false;
    const VersionForm form = classify_version(value);
    if (!form.known || form.value < 1.0f) return false;
    node.protocol = value;
    return true;
}

// configuration name { composite_node : logical_node, ... ; ... } from behind the '{'.
void LDF::read_composite(std::size_t& pos) {
    read_braced_entries(*this, pos, [this](std::size_t& p, std::string word) {
        const std::int32_t line = line_of(p);
        constexpr std::string_view keyword = "configuration";
        // The word arrives with keyword and name joined: "configurationConfA" yields "ConfA".
        // Without the keyword the name stays empty and is reported as a false parameter. Only the
        // name goes through check_spaces, as a blank behind the keyword is normal.
        std::string name = word.starts_with(keyword) ? word.substr(keyword.size()) : std::string();
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        // The set belongs to the LDF, so a name is also found doubled across two composite blocks.
        const bool doubled = name_ok && !configuration_names_.insert(name).second;
        if (doubled) add_error(p, Msg::configuration_defined);
        auto configuration = std::make_unique<Configurations>(name);
        configuration->line = line;
        read_configuration(p, *configuration);
        if (name_ok && !doubled) compositions.push_back(std::move(configuration));
    });
}

void LDF::read_configuration(std::size_t& pos, Configurations& configuration) {
    // Steps off the '{' on which read_composite hands over; the entries start behind it.
    ++pos;
    read_named_entries(*this, pos, [&](std::size_t& p, std::string name) {
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        CompNode node(name);
        node.line = line;
        const auto take = [&](const std::string& item) { node.logical_nodes.push_back(item); };
        // A composite node whose list could not be read is dropped whole, not kept with part of
        // its logical nodes.
        if (!take_list_items(p, take)) return;
        if (name_ok) configuration.nodes.push_back(std::move(node));
    });
}

} // namespace tarvek::ldf

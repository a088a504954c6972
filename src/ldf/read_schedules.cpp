#include <array>
#include <cmath>

#include "ldf/ldf.h"
#include "ldf/section_frame.h"

namespace tarvek::ldf {

struct CommandWord {
    std::string_view word;
    std::int32_t kind;
    std::int32_t commas;       // -1 for the entries without arguments
    std::int32_t other_commas; // a second form, -1 for none
    bool lin21;                // a command of LIN 2.1
};
constexpr std::array<CommandWord, 10> command_words = {{
    {"MasterReq", entry_kind::master_req, -1, -1, false},
    {"SlaveResp", entry_kind::slave_resp, -1, -1, false},
    {"AssignFrameId", entry_kind::assign_fid, 1, -1, false},
    {"UnassignFrameId", entry_kind::unassign_fid, 1, -1, false},
    // The LIN 2.0 form with four numbers, or the node's name alone.
    {"AssignNAD", entry_kind::assign_nad, 3, 0, false},
    {"FreeFormat", entry_kind::free_format, 7, -1, false},
    {"AssignFrameIdRange", entry_kind::assign_frame_id_range, 1, 5, true},
    {"ConditionalChangeNAD", entry_kind::conditional_change_nad, 5, -1, true},
    {"DataDump", entry_kind::data_dump, 5, -1, true},
    {"SaveConfiguration", entry_kind::save_configuration, 0, -1, true},
}};

namespace {
bool identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether argument `i` of a command names a node or frame rather than a number.
bool is_name_argument(std::int32_t kind, std::size_t i, bool node_form) {
    switch (kind) {
    case entry_kind::assign_fid:
    case entry_kind::unassign_fid:
        return true;
    case entry_kind::assign_nad:
        return node_form;
    case entry_kind::assign_frame_id_range:
    case entry_kind::data_dump:
    case entry_kind::save_configuration:
        return i == 0;
    default:
        return false;
    }
}
} // namespace

// table_name { entry ... }
void LDF::read_schedules(std::size_t& pos) {
    read_braced_entries(*this, pos, [this](std::size_t& p, std::string name) {
        const std::int32_t line = line_of(p);
        const bool name_ok = !name.empty() && check_spaces(p - 1, name);
        if (!name_ok) add_error(p, Msg::false_parameters);
        // A second table of a known name is read for its errors but not kept: look-ups
        // by name could never reach it.
        const bool doubled = name_ok && schedule_index_.contains(name);
        if (doubled) add_error(p, Msg::node_doubled);
        auto table = std::make_unique<Schedule>(name);
        table->line = line;
        read_schedule_entries(p, *table);
        if (name_ok && !doubled) {
            schedules.push_back(std::move(table));
            schedule_index_.insert(schedules.size() - 1);
        }
    });
}

// "delay", a number and "ms", blanks dropped, as read_raw_to_semicolon gives them.
bool LDF::parse_delay_part(std::size_t pos, const std::string& raw, std::int32_t& delay) {
    if (raw.empty()) {
        add_error(pos, !at_end(pos) && text[pos] == ';' ? Msg::delay_keyword : Msg::no_line_end);
        return false;
    }
    if (!raw.starts_with("delay")) {
        add_error(pos, Msg::delay_keyword);
        return false;
    }
    if (raw.size() < 7 || !raw.ends_with("ms")) {
        add_error(pos, Msg::ms_keyword);
        return false;
    }
    const std::string number = raw.substr(5, raw.size() - 7);
    if (number.empty() || !digit(number.front())) {
        add_error(pos, Msg::no_delay);
        return false;
    }
    return accept_delay(pos, number, delay);
}

// A delay as written: refused beyond the longest one, and told below 1 ms, which a run takes
// as 1 ms. A text that is no decimal number ("0x10") keeps the reading of parse_number.
bool LDF::accept_delay(std::size_t pos, std::string_view number, std::int32_t& delay) {
    const std::optional<double> ms = decimal_value(number);
    if (!ms) {
        delay = parse_number(number);
    } else if (!(*ms <= longest_delay_ms)) {
        add_error(pos, Msg::delay_range, {number});
        return false;
    } else {
        delay = static_cast<std::int32_t>(std::lround(*ms));
    }
    if (delay < 1) add_hint(pos, Msg::delay_short);
    return true;
}

// From the table's '{' up to its '}'. Each entry ends with ';'. A command word counts only
// where no further name character follows, so that a frame called "MasterReqFrame" stays
// a frame name.
void LDF::read_schedule_entries(std::size_t& pos, Schedule& table) {
    std::string word;
    for (++pos; pos < text.size() && text[pos] != '}'; ++pos) {
        if (at_blank(pos)) continue;
        const char c = text[pos];
        if (c == ';') {
            if (!word.empty()) add_error(pos, Msg::delay_keyword);
            word.clear();
            continue;
        }
        word += c;
        const bool word_ends = pos + 1 >= text.size() || !identifier_char(text[pos + 1]);
        const CommandWord* command = nullptr;
        if (word_ends)
            for (const CommandWord& w : command_words)
                if (word == w.word) command = &w;
        if (command != nullptr) {
            check_spaces(pos, command->word);
            word.clear();
            const std::int32_t line = line_of(pos);
            std::unique_ptr<Command> made;
            std::int32_t delay = 0;
            if (command->commas < 0) {
                const std::string raw = read_raw_to_semicolon(pos);
                if (!parse_delay_part(pos, raw, delay)) continue;
                if (command->kind == entry_kind::master_req)
                    made = std::make_unique<MasterReq>();
                else
                    made = std::make_unique<SlaveResp>();
            } else {
                if (command->lin21) expect_form(pos, Grammar::lin21, command->word);
                made = read_command_arguments(pos, *command);
                if (made == nullptr) continue;
                const std::string raw = read_raw_to_semicolon(pos);
                if (!parse_delay_part(pos, raw, delay)) continue;
            }
            auto entry = std::make_unique<ScheduleEntry>(delay, std::move(made));
            entry->line = line;
            table.entries.push_back(std::move(entry));
            continue;
        }
        // "frame_name delay n ms ;": "delay" standing on its own behind the name.
        const bool delay_word =
            word.size() > 5 && word.ends_with("delay") && pos >= 5 &&
            text.compare(pos - 4, 5, "delay") == 0 &&
            (is_blank(text[pos - 5]) || text[pos - 5] == '/') &&
            (pos + 1 >= text.size() || !identifier_char(text[pos + 1]) || digit(text[pos + 1]));
        if (!delay_word) continue;
        const std::string frame = word.substr(0, word.size() - 5);
        word.clear();
        check_spaces(pos - 5, frame);
        const std::int32_t line = line_of(pos);
        const std::string value = read_value_with_unit(pos, "ms");
        if (value.empty() || !digit(value.front())) {
            add_error(pos, Msg::delay_not_found);
            continue;
        }
        std::int32_t delay = 0;
        if (!accept_delay(pos, value, delay)) continue;
        // A frame slot has no arguments: the name is the frame's.
        auto normal = std::make_unique<NormalFrame>(frame);
        auto entry = std::make_unique<ScheduleEntry>(delay, std::move(normal));
        entry->line = line;
        table.entries.push_back(std::move(entry));
    }
    if (!word.empty()) add_error(pos, Msg::garbage_in_block);
}

// { a, b, ... } of a command entry. An entry with the wrong number of arguments, or with
// one missing, is reported and not added; reading goes on behind its ';'.
std::unique_ptr<Command> LDF::read_command_arguments(std::size_t& pos, const CommandWord& word) {
    const std::int32_t kind = word.kind;
    if (!expect_open_brace(pos)) {
        add_error(pos, Msg::assignment_false);
        skip_statement(pos);
        return nullptr;
    }
    const std::int32_t count = count_to_close(pos);
    if (count != word.commas && (count < 0 || count != word.other_commas)) {
        add_error(pos, Msg::argument_count);
        skip_statement(pos);
        return nullptr;
    }
    const bool node_form = kind == entry_kind::assign_nad && count == 0;
    // The brace was consumed; every read starts behind the position it is given.
    if (pos > 0 && text[pos - 1] == '{') --pos;
    std::vector<std::string> args;
    bool complete = true;
    for (std::int32_t i = 0; i <= count; ++i) {
        std::string arg = i == count ? read_to_close(pos) : read_item(pos, true);
        if (arg.empty()) {
            add_error(pos, Msg::no_argument);
            complete = false;
        } else if (!is_name_argument(kind, static_cast<std::size_t>(i), node_form) &&
                   !is_number(arg)) {
            add_error(pos, Msg::illegal_number);
            complete = false;
        }
        args.push_back(std::move(arg));
    }
    if (!complete) {
        skip_statement(pos);
        return nullptr;
    }
    auto number = [&](std::size_t i) { return parse_number(args[i]); };
    std::unique_ptr<Command> made;
    switch (kind) {
    case entry_kind::assign_fid: {
        auto c = std::make_unique<AssignFID>();
        c->node = args[0];
        c->frame = args[1];
        made = std::move(c);
        break;
    }
    case entry_kind::unassign_fid: {
        auto c = std::make_unique<UnassignFID>();
        c->node = args[0];
        c->frame = args[1];
        made = std::move(c);
        break;
    }
    case entry_kind::assign_nad: {
        auto c = std::make_unique<AssignNAD>();
        if (node_form)
            c->node = args[0];
        else
            for (std::size_t i = 0; i < c->values.size(); ++i)
                c->values[i] = number(i);
        made = std::move(c);
        break;
    }
    case entry_kind::assign_frame_id_range: {
        auto c = std::make_unique<AssignFrameIdRange>();
        c->node = args[0];
        c->start_index = number(1);
        c->pids_given = args.size() == 6;
        if (c->pids_given)
            for (std::size_t i = 0; i < c->pids.size(); ++i)
                c->pids[i] = number(2 + i);
        made = std::move(c);
        break;
    }
    case entry_kind::conditional_change_nad: {
        auto c = std::make_unique<ConditionalChangeNAD>();
        for (std::size_t i = 0; i < c->values.size(); ++i)
            c->values[i] = number(i);
        made = std::move(c);
        break;
    }
    case entry_kind::data_dump: {
        auto c = std::make_unique<DataDump>();
        c->node = args[0];
        for (std::size_t i = 0; i < c->data.size(); ++i)
            c->data[i] = number(1 + i);
        made = std::move(c);
        break;
    }
    case entry_kind::save_configuration: {
        auto c = std::make_unique<SaveConfiguration>();
        c->node = args[0];
        made = std::move(c);
        break;
    }
    default: {
        auto c = std::make_unique<FreeFormat>();
        for (std::size_t i = 0; i < c->data.size(); ++i)
            c->data[i] = number(i);
        made = std::move(c);
        break;
    }
    }
    made->args = std::move(args);
    return made;
}

} // namespace tarvek::ldf

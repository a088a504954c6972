/*
 * Builds the LDF model from the text of a LIN description file. The constructors load the text,
 * and parse() has it walked from front to back: non-blank characters gather in a word until it
 * equals a top-level keyword. The keyword picks a section reader, which gets the current position
 * by reference, moves it through the section and should leave it on the closing brace. Problems
 * are recorded through add_error() and add_note() while the walk goes on. The list readers share
 * one buffer, so a list has to be used before the next one is read.
 */
#include <algorithm>
#include <array>

#include "ldf/ldf.h"
#include "ldf/text_encoding.h"

namespace tarvek::ldf {

namespace {
// The top-level keywords, in the order in which the accumulated word is compared.
constexpr std::array<std::string_view, 23> top_keywords = {
    "LIN_description_file",
    "LIN_protocol_version",
    "LIN_language_version",
    "LIN_speed",
    "Channel_name",
    "LDF_file_revision",
    "LIN_sig_byte_order_big_endian",
    "LIN_sig_byte_order_little_endian",
    "Nodes",
    "Diagnostic_addresses",
    "Event_triggered_frames",
    "Diagnostic_frames",
    "Diagnostic_signals",
    "Signals",
    "dynamic_frames",
    "Frames",
    "Sporadic_frames",
    "Schedule_tables",
    "Signal_groups",
    "Signal_encoding_types",
    "Signal_representation",
    "Node_attributes",
    "composite",
};
// Bit n is set when some keyword is n characters long: a word of another length is none.
constexpr std::uint64_t keyword_lengths = [] {
    // "Nodes" sets bit 5 and "Frames" bit 6. The longest keyword has 32 characters; one of 64 or
    // more would not fit the shift.
    std::uint64_t bits = 0;
    for (const std::string_view k : top_keywords)
        bits |= std::uint64_t{1} << k.size();
    return bits;
}();
// For each length the keywords of that length (at most four), as indexes into the list.
constexpr std::uint8_t no_keyword = 0xFF;
// Row 9, for example, holds the indexes 3 (LIN_speed) and 22 (composite), followed by two free
// places. Row 20 is full with four keywords, so a fifth of that length needs wider rows. An index
// must stay below 0xFF, which marks a free place.
constexpr auto keywords_by_length = [] {
    std::array<std::array<std::uint8_t, 4>, 64> table{};
    for (auto& row : table)
        row.fill(no_keyword);
    for (std::size_t k = 0; k < top_keywords.size(); ++k) {
        auto& row = table[top_keywords[k].size()];
        const auto free = std::find(row.begin(), row.end(), no_keyword);
        // More keywords of one length than a row holds stops the build here.
        if (free == row.end()) throw "a row of keywords_by_length is full";
        *free = static_cast<std::uint8_t>(k);
    }
    return table;
}();
// A word longer than every keyword can never become one; only its head is kept, for the
// garbage note: room for its 20 characters of up to 4 bytes each.
constexpr std::size_t word_keep = 80;

// Returns the first item of that name, so of duplicates the earlier one wins, and null when there
// is none. The item stays owned by the vector; the pointer is good for as long as the item is kept
// there.
template <typename T>
const T* find_named(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (const auto& item : items)
        if (item->name == name) return item.get();
    return nullptr;
}
} // namespace

// Makes a small valid model without any text: parse() does not run here, so header_valid and the
// standard values are set by hand.
LDF::LDF() : Parser(true) {
    header_valid = true;
    protocol_version = 2.0f;
    language_version = 2.0f;
    speed = 19.2f;
    master_name = "Master";
    time_base = 10;
    jitter = 0.1f;
    slaves.push_back(std::make_unique<Slave>("Slave1"));
}

// The path is stored first because read_file() gets no argument. When reading fails, parse() is
// left out and the collections are not filled.
LDF::LDF(const std::string& file_path, bool strict) : Parser(strict) {
    path = file_path;
    if (read_file()) parse();
}

// Takes over the source instead of reading a file; the name is stored where the path of a file
// would be.
LDF::LDF(FromText, std::string source, std::string name, bool strict) : Parser(strict) {
    path = std::move(name);
    if (take_text(std::move(source))) parse();
}

// The caller owns the result, which is never null: a text with errors still gives a model, and its
// errors have to be asked for.
std::unique_ptr<LDF> LDF::from_text(std::string source, std::string name, bool strict) {
    return std::unique_ptr<LDF>(new LDF(FromText{}, std::move(source), std::move(name), strict));
}

// Deletes the collections in the order in which the model lists them; the error records
// of the Parser part go last.
LDF::~LDF() {
    slaves.clear();
    diag_addresses.clear();
    sporadic_frames.clear();
    event_frames.clear();
    master_request.reset();
    slave_response.reset();
    signals.clear();
    signal_groups.clear();
    dynamic_frames.clear();
    frames.clear();
    schedules.clear();
    encodings.clear();
    representations.clear();
    node_attributes.clear();
    compositions.clear();
}

// The grammar is detected before the walk, and the checks run after it, when the sections have
// been read into the model.
void LDF::parse() {
    comment = header_comment(text);
    detect_grammar();
    walk_top_level();
    run_checks();
    keep_utf8();
}

std::string LDF::header_comment(std::string_view source) {
    const std::string prefix = "/* " + std::string(creator_signature);
    if (source.size() <= 3 || !source.starts_with(prefix)) return {};
    const std::size_t eol = source.find_first_of("\r\n", prefix.size());
    if (eol == std::string::npos) return {};
    std::size_t close = source.find("*/", eol);
    // A comment that is never closed reaches to the end of the text.
    if (close == std::string::npos) close = source.size();
    std::string collected(source.substr(eol, close - eol));
    // One line break goes, with "\r\n" counting as one; blank lines behind it belong to the
    // comment and stay.
    if (collected.starts_with("\r\n"))
        collected.erase(0, 2);
    else if (!collected.empty() && is_line_break(collected.front()))
        collected.erase(0, 1);
    if (collected.size() < 2) return {};
    return collected;
}

// The word is cleared only by a hit, so blanks inside a keyword do not prevent it, while a stray
// character in front does: "xNodes" equals no keyword, and what follows just lengthens the word. A
// hit is taken at once, which works because no keyword is the beginning of another; a new keyword
// has to keep to that.
void LDF::walk_top_level() {
    std::string word;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (at_blank(pos)) continue;
        if (word.size() < word_keep) word += text[pos];
        // The size is tested first, since shifting a 64-bit value by 64 or more is undefined.
        if (word.size() >= 64 || ((keyword_lengths >> word.size()) & 1) == 0) continue;
        // Only the keywords of the word's length can be it; the character just added tells
        // most of them apart before a whole comparison.
        const std::string_view* hit = nullptr;
        // For "LIN_speed" row 9 offers LIN_speed and composite; the last letters, d and e, already
        // rule out the second.
        for (const std::uint8_t k : keywords_by_length[word.size()])
            if (k != no_keyword && top_keywords[k].back() == word.back() && top_keywords[k] == word)
                hit = &top_keywords[k];
        if (hit == nullptr) continue;
        word.clear();
        // The reader moves pos itself. It stops on the last character it used, and the loop's own
        // step goes past that.
        handle_keyword(pos, *hit);
        // A section that did not end on its brace, after an error for instance, adds no entry
        // here.
        if (pos < text.size() && text[pos] == '}') section_ends_.push_back(pos);
    }
    if (!word.empty()) add_note(Msg::garbage_at_end, utf8_prefix(word, 20));
}

void LDF::handle_keyword(std::size_t& pos, std::string_view keyword) {
    check_spaces(pos, keyword);
    if (handle_header_keyword(pos, keyword)) return;
    if (keyword == "Nodes") {
        read_section(pos, &LDF::read_nodes);
    } else if (keyword == "Diagnostic_addresses") {
        read_section(pos, &LDF::read_diag_addresses);
    } else if (keyword == "Event_triggered_frames") {
        read_section(pos, &LDF::read_event_frames);
    } else if (keyword == "Diagnostic_frames") {
        read_section(pos, &LDF::read_diagnostic_frames);
    } else if (keyword == "Diagnostic_signals") {
        // The contents are skipped and do not reach the model, but the braces are still checked.
        read_section(pos, &LDF::skip_braced_section);
    } else if (keyword == "Signals") {
        read_section(pos, &LDF::read_signals);
    } else if (keyword == "dynamic_frames") {
        // Not passed through read_section(), because read_dynamic_frames() deals with a missing
        // closing brace itself.
        if (!expect_open_brace(pos))
            add_error(pos, Msg::open_brace);
        else
            read_dynamic_frames(pos);
    } else if (keyword == "Frames") {
        read_section(pos, &LDF::read_frames);
    } else if (keyword == "Sporadic_frames") {
        read_section(pos, &LDF::read_sporadic_frames);
    } else if (keyword == "Schedule_tables") {
        read_section(pos, &LDF::read_schedules);
    } else if (keyword == "Signal_groups") {
        read_section(pos, &LDF::read_signal_groups);
    } else if (keyword == "Signal_encoding_types") {
        read_section(pos, &LDF::read_encodings);
    } else if (keyword == "Signal_representation") {
        // "Signal_representations" opens the same section.
        if (pos + 1 < text.size() && text[pos + 1] == 's') ++pos;
        read_section(pos, &LDF::read_representations);
    } else if (keyword == "Node_attributes") {
        read_section(pos, &LDF::read_node_attributes);
    } else if (keyword == "composite") {
        read_section(pos, &LDF::read_composite);
    }
}

// Contract for the readers: they start behind the opening brace and must stop on the closing one.
// Without an opening brace the reader is not called and the walk goes on from where pos stands.
void LDF::read_section(std::size_t& pos, void (LDF::*reader)(std::size_t&)) {
    if (!expect_open_brace(pos)) {
        add_error(pos, Msg::open_brace);
        return;
    }
    (this->*reader)(pos);
    // at_end() comes first, as pos may be the size of the text by now.
    if (at_end(pos) || text[pos] != '}') add_error(pos, Msg::close_brace);
}

// The depth starts at 1 for the brace already consumed. In "a { b } c }" it goes to 2, back to 1,
// and reaches 0 at the last brace, where pos stays. If that brace is missing, pos ends at the size
// of the text and read_section() reports it.
void LDF::skip_braced_section(std::size_t& pos) {
    int depth = 1;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '{')
            ++depth;
        else if (text[pos] == '}' && --depth == 0)
            return;
    }
}

void LDF::read_dynamic_frames(std::size_t& pos) {
    const std::int32_t commas = count_to_close(pos);
    if (commas < 0) {
        if (!at_end(pos) && !is_blank(text[pos])) add_error(pos, Msg::close_brace);
        return;
    }
    // The brace was consumed; every read starts behind the position it is given.
    if (pos > 0 && text[pos - 1] == '{') --pos;
    // There is one item more than there are commas: "1, 2, 62" has two commas and three items, the
    // last of which ends at the brace instead of a comma.
    for (std::int32_t i = 0; i <= commas; ++i) {
        const bool last = i == commas;
        const std::string item = last ? read_to_close(pos) : read_item(pos, true);
        // An empty last item is accepted, so an empty list or a trailing comma passes; "1,,2" is
        // reported.
        if (item.empty()) {
            if (!last) add_error(pos, Msg::no_argument);
            continue;
        }
        check_spaces(pos - 1, item);
        const std::int32_t id = parse_number(item);
        // Accepts 0 to 59 and 62. This keeps out 60 and 61, which are 0x3C and 0x3D, the
        // identifiers of MasterReq and SlaveResp. The lower bound also makes the cast to unsigned
        // sound.
        if ((id >= 0 && id <= 59) || id == 62)
            dynamic_frames.push_back(static_cast<std::uint32_t>(id));
        else
            add_error(pos, Msg::dynamic_id_range);
    }
}

// Returns a reference to the member list_, which the next call clears: a caller must finish with
// one list before reading another.
const std::vector<LDF::ListItem>& LDF::read_list_to_semicolon(std::size_t& pos,
                                                              std::int32_t commas) {
    std::vector<ListItem>& items = list_;
    items.clear();
    for (std::int32_t i = 0; i <= commas; ++i) {
        std::string item = i == commas ? read_statement(pos) : read_item(pos, true);
        bool spaces_ok = true;
        // An item with wrong blanks loses its text but is marked, so that read_list() does not
        // also report it as a missing argument.
        if (!item.empty() && !check_spaces(pos - 1, item)) {
            item.clear();
            spaces_ok = false;
        }
        items.push_back({std::move(item), pos, spaces_ok});
    }
    return items;
}

// Null means that the list was refused and the error is already recorded. Otherwise there are at
// least min_items entries, some of which may have an empty text, so callers have to expect that.
const std::vector<LDF::ListItem>* LDF::read_list(std::size_t& pos, std::int32_t min_items) {
    std::int32_t commas = count_to_semicolon(pos);
    if (commas < 0) {
        add_error(pos, Msg::no_line_end);
        return nullptr;
    }
    // A comma at the current position separates the list from what stands before it. For ", A, B;"
    // the count of 2 becomes 1, which gives two items.
    if (!at_end(pos) && text[pos] == ',') --commas;
    if (commas + 1 < min_items) {
        add_error(pos, Msg::parameter_count);
        // Moves to the end of the refused statement so that its remainder is not taken for the
        // next one.
        skip_statement(pos);
        return nullptr;
    }
    const std::vector<ListItem>& items = read_list_to_semicolon(pos, commas);
    for (const ListItem& item : items)
        if (item.text.empty() && item.spaces_ok) add_error(item.pos, Msg::no_argument);
    return &items;
}

// Stops on the semicolon, not behind it, or at the end of the text when none follows.
void LDF::skip_statement(std::size_t& pos) {
    const std::size_t end = text.find(';', pos);
    pos = end == std::string::npos ? text.size() : end;
}

bool LDF::has_slave(std::string_view name) const {
    return find_named(slaves, name) != nullptr;
}

// The test for an empty master name keeps an empty name from matching a master that was not given.
bool LDF::is_node(std::string_view name) const {
    return (!master_name.empty() && master_name == name) || has_slave(name);
}

const Signal* LDF::find_signal(std::string_view name) const {
    return find_named(signals, name);
}
const Frame* LDF::find_frame(std::string_view name) const {
    return find_named(frames, name);
}
const ETFrame* LDF::find_event_frame(std::string_view name) const {
    return find_named(event_frames, name);
}
const SPFrame* LDF::find_sporadic_frame(std::string_view name) const {
    return find_named(sporadic_frames, name);
}
const Schedule* LDF::find_schedule(std::string_view name) const {
    return find_named(schedules, name);
}
const Sig_Encoding* LDF::find_encoding(std::string_view name) const {
    return find_named(encodings, name);
}
// Has its own loop because these items are keyed by the member node, where find_named() compares
// name.
const NodeAtt* LDF::find_node_attributes(std::string_view name) const {
    for (const auto& node : node_attributes)
        if (node->node == name) return node.get();
    return nullptr;
}

} // namespace tarvek::ldf

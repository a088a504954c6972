#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ldf/model_frames.h"
#include "ldf/model_nodes.h"
#include "ldf/model_signals.h"
#include "ldf/name_index.h"
#include "ldf/parser.h"
#include "ldf/schedule.h"
#include "ldf/sig_encoding.h"
#include "ldf/versions.h"

namespace tarvek::ldf {

struct CommandWord;

// A LIN description file: the reader and the model it fills. Reading never stops at an
// error; each problem is a FileError in `errors`.
class LDF : public Parser {
  public:
    // The text a file written by Tarvek starts with, behind "/* ". A header comment that
    // carries it is kept in `comment`.
    static constexpr std::string_view creator_signature = "Tarvek LDF";
    // The comment the header comment of `source` carries, as `comment` keeps it; empty for
    // none.
    static std::string header_comment(std::string_view source);

    // The standard model, without a file.
    LDF();
    // The largest file read; a larger one is refused with a message.
    static constexpr std::size_t max_file_size = std::size_t{1} << 30;

    // Reads the file whole, parses it and runs the checks. A file that cannot be read (also
    // one that is no regular file, or is larger than max_file_size) leaves one FileError that
    // says so and `file_read` false.
    LDF(const std::string& path, bool line_strict);
    // The same reading from a text in memory; `name` stands in for the path.
    static std::unique_ptr<LDF> from_text(std::string text, std::string name = "<memory>",
                                          bool line_strict = false);
    ~LDF() override;

    bool header_valid = false;
    float protocol_version = -1.0f;
    float language_version = -1.0f;
    float speed = -1.0f;
    std::string master_name;
    std::int32_t time_base = -1;
    float jitter = -1.0f;
    std::vector<std::unique_ptr<Slave>> slaves;
    std::vector<std::unique_ptr<NDiaAdr>> diag_addresses;
    std::vector<std::unique_ptr<SPFrame>> sporadic_frames;
    std::vector<std::unique_ptr<ETFrame>> event_frames;
    std::unique_ptr<DiaFD> master_request = std::make_unique<DiaFD>();
    std::unique_ptr<DiaFD> slave_response = std::make_unique<DiaFD>();
    std::vector<std::unique_ptr<Signal>> signals;
    std::vector<std::unique_ptr<SigGroup>> signal_groups;
    std::vector<std::uint32_t> dynamic_frames;
    std::vector<std::unique_ptr<Frame>> frames;
    std::vector<std::unique_ptr<Schedule>> schedules;
    std::vector<std::unique_ptr<Sig_Encoding>> encodings;
    std::vector<std::unique_ptr<Signal_Rep>> representations;
    std::vector<std::unique_ptr<NodeAtt>> node_attributes;
    std::vector<std::unique_ptr<Configurations>> compositions;
    std::string comment;

    // The versions as written between the quotes ("2.1", "2.2A", "ISO17987:2015",
    // "J2602_1_1.0"); empty when not given. The floats above hold the nearest plain version.
    std::string protocol_text;
    std::string language_text;
    // The grammar the file was read in, after its language version.
    Grammar grammar = Grammar::lin20;
    // LIN 2.1 and ISO 17987 header entries; empty when not given.
    std::string channel_name;
    std::string file_revision;
    // "big_endian" or "little_endian" from LIN_sig_byte_order_...; empty when not given.
    std::string byte_order;
    // The J2602 master entries: maximal header length in bits and response tolerance in
    // percent; -1 when not given.
    std::int32_t bit_length = -1;
    float tolerance = -1.0f;

    // False when the file could not be read at all (missing, no regular file, no permission,
    // too large, empty); `errors` then holds the one record that says why.
    bool file_read = false;

    // Look-ups by exact name in file order; the first match wins.
    bool has_slave(std::string_view name) const;
    bool is_node(std::string_view name) const;
    const Signal* find_signal(std::string_view name) const;
    const Frame* find_frame(std::string_view name) const;
    const ETFrame* find_event_frame(std::string_view name) const;
    const SPFrame* find_sporadic_frame(std::string_view name) const;
    const Schedule* find_schedule(std::string_view name) const;
    const Sig_Encoding* find_encoding(std::string_view name) const;
    const NodeAtt* find_node_attributes(std::string_view name) const;
    // The line of the Master statement, 0 when the file has none.
    std::int32_t master_line() const { return master_line_; }
    // Where the reader found the '}' that closes each top-level section, in file order. A
    // name may hold a '{' ("Signals { {x : 8, 0, M ; }"), so counting braces cannot tell.
    const std::vector<std::size_t>& section_ends() const { return section_ends_; }

  private:
    struct FromText {};
    LDF(FromText, std::string text, std::string name, bool line_strict);

    bool read_file();
    // Keeps `data` as the text (NUL bytes reported and made blanks); false when it is empty.
    bool take_text(std::string data);
    void parse();
    void walk_top_level();
    void handle_keyword(std::size_t& pos, std::string_view keyword);
    void detect_grammar();
    bool handle_header_keyword(std::size_t& pos, std::string_view keyword);
    void read_version(std::size_t& pos, bool protocol);
    void read_quoted_text(std::size_t& pos, std::string& into);
    // Whether the file's grammar knows forms of `needed`; where it does not, the form is read
    // all the same, with a hint that names it.
    bool allows(Grammar needed) const;
    void expect_form(std::size_t pos, Grammar needed, std::string_view what);
    void read_event_frame(std::size_t& pos, std::string name);
    bool accept_protocol(NodeAtt& node, const std::string& value);
    void read_section(std::size_t& pos, void (LDF::*reader)(std::size_t&));
    void skip_braced_section(std::size_t& pos);
    void read_dynamic_frames(std::size_t& pos);

    void read_nodes(std::size_t& pos);
    void read_master(std::size_t& pos);
    void read_master_j2602(std::size_t& pos, std::int32_t commas);
    void read_slaves(std::size_t& pos);
    void read_signals(std::size_t& pos);
    void read_signal(std::size_t& pos, std::string name);
    void read_frames(std::size_t& pos);
    void read_frame(std::size_t& pos, std::string name);
    void read_signal_list(std::size_t& pos, SignalLayout& layout);
    void read_diagnostic_frames(std::size_t& pos);
    void read_event_frames(std::size_t& pos);
    void read_sporadic_frames(std::size_t& pos);
    void read_diag_addresses(std::size_t& pos);
    void read_signal_groups(std::size_t& pos);
    void read_representations(std::size_t& pos);
    void read_schedules(std::size_t& pos);
    void read_schedule_entries(std::size_t& pos, Schedule& table);
    std::unique_ptr<Command> read_command_arguments(std::size_t& pos, const CommandWord& word);
    void read_encodings(std::size_t& pos);
    void read_encoding_values(std::size_t& pos, Sig_Encoding& encoding);
    std::int32_t raw_bound(std::size_t pos, const std::string& text);
    void read_node_attributes(std::size_t& pos);
    void read_node_attribute_block(std::size_t& pos, NodeAtt& node);
    void read_configurable_frames(std::size_t& pos, NodeAtt& node);
    void read_composite(std::size_t& pos);
    void read_configuration(std::size_t& pos, Configurations& configuration);

    struct ListItem {
        std::string text; // empty when missing or split by blanks
        std::size_t pos;  // on the terminator behind it
        bool spaces_ok;   // false when check_spaces refused it (already reported)
    };
    // Reads `commas`+1 items of a list ending at ';' (the last with read_statement).
    // The items live in a buffer that the next call reuses.
    const std::vector<ListItem>& read_list_to_semicolon(std::size_t& pos, std::int32_t commas);
    // A list "item, item, ... ;" read on from `pos` (a ',' at `pos` ends what came before the
    // list), each missing item reported ("No argument recognized"; not those split by
    // blanks). Null, with the error, when no ';' ends the statement or it has fewer than
    // `min_items` items (the statement then skipped). The items are read_list_to_semicolon's.
    const std::vector<ListItem>* read_list(std::size_t& pos, std::int32_t min_items = 1);
    // The same, each item that is there handed to `take` as its text; false where read_list
    // gives null. Defined in section_frame.h.
    template <typename Take> bool take_list_items(std::size_t& pos, Take take);
    void read_representation(std::size_t& pos, std::string name);
    void read_signal_group(std::size_t& pos, std::string name);
    // Moves to the ';' that ends the current statement (or the end of the text).
    void skip_statement(std::size_t& pos);
    bool parse_delay_part(std::size_t pos, const std::string& raw, std::int32_t& delay);
    bool accept_delay(std::size_t pos, std::string_view number, std::int32_t& delay);
    // A NAD of a node: 1 to 255, else an error and false.
    bool nad_in_range(std::size_t pos, const std::string& value);

    void run_checks();
    // Makes every text of the model and every message valid UTF-8.
    void keep_utf8();
    void check_header();
    void check_references();
    void check_frames();
    void check_signals();
    void check_encodings();
    void check_schedules();
    bool declared_node(std::string_view name) const;
    void check_node(std::string_view name, std::int32_t line);

    // Names read so far, so that the doubled-name tests stay linear in big files.
    // Signals and frames are many in big files: these are keyed by the names inside the
    // kept objects (which stay where they are) and serve the checks as well.
    NameIndex<Signal> signal_index_{signals};
    NameIndex<Frame> frame_index_{frames};
    NameIndex<Schedule> schedule_index_{schedules};
    NameIndex<SigGroup> group_index_{signal_groups};
    NameIndex<Sig_Encoding> encoding_index_{encodings};
    NameIndex<Signal_Rep, &Signal_Rep::encoding> rep_index_{representations};
    // The slaves read from the file; the checks ask it for every node a signal names.
    NameIndex<Slave> slave_index_{slaves};
    // Looked up by string_view as well, so that the checks make no string to ask.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return name_hash(name); }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;
    NameSet node_att_names_, event_names_, sporadic_names_, address_names_, configuration_names_;
    std::vector<ListItem> list_;
    // Lines of the header assignments, 0 while not read.
    std::int32_t protocol_line_ = 0, language_line_ = 0, speed_line_ = 0, master_line_ = 0;
    std::vector<std::size_t> section_ends_;
};

} // namespace tarvek::ldf

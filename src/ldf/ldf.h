#pragma once

#include <cstddef>
#include <cstdint>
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

namespace tarvek::ldf {

// A LIN description file: the reader and the model it fills. Reading never stops at an
// error; each problem is a FileError in `errors`.
class LDF : public Parser {
  public:
    // The text a file written by Tarvek starts with, behind "/* ". A header comment that
    // carries it is kept in `comment`.
    static constexpr std::string_view creator_signature = "Tarvek LDF";

    // The standard model, without a file.
    LDF();
    // Reads the file whole (up to its first NUL byte), parses it and runs the checks. A
    // file that cannot be read leaves one FileError that says so and `file_read` false.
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

    // False when the file could not be read at all (missing, a directory, no permission,
    // empty); `errors` then holds the one record that says why.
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

  private:
    struct FromText {};
    LDF(FromText, std::string text, std::string name, bool line_strict);

    bool read_file();
    void parse();
    void read_header_comment();
    void walk_top_level();
    void handle_keyword(std::size_t& pos, std::string_view keyword);
    void read_section(std::size_t& pos, void (LDF::*reader)(std::size_t&));
    void skip_braced_section(std::size_t& pos);
    void read_dynamic_frames(std::size_t& pos);

    void read_nodes(std::size_t& pos);
    void read_master(std::size_t& pos);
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
    std::unique_ptr<Command> read_command_arguments(std::size_t& pos, std::int32_t kind,
                                                    std::int32_t commas);
    void read_encodings(std::size_t& pos);
    void read_encoding_values(std::size_t& pos, Sig_Encoding& encoding);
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
    // "No argument recognized" for each missing item (not for those split by blanks).
    void report_missing(const std::vector<ListItem>& items);
    void read_representation(std::size_t& pos, std::string name);
    void read_signal_group(std::size_t& pos, std::string name);
    // Moves to the ';' that ends the current statement (or the end of the text).
    void skip_statement(std::size_t& pos);
    bool parse_delay_part(std::size_t pos, const std::string& raw, std::int32_t& delay);

    void run_checks();
    void check_header();
    void check_references();
    void check_frames();
    void check_signals();
    void check_schedules();
    bool declared_node(std::string_view name) const;
    void check_node(std::string_view name, std::int32_t line);

    // Names read so far, so that the doubled-name tests stay linear in big files.
    // Signals and frames are many in big files: these are keyed by the names inside the
    // kept objects (which stay where they are) and serve the checks as well.
    NameIndex<Signal> signal_index_{signals};
    NameIndex<Frame> frame_index_{frames};
    NameIndex<Schedule> schedule_index_{schedules};
    std::unordered_set<std::string> slave_names_, encoding_names_, rep_encodings_, node_att_names_,
        event_names_, sporadic_names_, group_names_, address_names_, configuration_names_;
    std::vector<ListItem> list_;
    // Lines of the header assignments, 0 while not read.
    std::int32_t protocol_line_ = 0, language_line_ = 0, speed_line_ = 0, master_line_ = 0;
};

} // namespace tarvek::ldf

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvek::ldf {

class LDF;

// One difference between two models: an item of a section added, removed, or one field of
// it changed. Fields an item lacks on one side have no value there.
struct LdfChange {
    enum class Kind { added, removed, changed };
    std::string section; // "header", "Nodes", "Signals", "Frames", ...
    Kind kind = Kind::changed;
    std::string name;                     // the item: a signal's name, "Master", "LIN_speed"
    std::string field;                    // for a change: "width", "signal Speed", "slot 2"
    std::optional<std::string> old_value; // the item's summary when removed
    std::optional<std::string> new_value; // the item's summary when added
};

// What changed from `a` to `b` as the model sees it: section by section in the order in
// which a written file lists them, and within a section in the order of the files.
std::vector<LdfChange> diff_ldf(const LDF& a, const LDF& b);

// "Signals: changed Speed: width 8 -> 16", "Frames: added Door_Frm (id 0x10, ...)"; a field
// one side lacks shows as "(none)".
std::string change_line(const LdfChange& change);
const char* change_kind_name(LdfChange::Kind kind);

} // namespace tarvek::ldf

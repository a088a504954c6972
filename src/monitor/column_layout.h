#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek {

// Which columns of a view are shown, and in which order, by their headings: what the profile
// keeps ("No.,Time,State,ID,Data"), so a stored layout still reads after a column was added.
//
// The layout covers every column the view may have, also those there only at times (the
// decoded columns come with a description file): a column that is not there keeps its place
// and its tick until it comes back.
class ColumnLayout {
  public:
    // `known`: every heading of the view, in the view's own order (the default layout).
    explicit ColumnLayout(std::vector<std::string> known);

    // The stored text: the headings it names that the view knows, in its order, each once.
    // A text that names none of them (empty, garbage, another version's) gives the default.
    void read(std::string_view text);
    // The text to store; "" for the default layout (every column, in the view's order).
    std::string text() const;
    bool is_default() const { return shown_ == known_; }
    const std::vector<std::string>& shown() const { return shown_; }
    const std::vector<std::string>& known() const { return known_; }

    // How the columns a view has now (headings in the model's order) are laid out: the model
    // column at each place from the left, and which are hidden. Hidden columns sit after the
    // column they follow in the model, so one shown again comes back beside its neighbour.
    // When the layout would hide every present column they are all shown.
    struct Placement {
        std::vector<int> order;   // model column at each visual place
        std::vector<bool> hidden; // by model column
    };
    Placement place(const std::vector<std::string>& present) const;

    // What the header shows now (headings left to right, with whether each is hidden) becomes
    // the layout; columns not there now keep their place before the one they preceded. A
    // header with nothing shown changes nothing.
    struct Shown {
        std::string heading;
        bool hidden = false;
    };
    void take(const std::vector<Shown>& visual);

  private:
    std::vector<std::string> known_;
    std::vector<std::string> shown_;
};

} // namespace tarvek

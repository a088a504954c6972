#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvek::ldf {

class LDF;

// The comments of a description file's text, placed again where a writer puts the
// statements. The model keeps no comments; each comment belongs to the statement after it,
// found by the line on which that statement starts, which every object of the model keeps.
class SourceComments {
  public:
    explicit SourceComments(const LDF& source);

    // The comments in front of the first statement of the file, which stay on top, and
    // those in front of `first_keyword`, the first statement written. False when none.
    bool write_head(std::string_view first_keyword, std::string& out);
    // Leaves out the comments that lie wholly in front of `end`: the model holds them.
    void drop_before(std::size_t end);
    // Opens a top-level statement or section: the comments standing in front of its keyword.
    void begin(std::string_view keyword, std::string& out);
    // The comments of the open section in front of the statement that starts on `line`.
    void before_line(std::int32_t line, int indent, std::string& out);
    // The comments of the braced item that starts on `item_line` (the next on `next_line`, 0
    // for none) in front of a statement the model keeps no line of, known by its first word.
    void before_word(std::string_view word, std::int32_t item_line, std::int32_t next_line,
                     int indent, std::string& out);
    // Closes a braced item of the open section: the comments inside it that no statement of
    // it took, given that the next item starts on `next_line` (0 for the last).
    void item_end(std::int32_t next_line, int indent, std::string& out);
    // Closes the open section: the comments it holds that no statement took.
    void section_end(int indent, std::string& out);
    // Every comment not yet written, at the end of the file, so that none is lost.
    void write_rest(std::string& out);

  private:
    struct Comment {
        std::string text;
        std::int32_t anchor_line; // line of the first character behind it; 0 at the end
        int depth;                // braces open around it
        bool head = false;
        bool written = false;
        std::size_t end = 0;     // one past its last character in the text
        std::string anchor_word; // the word that starts behind it, if any
    };
    void write(std::size_t index, int indent, std::string& out);
    // Writes the comments of the open section from the cursor on while `take` says so.
    template <typename Take> void write_while(Take take, int indent, std::string& out);

    // In file order; each section's comments are listed by index, those in front of its
    // keyword apart from those inside it. Within a section the anchors only grow, so one
    // cursor walks its list once, however many statements it has.
    std::vector<Comment> comments_;
    std::unordered_map<std::string, std::vector<std::size_t>> before_keyword_;
    std::unordered_map<std::string, std::vector<std::size_t>> inside_;
    const std::vector<std::size_t>* open_ = nullptr;
    std::size_t cursor_ = 0;
};

// Top-level keywords as the writer names them: "Signal_representations" opens the same
// section as "Signal_representation".
std::string_view section_keyword(std::string_view word);

} // namespace tarvek::ldf

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::cli {

// One JSON value read whole, nested values included, for the commands a session reads. Each
// value keeps its text as written, so a command's "id" goes back in its reply unchanged.
struct JsonValue {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string text;               // a string's content
    std::string written;            // the value as it stood in the line
    std::vector<JsonValue> items;   // an array's values, or an object's member values
    std::vector<std::string> names; // an object's member names, one per item

    bool is_null() const { return type == Type::null; }
    bool is_string() const { return type == Type::string; }
    bool is_number() const { return type == Type::number; }
    // A number without fraction within the range a long holds exactly.
    bool is_integer() const;
    // The member of an object (the last one of that name), or null.
    const JsonValue* find(std::string_view key) const;
};

// Reads one JSON value that fills `text` (blanks around it allowed). Empty with the reason
// and its column in `error` when the text is no JSON.
std::optional<JsonValue> parse_json(std::string_view text, std::string& error);

} // namespace tarvek::cli

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ldf/ldf.h"

namespace tarvek::ldf::test {

// A file's whole text.
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A list of the model as a plain vector, to compare with one written in a test.
template <typename List> std::vector<typename List::value_type> as_vector(const List& list) {
    return {list.begin(), list.end()};
}

// A record as the tests compare it: line, message, severity.
struct Record {
    std::int32_t line;
    std::string message;
    Severity severity = Severity::error;
    bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << r.line << ": " << r.message << (r.severity == Severity::hint ? " (hint)" : "");
}

inline std::vector<Record> records(const LDF& file) {
    std::vector<Record> out;
    for (const auto& e : file.errors)
        out.push_back({e->line, std::string(e->message()), e->severity});
    return out;
}

inline std::vector<Record> errors_only(const LDF& file) {
    std::vector<Record> out;
    for (const auto& e : file.errors)
        if (!e->is_hint()) out.push_back({e->line, std::string(e->message()), e->severity});
    return out;
}

// A file in a private temporary folder, removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& content, const std::string& name = "test.ldf") {
        dir_ = std::filesystem::temp_directory_path() /
               ("tarvek-ldf-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }
    std::string dir() const { return dir_.string(); }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    std::string path_;
};

// Reads a text both from memory and from a file; both must agree in model and errors.
// Returns the one read from memory.
inline std::unique_ptr<LDF> read_both(const std::string& text) {
    auto memory = LDF::from_text(text, "test.ldf");
    TempFile file(text);
    const LDF from_file(file.path(), false);
    EXPECT_EQ(records(*memory), records(from_file)) << "memory and file disagree for:\n" << text;
    EXPECT_EQ(memory->signals.size(), from_file.signals.size());
    EXPECT_EQ(memory->frames.size(), from_file.frames.size());
    EXPECT_EQ(memory->schedules.size(), from_file.schedules.size());
    return memory;
}

// A text behind a common head, and every record it must give.
struct TextCase {
    std::string text;
    std::vector<Record> records;
};

inline void expect_records(const std::string& head, const std::vector<TextCase>& cases) {
    for (const auto& c : cases) {
        const auto file = read_both(head + c.text);
        EXPECT_EQ(records(*file), c.records) << c.text;
    }
}

// A header that makes the checks quiet, for tests of one section.
inline const std::string header = "LIN_description_file;\n"
                                  "LIN_protocol_version = \"2.0\";\n"
                                  "LIN_language_version = \"2.0\";\n"
                                  "LIN_speed = 19.2 kbps;\n"
                                  "Nodes { Master : M, 5 ms, 0.1 ms ; Slaves : A, B ; }\n";

} // namespace tarvek::ldf::test

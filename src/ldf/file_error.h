#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ldf/pool.h"

namespace tarvek::ldf {

enum class Severity : std::uint8_t { error, hint };

// One error or hint found while reading a description file.
class FileError {
  public:
    FileError(std::int32_t line, std::string_view message, Severity severity = Severity::error);
    explicit FileError(std::string_view message, Severity severity = Severity::error);
    // A text that lives as long as the program (the message table) is kept by reference: a
    // file with an error on every line holds these by the million, most without a detail.
    struct Lasting {};
    FileError(Lasting, std::int32_t line, std::string_view message, Severity severity);
    ~FileError();
    FileError(const FileError&) = delete;
    FileError& operator=(const FileError&) = delete;
    TARVEK_LDF_POOLED

    std::string_view message() const { return {text_, size_}; }
    void set_message(std::string_view message);
    // "Z: 12 message", or the message alone when the record has no line.
    std::string describe() const;
    bool is_hint() const { return severity == Severity::hint; }

    // Optional list a caller hands over with the record.
    std::unique_ptr<std::vector<std::uint32_t>> values;
    std::int32_t line = 0;
    Severity severity = Severity::error;

  private:
    void release() noexcept;

    // The fields are ordered so that no padding lies between them.
    const char* text_ = "";
    std::uint32_t size_ = 0;
    bool owned_ = false;
};

const char* severity_name(Severity severity);

} // namespace tarvek::ldf

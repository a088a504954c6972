#include "ldf/file_error.h"

#include <cstring>

namespace tarvek::ldf {

FileError::FileError(std::int32_t line, std::string_view message, Severity severity)
    : line(line), severity(severity) {
    set_message(message);
}

FileError::FileError(std::string_view message, Severity severity)
    : FileError(0, message, severity) {}

FileError::FileError(Lasting, std::int32_t line, std::string_view message, Severity severity)
    : line(line), severity(severity), text_(message.data()),
      size_(static_cast<std::uint32_t>(message.size())) {}

FileError::~FileError() {
    release();
}

// An owned text comes from the reader's pool like the record: most are a few dozen bytes.
void FileError::set_message(std::string_view message) {
    char* copy = nullptr;
    if (!message.empty()) {
        copy = static_cast<char*>(pool_allocate(message.size()));
        std::memcpy(copy, message.data(), message.size());
    }
    release();
    text_ = copy != nullptr ? copy : "";
    size_ = static_cast<std::uint32_t>(message.size());
    owned_ = copy != nullptr;
}

void FileError::release() noexcept {
    if (owned_) pool_free(const_cast<char*>(text_), size_);
    owned_ = false;
}

std::string FileError::describe() const {
    if (line == 0) return std::string(message());
    return "Z: " + std::to_string(line) + " " + std::string(message());
}

const char* severity_name(Severity severity) {
    return severity == Severity::hint ? "hint" : "error";
}

} // namespace tarvek::ldf

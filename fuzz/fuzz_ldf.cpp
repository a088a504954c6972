// Reads arbitrary bytes as a description file from memory: no crash, hang or leak. The
// first byte also picks the line-strict mode, so that both ways of treating line breaks
// are explored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ldf/ldf.h"
#include "ldf/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const bool strict = size > 0 && (data[0] & 0x80) != 0;
    const auto file = tarvek::ldf::LDF::from_text(std::move(text), "fuzz.ldf", strict);
    const auto lines = static_cast<std::int32_t>(file->text.size() + 1);
    // Messages quote the text (a garbage note its first characters): UTF-8 as well.
    for (const auto& e : file->errors)
        if (e->line < 0 || e->line > lines || e->message().empty() ||
            !tarvek::ldf::is_valid_utf8(e->message()))
            std::abort();
    for (const auto& f : file->frames)
        if (f->signal_names.size() != f->signal_offsets.size() ||
            !tarvek::ldf::is_valid_utf8(f->name))
            std::abort();
    for (const auto& s : file->signals)
        if (!tarvek::ldf::is_valid_utf8(s->name) || !tarvek::ldf::is_valid_utf8(s->publisher))
            std::abort();
    // Whatever the bytes, the model keeps UTF-8 text.
    if (!tarvek::ldf::is_valid_utf8(file->text)) std::abort();
    return 0;
}

#include "cli/record_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "lin/lin_rules.h"

namespace tarvek::cli {

namespace {
constexpr char hex_digits[] = "0123456789abcdef";

// Room for any double in fixed notation, and for a time or bit time written from its integer.
constexpr std::size_t fixed_room = 352;
constexpr std::size_t number_room = 24;

bool needs_no_escape(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
    });
}

// Writes text into a buffer of its own and appends it to a string when done: one size check
// per record instead of one per piece, and no filling of room that is not used. The room
// asked for must hold all that is written.
class Writer {
  public:
    Writer(std::string& out, std::size_t room) : out_(out) {
        if (room > sizeof local_) {
            large_.resize(room);
            begin_ = large_.data();
        }
        p_ = begin_;
    }
    ~Writer() { hand_on(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void put(std::string_view text) {
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    void put(char c) { *p_++ = c; }
    void number(std::size_t value) { p_ = std::to_chars(p_, p_ + 20, value).ptr; }
    // Fixed-point with `decimals` places, the same digits as printf's "%.Nf".
    // Rare (huge, negative or odd values), so it makes its own room on top of what the
    // writer was given, which counts number_room for it.
    void fixed(double value, int decimals) {
        char text[fixed_room];
        const char* end =
            std::to_chars(text, text + fixed_room, value, std::chars_format::fixed, decimals).ptr;
        hand_on();
        out_.append(text, static_cast<std::size_t>(end - text));
    }
    // Seconds with six places. A time made as microseconds / 1e6 below 2^32 s lies within
    // half a microsecond of its count, so the count's digits are the rounded text.
    void seconds(double value) {
        if (!std::signbit(value) && value < 4294967296.0) {
            const auto us = static_cast<std::uint64_t>(value * 1e6 + 0.5);
            if (static_cast<double>(us) / 1e6 == value) {
                decimal(us, 6);
                return;
            }
        }
        fixed(value, 6);
    }
    // A float with one place. Ten times a float is exact in a double, so the rounding
    // (half to even, as printf rounds an exact tie) is done on the exact value.
    void bits(bool measured, float value) {
        // NaN: a time the capture it came from did not keep.
        if (!measured || std::isnan(value)) {
            put("null");
            return;
        }
        const double tenths = static_cast<double>(value) * 10;
        if (!std::signbit(tenths) && tenths < 1e15) {
            auto whole = static_cast<std::uint64_t>(tenths);
            const double rest = tenths - static_cast<double>(whole);
            if (rest > 0.5 || (rest == 0.5 && whole % 2 == 1)) ++whole;
            decimal(whole, 1);
            return;
        }
        fixed(static_cast<double>(value), 1);
    }
    // `scaled` / 10^places with its places written out.
    void decimal(std::uint64_t scaled, int places) {
        std::uint64_t unit = 1;
        for (int i = 0; i < places; ++i)
            unit *= 10;
        number(scaled / unit);
        put('.');
        std::uint64_t rest = scaled % unit;
        for (int i = places - 1; i >= 0; --i) {
            p_[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        p_ += places;
    }
    void hex(std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i) *p_++ = ' ';
            *p_++ = hex_digits[bytes[i] >> 4];
            *p_++ = hex_digits[bytes[i] & 0xF];
        }
    }
    // A JSON string: takes at most 2 + 6 * text.size() bytes.
    void quoted(std::string_view text) {
        put('"');
        // Most texts (every state and model name) need no escape: copied whole.
        if (needs_no_escape(text)) {
            put(text);
            put('"');
            return;
        }
        for (char c : text) {
            switch (c) {
            case '"':
                put("\\\"");
                break;
            case '\\':
                put("\\\\");
                break;
            case '\n':
                put("\\n");
                break;
            case '\r':
                put("\\r");
                break;
            case '\t':
                put("\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    put("\\u00");
                    put(hex_digits[(c >> 4) & 0xF]);
                    put(hex_digits[c & 0xF]);
                } else {
                    put(c);
                }
            }
        }
        put('"');
    }

  private:
    // What is written so far to the string, so the next piece starts at the buffer's start.
    void hand_on() {
        out_.append(begin_, static_cast<std::size_t>(p_ - begin_));
        p_ = begin_;
    }

    std::string& out_;
    char local_[1024];
    std::string large_; // for a room beyond the local buffer
    char* begin_ = local_;
    char* p_;
};

std::size_t quoted_room(std::string_view text) {
    return 2 + 6 * text.size();
}
} // namespace

void append_json_string(std::string& out, std::string_view text) {
    // Most texts need no escape: copied without the writer's worst-case room.
    if (needs_no_escape(text)) {
        out.push_back('"');
        out += text;
        out.push_back('"');
        return;
    }
    Writer(out, quoted_room(text)).quoted(text);
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

void append_hex_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
    Writer(out, 3 * bytes.size()).hex(bytes);
}

namespace {
// The room a record's members take: keys, numbers and hex bytes under 256 bytes.
std::size_t record_room(const LinFrameRecord& record) {
    return 256 + number_room + quoted_room(state_text(record.state)) +
           quoted_room(checksum_model_text(record.checksum_model));
}

// A record's members, from the opening brace to the last member. A record cut by the end of
// the input shows the header bytes that came and no checksum.
void put_record(Writer& w, const LinFrameRecord& record, double seconds,
                std::size_t header_bytes = 3, bool cut = false) {
    const bool wakeup = record.is_wakeup();
    const std::size_t length = record.data_length <= 8 ? record.data_length : 0;
    // Records that never reached the data field carry no checksum byte.
    const bool has_checksum = !cut && record.state != FrameState::sync_break &&
                              record.state != FrameState::no_answer && record.data_length <= 8 &&
                              !wakeup;
    w.put("{\"seq\":");
    w.number(record.sequence);
    w.put(",\"time\":");
    w.seconds(seconds);
    w.put(",\"port\":");
    w.number(record.port);
    w.put(",\"state\":");
    w.number(code(record.state));
    w.put(",\"state_text\":");
    w.quoted(state_text(record.state));
    w.put(",\"model\":");
    w.number(code(record.checksum_model));
    w.put(",\"model_text\":");
    w.quoted(checksum_model_text(record.checksum_model));
    w.put(",\"header\":\"");
    if (!wakeup) w.hex(std::span(record.header, std::min<std::size_t>(header_bytes, 3)));
    w.put("\",\"data\":\"");
    w.hex(std::span(record.data, length));
    w.put("\",\"checksum\":");
    if (has_checksum) {
        w.put('"');
        w.hex(std::span(record.data + length, 1));
        w.put('"');
    } else {
        w.put("null");
    }
    w.put(",\"length\":");
    w.number(length);
    if (wakeup) w.put(",\"event\":\"wakeup\"");
    if (cut) w.put(",\"cut\":true");
}

std::size_t header_bytes_of(const TraceEntry& entry) {
    return entry.cut ? entry.header_count : 3;
}
} // namespace

void append_record_json(std::string& out, const LinFrameRecord& record, double seconds) {
    Writer w(out, record_room(record));
    put_record(w, record, seconds);
    w.put('}');
}

std::string record_json(const LinFrameRecord& record, double seconds) {
    std::string out;
    append_record_json(out, record, seconds);
    return out;
}

std::string record_json(const TraceEntry& entry, double seconds) {
    std::string out;
    Writer w(out, record_room(entry.record));
    put_record(w, entry.record, seconds, header_bytes_of(entry), entry.cut);
    w.put('}');
    return out;
}

void append_entry_json(std::string& out, const TraceEntry& entry, double seconds) {
    if (entry.kind != TraceEntry::Kind::record) {
        Writer w(out, 64 + number_room);
        w.put(entry.kind == TraceEntry::Kind::bus_sleep ? "{\"event\":\"sleep\",\"time\":"
                                                        : "{\"event\":\"go-to-sleep\",\"time\":");
        w.seconds(seconds);
        w.put(",\"port\":");
        w.number(entry.record.port);
        w.put('}');
        return;
    }
    const FrameTiming& t = entry.timing;
    // The record, then keys under 128 bytes and three numbers.
    Writer w(out, record_room(entry.record) + 128 + 3 * number_room);
    put_record(w, entry.record, seconds, header_bytes_of(entry), entry.cut);
    w.put(",\"frame_bits\":");
    w.bits(t.measured, t.frame_bits);
    w.put(",\"response_bits\":");
    w.bits(t.measured, t.response_bits);
    w.put(",\"interbyte_bits\":");
    w.bits(t.measured, t.interbyte_bits);
    if (t.too_long()) w.put(",\"too_long\":true");
    if (entry.wakes_bus) w.put(",\"wakes_bus\":true");
    w.put('}');
}

std::string entry_json(const TraceEntry& entry, double seconds) {
    std::string out;
    append_entry_json(out, entry, seconds);
    return out;
}

} // namespace tarvek::cli

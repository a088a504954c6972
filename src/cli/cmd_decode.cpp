#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/ldf_fields.h"
#include "cli/record_json.h"
#include "lin/frame_assembler.h"
#include "lin/port_settings.h"

namespace tarvek::cli {

namespace {
struct InputError {
    std::string message;
};

// An input line is a time, a byte and a mark: anything longer is no such line (a binary
// file, /dev/zero) and is refused before it fills the memory.
constexpr std::size_t max_line_bytes = 4096;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next word of `text` from `at` (blanks as the C locale has them), empty at the end.
std::string_view next_word(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_space(text[at]))
        ++at;
    const std::size_t begin = at;
    while (at < text.size() && !is_space(text[at]))
        ++at;
    return text.substr(begin, at - begin);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A time in microseconds. Plain digits are read here; anything else (a sign, a number too
// long for the quick path) goes through strtoll as it always has.
std::int64_t parse_time(std::string_view word) {
    if (word.size() <= 18) {
        std::int64_t t = 0;
        bool digits = true;
        for (char c : word) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            t = t * 10 + (c - '0');
        }
        if (digits) return t;
    }
    const std::string text(word);
    char* end = nullptr;
    const long long t = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || t < 0) throw InputError{"bad time: " + text};
    return t;
}

// A byte in hex: one or two digits here, other spellings ("0x1f", "+1f") through strtoul.
std::uint8_t parse_byte(std::string_view word) {
    if (word.size() == 2) {
        const int high = hex_value(word[0]), low = hex_value(word[1]);
        if (high >= 0 && low >= 0) return static_cast<std::uint8_t>(high * 16 + low);
    } else if (word.size() == 1 && hex_value(word[0]) >= 0) {
        return static_cast<std::uint8_t>(hex_value(word[0]));
    }
    const std::string text(word);
    char* end = nullptr;
    const unsigned long b = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0' || b > 0xFF) throw InputError{"bad byte: " + text};
    return static_cast<std::uint8_t>(b);
}

// The decimal digits at the start of the eight bytes at `p`, eight at a time: how many
// there were, with `value` carried on by them. Reads the bytes as a little-endian word.
std::size_t read_digits(const char* p, std::uint64_t& value) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    const std::uint64_t x = chunk ^ 0x3030303030303030; // digits become 0..9
    // A byte is no digit when it is 10 or more.
    const std::uint64_t other =
        (((x & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | x) & 0x8080808080808080;
    const auto n = static_cast<std::size_t>(std::countr_zero(other) / 8);
    if (n == 0) return 0;
    // The digits to the top bytes, zeros ahead of them, then pairs, fours and eight.
    std::uint64_t v = x << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
    static constexpr std::uint64_t scale[] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
    value = value * scale[n] + v;
    return n;
}

// The usual line, "DIGITS HEX" and perhaps " break", read in one pass; false for any other
// shape, which parse_line then reads word by word.
bool parse_plain_line(std::string_view line, std::int64_t& time, RxByte& rx) {
    const char* p = line.data();
    const char* const end = p + line.size();
    std::uint64_t t = 0; // wraps harmlessly past 18 digits, which are refused below
    while (std::endian::native == std::endian::little && end - p >= 8) {
        const std::size_t n = read_digits(p, t);
        p += n;
        if (n < 8) break;
    }
    if (end - p < 8)
        while (p < end && static_cast<unsigned>(*p - '0') < 10)
            t = t * 10 + static_cast<unsigned>(*p++ - '0');
    const std::size_t digits = static_cast<std::size_t>(p - line.data());
    if (digits == 0 || digits > 18 || p == end || *p != ' ') return false;
    const int high = end - p >= 2 ? hex_value(p[1]) : -1;
    if (high < 0) return false;
    int byte = high;
    p += 2;
    if (p < end && hex_value(*p) >= 0) byte = high * 16 + hex_value(*p++);
    // A frame's break is the one mark every frame has.
    std::uint8_t error = line_error::none;
    if (p != end) {
        if (std::string_view(p, static_cast<std::size_t>(end - p)) != " break") return false;
        error = line_error::brk;
    }
    time = static_cast<std::int64_t>(t);
    rx.byte = static_cast<std::uint8_t>(byte);
    rx.error = error;
    return true;
}

// One input line: TIME_US HEX [break|framing|overrun]. False for blank and comment lines.
bool parse_line(std::string_view line, std::int64_t& time, RxByte& rx) {
    if (parse_plain_line(line, time, rx)) return true;
    const std::string_view text = line.substr(0, line.find('#'));
    std::size_t at = 0;
    const std::string_view time_text = next_word(text, at);
    if (time_text.empty()) return false;
    const std::string_view hex_text = next_word(text, at);
    if (hex_text.empty()) throw InputError{"missing byte"};
    time = parse_time(time_text);
    rx.byte = parse_byte(hex_text);
    rx.error = line_error::none;
    for (std::string_view mark = next_word(text, at); !mark.empty(); mark = next_word(text, at)) {
        if (mark == "break")
            rx.error |= line_error::brk;
        else if (mark == "framing")
            rx.error |= line_error::framing;
        else if (mark == "overrun")
            rx.error |= line_error::overrun;
        else
            throw InputError{"unknown mark: " + std::string(mark)};
    }
    return true;
}

// Reads the input a block at a time and hands out its lines (without their ends). Only what
// the stream already holds is taken, so lines piped in one by one come out as they arrive;
// `waiting()` says when no whole line is left without blocking.
class LineReader {
  public:
    explicit LineReader(std::istream& in) : in_(in), buffer_(block_bytes) {}

    // True when the next line would have to wait for more input.
    bool waiting() { return !find_newline() && in_.rdbuf()->in_avail() <= 0; }

    // The next line; false at the end of the input. Throws InputError for a line longer
    // than max_line_bytes.
    bool next(std::string_view& line) {
        std::size_t scanned = begin_;
        for (;;) {
            const char* data = buffer_.data();
            if (const char* nl = find_newline(scanned)) {
                newline_ = nullptr;
                const auto at = static_cast<std::size_t>(nl - data);
                if (at - begin_ > max_line_bytes) throw too_long();
                line = std::string_view(data + begin_, at - begin_);
                begin_ = at + 1;
                return true;
            }
            if (end_ - begin_ > max_line_bytes) throw too_long();
            scanned = end_;
            if (!fill()) {
                // The last line may lack its end.
                if (begin_ == end_) return false;
                line = std::string_view(data + begin_, end_ - begin_);
                begin_ = end_;
                return true;
            }
            scanned -= shifted_;
        }
    }

  private:
    static constexpr std::size_t block_bytes = 1 << 16;

    // The end of the next whole line at or after `from`, kept for next(); null if none yet.
    const char* find_newline(std::size_t from = 0) {
        if (!newline_) {
            from = std::max(from, begin_);
            newline_ =
                static_cast<const char*>(std::memchr(buffer_.data() + from, '\n', end_ - from));
        }
        return newline_;
    }

    static InputError too_long() {
        return InputError{"longer than " + std::to_string(max_line_bytes) + " bytes"};
    }

    // Moves the unread part to the front and reads what the stream holds (waiting for at
    // least one byte); false at the end of the input.
    bool fill() {
        shifted_ = begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        std::streambuf& source = *in_.rdbuf();
        std::streamsize ready = source.in_avail();
        if (ready <= 0) {
            if (source.sgetc() == std::char_traits<char>::eof()) {
                in_.setstate(std::ios::eofbit);
                return false;
            }
            ready = std::max<std::streamsize>(source.in_avail(), 1);
        }
        const std::size_t room = buffer_.size() - end_;
        const std::streamsize got = source.sgetn(
            buffer_.data() + end_, std::min(ready, static_cast<std::streamsize>(room)));
        end_ += static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
        return got > 0;
    }

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0, shifted_ = 0;
    const char* newline_ = nullptr;
};

constexpr Option decode_options[] = {
    timeout_option("inter-byte time-out (default 200 ms, the main window's)"),
    // Port 0 is allowed here: the number is only written into the records.
    number_option("--port", "N", 0, 255, "port number written into the records (default 1)"),
    baud_option("bus rate in bit/s that the bit times are counted in (default 19200)"),
    text_option("--ldf", "FILE.ldf", "decode each frame by the description file (keys below)"),
};

constexpr std::string_view decode_usage =
    R"(usage: tarvek-cli decode [--timeout MS] [--port N] [--baud N] [--ldf FILE.ldf] [FILE]

Reads received bytes, one per line, and prints the trace records that the receive path
makes of them, one JSON object a line. Without FILE (or with -) it reads standard input.

input lines:  TIME_US HEX [break|framing|overrun]     '#' starts a comment
  TIME_US   the time the byte arrived, in microseconds; it drives the time-outs
  HEX       the byte, in hex
  break     the byte came with a break (a 00 with break starts a frame)

output keys: seq, time (seconds since the first byte), port, state, state_text, model,
model_text, header ("00 55 50"), data, checksum (null when the record has none), length;
the frame's timing from the byte times in bit times: frame_bits (break to checksum, with
the nominal 14 bits of break and delimiter), response_bits (response space),
interbyte_bits (longest inter-byte space), each null without a response; "too_long": true
beyond 1.4 x the nominal frame time; "wakes_bus": true on the first record after a bus
sleep. A lone 80 is a wake-up record ("event":"wakeup"); 4 s without a byte is a line
{"event":"sleep","time":T,"port":P}.)";

constexpr std::string_view decode_end =
    R"(with --ldf each record also has:
  id        the identifier, 0..63 (null when the record ended in the header)
  frame     the frame's name, null when the file has none for the identifier
  signals   name -> the value as text, with its unit: {"RainIntensity":"12 %"}
  values    name -> {"raw": number or [bytes], "value": physical number or null,
            "unit": text, "logical": text or null,
            "kind": "logical"|"physical"|"raw"|"bytes"|"ascii"|"bcd"}
            a raw value that no range or logical value of its encoding covers shows
            marked, as 77 (raw), kind "raw"
  missing   the signals beyond the bytes received (short frames only)
  carried   event-triggered frames: the frame that answered (first data byte), or null
  diagnostic  0x3C/0x3D: {"nad","pci","pci_type" SF|FF|CF|other,"length","sequence",
            "sid","data","sleep","text"}, text naming the service, and no signals
The reader's errors go to stderr as ldf check prints them; the file is used all the same.

examples:
  printf '0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac\n' | tarvek-cli decode
  tarvek-cli decode --ldf examples/demo.ldf bytes.txt)";

int run_decode(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(decode_options, std::move(raw));
    PortSettings settings;
    if (auto v = args.number("--timeout")) settings.timeout_ms = static_cast<std::uint32_t>(*v);
    if (auto v = args.port()) settings.port_number = *v;
    if (auto v = args.baud()) settings.baud_rate = *v;
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::vector<std::string>& rest = args.positional();
    if (rest.size() > 1) throw UsageError{"at most one FILE"};
    std::unique_ptr<LdfFields> ldf;
    if (ldf_path && !(ldf = LdfFields::open(*ldf_path, io.err))) return exit_cannot_run;

    std::ifstream file;
    std::istream* in = &io.in;
    if (!rest.empty() && rest[0] != "-") {
        std::string reason;
        if (!open_input(rest[0], file, reason)) {
            io.err << "tarvek-cli: cannot read " << rest[0] << ": " << reason << '\n';
            return exit_cannot_run;
        }
        in = &file;
    }

    bool have_first = false;
    std::int64_t first = 0;
    // Times are microseconds, so the assembler runs on a 1 MHz counter.
    FrameAssembler::Config config;
    config.port = settings.port_number;
    config.timeout_ticks = static_cast<std::int64_t>(settings.timeout_ms) * 1000;
    config.ticks_per_second = 1'000'000;
    config.baud_rate = settings.baud_rate;
    // Records are written into one buffer and out in large blocks.
    constexpr std::size_t write_bytes = 1 << 16;
    std::string out;
    out.reserve(write_bytes + 4096);
    const auto write_out = [&] {
        io.out.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
    };
    FrameAssembler assembler(config, [&](const TraceEntry& entry) {
        append_entry_json(out, entry, (entry.record.time_stamp - first) / 1e6);
        if (ldf) ldf->add_to(out, entry.record);
        out += '\n';
    });
    // With a description file each frame is read with the length the file gives it.
    if (ldf) assembler.set_frame_lengths(frame_lengths(ldf->tables()));
    LineReader reader(*in);
    std::string_view line;
    std::int64_t time = 0;
    std::size_t number = 0;
    try {
        while (true) {
            // Lines piped in one by one are printed as they come.
            if (out.size() >= write_bytes) write_out();
            if (reader.waiting()) {
                write_out();
                io.out.flush();
            }
            if (!io.out) break;
            ++number;
            if (!reader.next(line)) break;
            RxByte rx;
            std::int64_t t = 0;
            if (!parse_line(line, t, rx)) continue;
            if (!have_first) {
                first = t;
                have_first = true;
            }
            // The time-outs fire between bytes as they would on a quiet line.
            if (t > time) assembler.input(0, true, line_error::idle, t);
            time = t;
            assembler.input(rx.byte, false, rx.error, t);
        }
    } catch (const InputError& e) {
        assembler.input(0, true, line_error::closed, time);
        write_out();
        io.err << "tarvek-cli: line " << number << ": " << e.message << '\n';
        return exit_input_errors;
    }
    assembler.input(0, true, line_error::closed, time);
    write_out();
    return exit_ok;
}

} // namespace

const Command& decode_command() {
    static const Command command{"decode",
                                 "received bytes to trace records",
                                 help_text(decode_usage, {decode_options}, decode_end),
                                 run_decode,
                                 {{"", decode_options}}};
    return command;
}

} // namespace tarvek::cli

#include "capture/json_lines_reader.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "capture/capture_text.h"
#include "capture/json_string.h"
#include "lin/frame_timing.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {

constexpr std::size_t line_limit = 1u << 20; // decoded signals make long lines
constexpr int depth_limit = 64;

// A value of one member as far as a record needs it.
struct Value {
    enum class Kind { string, number, null, other } kind = Kind::other;
    std::string text; // a string's content, or a number's text
};

// Reads one JSON object of a line; the members it keeps go to `member`. An error comes back
// as the column it lies in.
class LineParser {
  public:
    explicit LineParser(std::string_view line) : s_(line) {}

    template <typename Member> std::optional<std::string> object(Member member) {
        space();
        if (!eat('{')) return error("a line must be one JSON object");
        space();
        if (eat('}')) return end();
        for (;;) {
            space();
            std::string key;
            if (!string(key)) return error("expected a member name");
            space();
            if (!eat(':')) return error("expected ':'");
            space();
            Value v;
            if (!value(v, 0)) return error(problem_ ? problem_ : "bad value");
            member(key, v);
            space();
            if (eat(',')) continue;
            if (eat('}')) return end();
            return error("expected ',' or '}'");
        }
    }

  private:
    std::optional<std::string> end() {
        space();
        if (i_ != s_.size()) return error("text after the object");
        return std::nullopt;
    }
    std::optional<std::string> error(const char* what) {
        return std::string(what) + " (column " + std::to_string(i_ + 1) + ")";
    }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool string(std::string& out) { return read_json_string(s_, i_, out) == nullptr; }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool value(Value& v, int depth) {
        if (depth > depth_limit) {
            problem_ = "nested too deep";
            return false;
        }
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') {
            v.kind = Value::Kind::string;
            return string(v.text);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i_;
            space();
            if (eat(close)) return true;
            for (;;) {
                space();
                Value inner;
                if (c == '{') {
                    std::string key;
                    if (!string(key)) return false;
                    space();
                    if (!eat(':')) return false;
                    space();
                }
                if (!value(inner, depth + 1)) return false;
                space();
                if (eat(',')) continue;
                return eat(close);
            }
        }
        if (word("null")) {
            v.kind = Value::Kind::null;
            return true;
        }
        for (const char* flag : {"true", "false"})
            if (word(flag)) {
                v.text = flag;
                return true;
            }
        const std::size_t start = i_;
        while (i_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
            ++i_;
        if (i_ == start) return false;
        v.kind = Value::Kind::number;
        v.text = std::string(s_.substr(start, i_ - start));
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    const char* problem_ = nullptr;
};

std::optional<long> small_integer(const Value& v, long max) {
    if (v.kind != Value::Kind::number || v.text.empty() || v.text.size() > 6) return std::nullopt;
    long n = 0;
    for (char c : v.text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n <= max ? std::optional<long>(n) : std::nullopt;
}

} // namespace

JsonLinesReader::JsonLinesReader(std::unique_ptr<CaptureInput> input)
    : CaptureReader(std::move(input)) {}

bool JsonLinesReader::read(CaptureRecord& out) {
    std::string_view line;
    if (!next_text_line(line, line_limit)) return false;
    const auto at = [&](const std::string& what) { return fail_line(what); };
    out = CaptureRecord{};
    LinFrameRecord& r = out.record;
    r.port = 1;
    std::optional<std::int64_t> time;
    std::optional<FrameState> state;
    std::optional<FrameState> state_by_text;
    std::optional<ChecksumModel> model;
    ChecksumModel model_by_text = ChecksumModel::unknown;
    bool header = false;
    bool data = false;
    std::optional<std::string> bad;
    std::uint8_t checksum = 0;
    std::size_t length = 0;
    std::string event;
    bool cut = false;
    // The frame timing monitor prints: bit times, null when not measured.
    std::optional<float> frame_bits;
    float response_bits = 0;
    float interbyte_bits = 0;
    const auto bits = [&](const std::string& key, const Value& v) -> std::optional<float> {
        if (v.kind == Value::Kind::null) return std::nullopt;
        char* end = nullptr;
        const double n = v.kind == Value::Kind::number ? std::strtod(v.text.c_str(), &end) : -1;
        if (!end || *end || !(n >= 0 && n < 1e6)) {
            bad = "bad \"" + key + "\"";
            return std::nullopt;
        }
        return static_cast<float>(n);
    };
    const auto member = [&](const std::string& key, const Value& v) {
        if (bad) return;
        const bool str = v.kind == Value::Kind::string;
        if (key == "event" && str) event = v.text;
        if (key == "time") {
            if (v.kind == Value::Kind::number) time = microseconds_from_text(v.text);
            if (!time) bad = "bad \"time\"";
        } else if (key == "port") {
            const auto p = small_integer(v, 255);
            if (p)
                r.port = static_cast<std::uint8_t>(*p);
            else
                bad = "bad \"port\"";
        } else if (key == "seq") {
            const auto n = small_integer(v, 255);
            if (!n) {
                bad = "bad \"seq\" (0 to 255)";
            } else {
                r.sequence = static_cast<std::uint8_t>(*n);
                sequence_kept_ = true;
            }
        } else if (key == "state") {
            const auto n = small_integer(v, 255);
            state = n ? frame_state_from_code(*n) : std::nullopt;
            if (!state)
                bad = "bad \"state\" (a state code, 0 to " +
                      std::to_string(code(FrameState::sw_break)) + ")";
        } else if (key == "state_text" && str) {
            state_by_text = state_from_text(v.text);
            if (!state_by_text) bad = "unknown \"state_text\" '" + v.text + "'";
        } else if (key == "model") {
            const auto n = small_integer(v, 255);
            model = n ? checksum_model_from_code(*n) : std::nullopt;
            if (!model) bad = "bad \"model\" (0, 1 or 2)";
        } else if (key == "cut") {
            cut = v.kind == Value::Kind::other && v.text == "true";
        } else if (key == "model_text" && str) {
            model_by_text = model_from_text(v.text);
        } else if (key == "header") {
            std::size_t n = 0;
            if (!str || !parse_hex_bytes(v.text, r.header, LinFrameRecord::header_capacity, n))
                bad = "bad \"header\"";
            header = true;
        } else if (key == "data") {
            if (!str || !parse_hex_bytes(v.text, r.data, 8, length))
                bad = "bad \"data\" (at most 8 hex bytes)";
            data = true;
        } else if (key == "frame_bits") {
            frame_bits = bits(key, v);
        } else if (key == "response_bits") {
            response_bits = bits(key, v).value_or(0);
        } else if (key == "interbyte_bits") {
            interbyte_bits = bits(key, v).value_or(0);
        } else if (key == "checksum") {
            std::size_t n = 0;
            std::uint8_t c[1] = {0};
            if (v.kind == Value::Kind::null) return;
            if (!str || !parse_hex_bytes(v.text, c, 1, n)) bad = "bad \"checksum\"";
            checksum = c[0];
        }
    };
    if (const auto error = LineParser(line).object(member)) return at(*error);
    if (bad) return at(*bad);
    if (!time) return at("no \"time\"");
    out.time_us = *time;
    // The events: a bus sleep and a go-to-sleep event hold no bytes, a wake-up its one byte.
    if (event == "sleep" || event == "go-to-sleep" || event == "wakeup") {
        const std::uint8_t port = r.port;
        r = event == "wakeup" ? wakeup_record(port) : bus_sleep_record(port);
        out.event = event == "sleep"    ? CaptureEvent::bus_sleep
                    : event == "wakeup" ? CaptureEvent::wakeup
                                        : CaptureEvent::go_to_sleep;
        return true;
    }
    if (!header || !data) return at("no \"header\" or \"data\": not a trace record");
    r.state = state ? *state : state_by_text.value_or(FrameState::ok);
    r.checksum_model = model ? *model : model_by_text;
    r.data_length = static_cast<std::uint8_t>(length);
    r.data[length] = checksum;
    out.event = event_of(r);
    out.cut = cut && out.event == CaptureEvent::none; // only a frame can be cut
    if (frame_bits) {
        out.timing.measured = true;
        out.timing.frame_bits = *frame_bits;
        out.timing.response_bits = response_bits;
        out.timing.interbyte_bits = interbyte_bits;
        out.timing.limit_bits = static_cast<float>(frame_limit_bits(static_cast<unsigned>(length)));
    }
    return true;
}

} // namespace tarvek

#include "capture/asc_reader.h"

#include <charconv>

#include "capture/asc_format.h"
#include "capture/asc_writer.h"
#include "capture/capture_text.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
constexpr std::size_t line_limit = 64 * 1024;

void split(std::string_view text, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool is_lin_channel(std::string_view token, std::uint8_t& port) {
    if (token.size() < 2 || token[0] != 'L') return false;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(token.data() + 1, token.data() + token.size(), n);
    if (ec != std::errc{} || end != token.data() + token.size() || n == 0 || n > 255) return false;
    port = static_cast<std::uint8_t>(n);
    return true;
}
} // namespace

AscReader::AscReader(std::unique_ptr<CaptureInput> input) : CaptureReader(std::move(input)) {}

bool AscReader::byte_token(std::size_t at, std::uint8_t& out, unsigned max) const {
    if (at >= tokens_.size()) return false;
    std::string_view t = tokens_[at];
    int base = hex_ ? 16 : 10;
    if (starts_with(t, "0x")) {
        t.remove_prefix(2);
        base = 16;
    }
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size() || v > max) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

bool AscReader::frame_fields(std::size_t first, LinFrameRecord& r) {
    std::uint8_t id = 0;
    std::size_t at = first;
    if (!byte_token(at++, id, 0x3F)) return fail_line("bad LIN identifier");
    // The direction (Rx, Tx, TXREQ) is not part of a trace record.
    if (at < tokens_.size() && (tokens_[at] == "Rx" || tokens_[at] == "Tx" || tokens_[at] == "TX" ||
                                tokens_[at] == "RX" || tokens_[at] == "TXREQ"))
        ++at;
    std::uint8_t dlc = 0;
    if (!byte_token(at++, dlc, 8)) return fail_line("bad data length (0 to 8)");
    for (std::size_t i = 0; i < dlc; ++i)
        if (!byte_token(at++, r.data[i])) return fail_line("bad data byte " + std::to_string(i));
    r.header[1] = sync_byte;
    r.header[2] = protected_id(id);
    r.data_length = dlc;
    // A frame line ends its bytes with the checksum; a line without one was cut, or is no
    // frame, and a checksum made up for it would read as a checksum error.
    if (at + 1 >= tokens_.size() || tokens_[at] != "checksum" || tokens_[at + 1] != "=")
        return fail_line("a frame line without its checksum");
    if (!byte_token(at + 2, r.data[dlc])) return fail_line("bad checksum");
    r.checksum_model = detect_checksum_model(r.header[2], std::span(r.data, dlc), r.data[dlc]);
    return true;
}

// "RcvError: STATE id = ID, dlc = N, data = D0 .. Dn, checksum = CS" as Tarvek writes it;
// another writer's description gives a "Timeout" with whatever identifier it names.
bool AscReader::rcv_error(std::string_view line, LinFrameRecord& r, bool& skip) {
    r.state = FrameState::timeout;
    r.header[1] = sync_byte;
    r.data_length = 0;
    const auto colon = line.find("RcvError:");
    std::string_view rest = trim(line.substr(colon + 9));
    const auto id_at = rest.find("id = ");
    if (id_at == std::string_view::npos) {
        skip_line("RcvError", "another writer's receive error, without an identifier");
        skip = true;
        return true;
    }
    if (const auto state = state_from_text(rest.substr(0, id_at));
        state && *state != FrameState::ok)
        r.state = *state;
    const auto field = [&](std::string_view name) -> std::string_view {
        const auto at = rest.find(name);
        if (at == std::string_view::npos) return {};
        std::string_view v = rest.substr(at + name.size());
        return trim(v.substr(0, v.find(',')));
    };
    const auto number = [&](std::string_view text, unsigned max, std::uint8_t& out) {
        unsigned v = 0;
        const auto [end, ec] =
            std::from_chars(text.data(), text.data() + text.size(), v, hex_ ? 16 : 10);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v > max)
            return false;
        out = static_cast<std::uint8_t>(v);
        return true;
    };
    std::uint8_t id = 0;
    if (!number(field("id = "), 0x3F, id)) return fail_line("bad identifier in RcvError");
    r.header[2] = protected_id(id);
    std::uint8_t dlc = 0;
    const std::string_view dlc_text = field("dlc = ");
    if (!dlc_text.empty()) {
        unsigned n = 0;
        const auto [end, ec] =
            std::from_chars(dlc_text.data(), dlc_text.data() + dlc_text.size(), n);
        if (ec != std::errc{} || end != dlc_text.data() + dlc_text.size() || n > 8)
            return fail_line("bad data length in RcvError");
        dlc = static_cast<std::uint8_t>(n);
    }
    std::size_t count = 0;
    if (!parse_hex_bytes(field("data ="), r.data, 8, count) || count != dlc)
        return fail_line("bad data in RcvError");
    r.data_length = dlc;
    const std::string_view checksum = field("checksum = ");
    if (!checksum.empty() && !number(checksum, 255, r.data[dlc]))
        return fail_line("bad checksum in RcvError");
    return true;
}

bool AscReader::lin_line(std::size_t first, CaptureRecord& out, bool& skip) {
    LinFrameRecord& r = out.record;
    skip = false;
    if (first >= tokens_.size()) return fail_line("a LIN line without an event");
    // The format puts the identifier before the event word ("2a TransmErr", "10 CSErr");
    // older lines and other writers put it after.
    std::string_view kind = tokens_[first];
    std::size_t id_at = first + 1;
    if (first + 1 < tokens_.size() &&
        (tokens_[first + 1] == "TransmErr" || tokens_[first + 1] == "CSErr")) {
        kind = tokens_[first + 1];
        id_at = first;
        tokens_.erase(tokens_.begin() + static_cast<long>(first) + 1);
    }
    if (starts_with(kind, "Wakeup")) {
        r = wakeup_record(r.port);
        out.event = CaptureEvent::wakeup;
        return true;
    }
    if (kind == "SleepModeEvent") return sleep_mode_event(out, skip);
    if (kind == "SyncError") {
        // The time intervals of the sync field that follow belong to no trace record.
        r.state = FrameState::sync_break;
        r.data_length = 0;
        return true;
    }
    if (kind == "TransmErr") {
        std::uint8_t id = 0;
        std::size_t at = id_at;
        if (at < tokens_.size() && starts_with(tokens_[at], "ID=")) {
            tokens_[at].remove_prefix(3);
        } else if (at + 2 < tokens_.size() && tokens_[at] == "id" && tokens_[at + 1] == "=") {
            at += 2;
        }
        if (!byte_token(at, id, 0x3F)) return fail_line("bad identifier of TransmErr");
        r.header[1] = sync_byte;
        r.header[2] = protected_id(id);
        r.data_length = 0;
        r.state = FrameState::no_answer;
        return true;
    }
    if (kind == "RcvError:") return rcv_error(text_, r, skip);
    if (kind == "CSErr") {
        if (!frame_fields(id_at, r)) return false;
        r.state = FrameState::checksum;
        r.checksum_model = ChecksumModel::unknown;
        return true;
    }
    const bool number = kind.find_first_not_of(hex_ ? "0123456789abcdefABCDEFx" : "0123456789") ==
                        std::string_view::npos;
    if (!number) {
        // Another LIN event (baud rate, schedule change, spike, ...): nothing to show.
        skip_line(kind, "no trace record stands for them");
        skip = true;
        return true;
    }
    if (!frame_fields(first, r)) return false;
    r.state = r.checksum_model == ChecksumModel::unknown && r.data_length > 0 ? FrameState::checksum
                                                                              : FrameState::ok;
    return true;
}

// "entering sleep mode" is the bus gone to sleep, and so is a measurement that starts with
// it asleep; leaving sleep mode (or starting awake) is no record: the traffic that follows
// is what woke the bus.
bool AscReader::sleep_mode_event(CaptureRecord& out, bool& skip) {
    const std::string_view reason = text_.substr(text_.find("SleepModeEvent") + 14);
    const auto has = [&](std::string_view words) {
        return reason.find(words) != std::string_view::npos;
    };
    if (has("go-to-sleep")) {
        out.record = bus_sleep_record(out.record.port);
        out.event = CaptureEvent::go_to_sleep;
        return true;
    }
    if (has("entering sleep mode") || has("starting up in sleep mode")) {
        out.record = bus_sleep_record(out.record.port);
        out.event = CaptureEvent::bus_sleep;
        return true;
    }
    if (has("leaving sleep mode"))
        skip_line("SleepModeEvent leaving sleep mode", "the bus woke; no record stands for it");
    else if (has("starting up in wake mode"))
        skip_line("SleepModeEvent starting up in wake mode",
                  "the bus was awake at the start; no record stands for it");
    else
        skip_line("SleepModeEvent", "a reason Tarvek does not know");
    skip = true;
    return true;
}

bool AscReader::read(CaptureRecord& out) {
    std::string_view line;
    while (next_text_line(line, line_limit)) {
        line = trim(line);
        if (starts_with(line, "//")) {
            cut_next_ = trim(line.substr(2)) == asc_cut_comment;
            continue;
        }
        // The mark belongs to the line right after it.
        const bool cut = cut_next_;
        cut_next_ = false;
        text_ = line;
        split(line, tokens_);
        const std::string_view head = tokens_[0];
        if (head == "date") {
            origin_ = asc_date_from_text(line.substr(4));
            continue;
        }
        if (head == "base") {
            hex_ = tokens_.size() < 2 || tokens_[1] != "dec";
            for (std::size_t i = 1; i + 1 < tokens_.size(); ++i)
                if (tokens_[i] == "timestamps") relative_ = tokens_[i + 1] == "relative";
            continue;
        }
        if (head == "Begin") {
            in_block_ = true;
            continue;
        }
        if (head == "End") {
            in_block_ = false;
            continue;
        }
        if (head == "internal" || head == "no") continue;
        const auto time = microseconds_from_text(head);
        if (!time) return fail_line("not an ASC log line (no time at its start)");
        out = CaptureRecord{};
        if (tokens_.size() < 2 || !is_lin_channel(tokens_[1], out.record.port)) {
            // "Start of measurement", CAN and other buses' lines.
            if (tokens_.size() >= 2 && tokens_[1] != "Start") ++skipped_;
            continue;
        }
        bool skip = false;
        if (!lin_line(2, out, skip)) return false;
        if (skip) continue;
        out.time_us = *time;
        out.cut = cut && out.event == CaptureEvent::none;
        if (relative_ && __builtin_add_overflow(previous_us_, *time, &out.time_us))
            return fail_line("time out of range");
        previous_us_ = out.time_us;
        return true;
    }
    // A log that began a trigger block and never ended it was cut short.
    if (in_block_ && error().empty())
        return fail_line("no \"End TriggerBlock\": the log ends inside its trigger block");
    return false;
}

} // namespace tarvek

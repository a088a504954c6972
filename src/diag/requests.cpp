#include "diag/requests.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "diag/service_names.h"
#include "diag/transport.h"

namespace tarvek::diag {

namespace {

const std::vector<ServiceForm> forms = {
    {"read-id", sid::read_by_identifier, "ID [SUPPLIER FUNCTION]",
     "read by identifier: 0 product identification, 1 serial number, 16.. message ids"},
    {"assign-nad", sid::assign_nad, "NEW_NAD [SUPPLIER FUNCTION]",
     "give the node at the initial NAD a new NAD"},
    {"assign-frame-id", sid::assign_frame_id, "MESSAGE_ID PID [SUPPLIER]",
     "give the frame of a message id a protected identifier (0x40 unassigns)"},
    {"conditional-change-nad", sid::conditional_change_nad, "ID BYTE MASK INVERT NEW_NAD",
     "change the NAD of nodes whose identifier byte matches"},
    {"data-dump", sid::data_dump, "BYTE BYTE BYTE BYTE BYTE", "five supplier-defined bytes"},
    {"save-config", sid::save_configuration, "", "keep the configuration over a power cycle"},
    {"assign-frame-id-range", sid::assign_frame_id_range, "START PID PID PID PID",
     "protected identifiers for four frames from index START (0xff keeps, 0 unassigns)"},
    {"session", sid::session_control, "TYPE", "diagnostic session control (1 default)"},
    {"reset", sid::ecu_reset, "TYPE", "ECU reset (1 hard, 3 soft)"},
    {"read-did", sid::read_data, "DID", "read data by identifier (0xf190 VIN)"},
    {"write-did", sid::write_data, "DID BYTE...", "write data by identifier"},
    {"routine", sid::routine_control, "SUBFUNCTION RID [BYTE...]",
     "routine control (1 start, 2 stop, 3 results)"},
    {"tester-present", sid::tester_present, "[SUBFUNCTION]", "tester present (0x80: no answer)"},
    {"read-dtc", sid::read_dtc, "SUBFUNCTION [BYTE...]", "read DTC information"},
    {"clear-dtc", sid::clear_dtc, "[GROUP]", "clear diagnostic information (0xffffff all)"},
    {"uds", 0, "SID BYTE...", "any UDS service as hex bytes"},
    {"raw", 0, "SID BYTE...", "any request as hex bytes, SID first"},
};

// A whole text as an unsigned number in `base` (0: as C reads it), at most `max`.
std::optional<unsigned long> unsigned_in(const std::string& text, int base, unsigned long max) {
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, base);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > max)
        return std::nullopt;
    return value;
}

struct Reader {
    const std::vector<std::string>& args;
    std::string error;
    std::size_t at = 0;

    bool more() const { return at < args.size(); }

    std::optional<unsigned long> number(std::string_view what, unsigned long max) {
        if (!more()) {
            error = "missing " + std::string(what);
            return std::nullopt;
        }
        const std::string& text = args[at++];
        // A word C cannot read as a number but that is whole hex (f190) is hex, as the
        // bytes are; plain digits keep their C meaning.
        auto value = unsigned_in(text, 0, max);
        if (!value && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
            text.find_first_of("abcdefABCDEF") != std::string::npos)
            value = unsigned_in(text, 16, max);
        if (!value)
            error = std::string(what) + " must be a number from 0 to " + std::to_string(max) +
                    ": " + text;
        return value;
    }

    // The rest of the arguments as hex bytes, with or without 0x.
    bool bytes(std::vector<std::uint8_t>& out) {
        for (; at < args.size(); ++at) {
            const auto value = unsigned_in(args[at], 16, 0xFF);
            if (!value) {
                error = "not a hex byte: " + args[at];
                return false;
            }
            out.push_back(static_cast<std::uint8_t>(*value));
        }
        return true;
    }

    void push16(std::vector<std::uint8_t>& out, unsigned long value, bool lsb_first) {
        const auto lo = static_cast<std::uint8_t>(value & 0xFF);
        const auto hi = static_cast<std::uint8_t>(value >> 8);
        out.push_back(lsb_first ? lo : hi);
        out.push_back(lsb_first ? hi : lo);
    }
};

} // namespace

const std::vector<ServiceForm>& service_forms() {
    return forms;
}

const ServiceForm* find_service_form(std::string_view word) {
    for (const ServiceForm& f : forms)
        if (f.word == word) return &f;
    return nullptr;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

BuiltRequest build_request(std::string_view word, const std::vector<std::string>& args,
                           const NodeIdentity& node) {
    BuiltRequest built;
    const ServiceForm* form = find_service_form(word);
    if (!form) {
        built.error = "unknown service: " + std::string(word);
        return built;
    }
    Reader r{args, {}, 0};
    std::vector<std::uint8_t> m;
    if (form->sid != 0) m.push_back(form->sid);
    // The product identification of a node configuration request: both from the arguments
    // or both from the node.
    const auto identity = [&](bool with_function) {
        unsigned long supplier = node.supplier_id, function = node.function_id;
        if (r.more()) {
            const auto s = r.number("SUPPLIER", 0x7FFF);
            if (!s) return false;
            supplier = *s;
            if (with_function) {
                const auto f = r.number("FUNCTION", 0xFFFF);
                if (!f) return false;
                function = *f;
            }
        }
        r.push16(m, supplier, true);
        if (with_function) r.push16(m, function, true);
        return true;
    };
    const auto byte = [&](std::string_view what) {
        const auto v = r.number(what, 0xFF);
        if (v) m.push_back(static_cast<std::uint8_t>(*v));
        return v.has_value();
    };
    const auto did = [&](std::string_view what) {
        const auto v = r.number(what, 0xFFFF);
        if (v) r.push16(m, *v, false);
        return v.has_value();
    };

    bool ok = true;
    switch (form->sid) {
    case sid::read_by_identifier: {
        ok = byte("ID") && identity(true);
        break;
    }
    case sid::assign_nad: {
        const auto new_nad = r.number("NEW_NAD", 0xFF);
        ok = new_nad && identity(true);
        if (ok) m.push_back(static_cast<std::uint8_t>(*new_nad));
        break;
    }
    case sid::assign_frame_id: {
        const auto message_id = r.number("MESSAGE_ID", 0xFFFF);
        const auto pid = message_id ? r.number("PID", 0xFF) : std::nullopt;
        ok = pid && identity(false);
        if (ok) {
            r.push16(m, *message_id, true);
            m.push_back(static_cast<std::uint8_t>(*pid));
        }
        break;
    }
    case sid::conditional_change_nad:
        ok = byte("ID") && byte("BYTE") && byte("MASK") && byte("INVERT") && byte("NEW_NAD");
        break;
    case sid::data_dump:
        for (int i = 0; ok && i < 5; ++i)
            ok = byte("BYTE");
        break;
    case sid::save_configuration:
        break;
    case sid::assign_frame_id_range:
        ok = byte("START");
        for (int i = 0; ok && i < 4; ++i)
            ok = byte("PID");
        break;
    case sid::session_control:
    case sid::ecu_reset:
        ok = byte("TYPE");
        break;
    case sid::read_data:
        ok = did("DID");
        break;
    case sid::write_data:
        ok = did("DID") && r.more() && r.bytes(m);
        if (ok || !r.error.empty()) break;
        r.error = "missing the data bytes";
        break;
    case sid::routine_control:
        ok = byte("SUBFUNCTION") && did("RID") && r.bytes(m);
        break;
    case sid::tester_present:
        if (r.more())
            ok = byte("SUBFUNCTION");
        else
            m.push_back(0x00);
        break;
    case sid::read_dtc:
        ok = byte("SUBFUNCTION") && r.bytes(m);
        break;
    case sid::clear_dtc: {
        unsigned long group = 0xFFFFFF;
        if (r.more()) {
            const auto g = r.number("GROUP", 0xFFFFFF);
            ok = g.has_value();
            if (ok) group = *g;
        }
        m.push_back(static_cast<std::uint8_t>(group >> 16));
        m.push_back(static_cast<std::uint8_t>(group >> 8));
        m.push_back(static_cast<std::uint8_t>(group));
        break;
    }
    default: // uds, raw
        ok = r.bytes(m);
        if (ok && m.empty()) {
            ok = false;
            r.error = "missing the request bytes";
        }
        break;
    }
    if (ok && r.more()) {
        ok = false;
        r.error = "too many arguments for " + std::string(word);
    }
    if (ok && m.size() > message_max) {
        ok = false;
        r.error = "a request holds at most 4095 bytes";
    }
    if (!ok) {
        built.error = std::string(word) + ": " + r.error;
        return built;
    }
    built.message = std::move(m);
    return built;
}

} // namespace tarvek::diag

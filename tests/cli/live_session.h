#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "cli/json_value.h"
#include "cli/session.h"

namespace tarvek::cli {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
const std::string demo_bus = "virtual:" + demo_ldf;

// A session on the demo's virtual bus; the output is read once the session has finished.
struct LiveSession {
    explicit LiveSession(const std::string& device = demo_bus, bool with_ldf = true,
                         std::optional<std::string> record = {}) {
        SessionOptions options;
        options.device = device;
        if (with_ldf) options.ldf = demo_ldf;
        options.record = record;
        session = Session::open(options, out, err);
    }
    explicit LiveSession(const SessionOptions& options) {
        session = Session::open(options, out, err);
    }
    JsonValue reply(const std::string& line) {
        std::string error;
        const std::string text = session->handle(line);
        auto v = parse_json(text, error);
        EXPECT_TRUE(v) << text;
        return v ? *v : JsonValue{};
    }
    // The error of a refused command; empty when it was taken.
    std::string refusal(const std::string& line) {
        const JsonValue r = reply(line);
        EXPECT_NE(r.find("ok"), nullptr);
        return r.find("ok")->boolean ? "" : r.find("error")->text;
    }
    bool ok(const std::string& line) { return refusal(line).empty(); }
    // The record a wait returned; null when it timed out.
    JsonValue waited(const std::string& fields, int timeout_ms = 2000) {
        const JsonValue r = reply(R"({"cmd":"wait",)" + fields + R"(,"timeout_ms":)" +
                                  std::to_string(timeout_ms) + "}");
        const JsonValue* record = r.find("record");
        return record ? *record : JsonValue{};
    }
    int finish() { return session->finish(); }

    std::ostringstream out, err;
    std::unique_ptr<Session> session;
};

inline std::string text_of(const JsonValue& record, const char* key) {
    const JsonValue* v = record.find(key);
    return v ? (v->is_string() ? v->text : v->written) : "";
}

inline std::string signal_text(const JsonValue& record, const std::string& signal) {
    const JsonValue* s = record.find("signals");
    const JsonValue* v = s ? s->find(signal) : nullptr;
    return v ? v->text : "";
}

} // namespace tarvek::cli

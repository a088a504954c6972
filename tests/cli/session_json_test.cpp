/*
 * Checks the two pure functions under a session, with no bus open. parse_json turns a line into a
 * JsonValue tree, or yields nothing and fills the error string. record_matches then compares such
 * a tree with a WaitCriteria, whose fields left out place no condition. Both are driven mostly by
 * tables of input and expected result.
 */
#include <gtest/gtest.h>

#include "cli/json_value.h"
#include "cli/session.h"

namespace tarvek::cli {
namespace {

TEST(SessionJson, ReadsNestedValuesAndKeepsEachAsWritten) {
    std::string error;
    const auto v = parse_json(
        R"( {"cmd":"set","id":{"run": [1, 2.5e1]},"value":{"raw":-0},"s":"a\"\\\/\n\u00e9\ud83d\ude00","t":true,"n":null} )",
        error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->type, JsonValue::Type::object);
    EXPECT_EQ(v->find("cmd")->text, "set");
    // `written` is the source text of the value, inner spaces included, which a tree printed anew
    // would lose. Replies depend on this to echo an id of any shape.
    EXPECT_EQ(v->find("id")->written, R"({"run": [1, 2.5e1]})");
    EXPECT_EQ(v->find("id")->find("run")->items[1].number, 25.0);
    EXPECT_TRUE(v->find("value")->find("raw")->is_integer());
    EXPECT_EQ(v->find("s")->text, "a\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_TRUE(v->find("t")->boolean);
    EXPECT_TRUE(v->find("n")->is_null());
    EXPECT_EQ(v->find("missing"), nullptr);
}

// Columns count from 1 and name the place where reading stopped. In `{"cmd":}` the brace after the
// colon is the eighth character. A bad escape is reported one past its letter, so `"\x"` gives 4,
// while a broken word such as `tru` is reported at its start.
TEST(SessionJson, RefusesWhatIsNoJsonWithTheColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "expected a value (column 1)"},
        {"{\"cmd\":}", "expected a value (column 8)"},
        {"{\"cmd\" \"ping\"}", "expected ':' (column 8)"},
        {"{\"a\":1,}", "expected a member name (column 8)"},
        {"[1 2]", "expected ',' or ']' (column 4)"},
        {"{\"a\":\"open", "unterminated string (column 11)"},
        {"{\"a\":1} x", "text after the value (column 9)"},
        {"01", "text after the value (column 2)"},
        {"1.", "bad number (column 3)"},
        {"\"\\x\"", "bad escape in a string (column 4)"},
        {"\"\\ud800\"", "lone surrogate (column 8)"},
        {"1e999", "number out of range (column 6)"},
        {"tru", "expected a value (column 1)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_json(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The brackets balance, so depth alone can be the reason for the refusal.
    std::string deep(200, '[');
    std::string error;
    EXPECT_FALSE(parse_json(deep + std::string(200, ']'), error));
    EXPECT_NE(error.find("nested too deep"), std::string::npos);
}

// A record as monitor --ldf prints it, reduced to the fields a wait looks at.
const char* const door_record =
    R"({"seq":2,"state":0,"state_text":"","id":32,"frame":"DoorLeft_Status",)"
    R"("signals":{"WindowPosLeft":"40 %","DoorLockLeft":"Locked"},)"
    R"("values":{"WindowPosLeft":{"raw":80,"value":40,"unit":"%","logical":null,"kind":"physical"},)"
    R"("DoorLockLeft":{"raw":1,"value":null,"unit":"","logical":"Locked","kind":"logical"}}})";

TEST(SessionWait, MatchesEveryFieldGiven) {
    std::string error;
    const auto record = parse_json(door_record, error);
    ASSERT_TRUE(record) << error;
    // Dereferences the result unchecked, so the texts in the table below must be valid JSON.
    const auto value = [](const char* text) {
        std::string e;
        return *parse_json(text, e);
    };
    // A bare number in `equals` is held against the physical value, a string against the displayed
    // text or logical name, and an object with "raw" against the raw value. WindowPosLeft has raw
    // 80 for 40 %, so 40 matches as a number but not as a raw value.
    const struct {
        WaitCriteria criteria;
        bool matches;
    } cases[] = {
        {{}, true},
        {{.frame = "DoorLeft_Status"}, true},
        {{.frame = "Rain_Status"}, false},
        {{.id = 32}, true},
        {{.id = 33}, false},
        {{.state = "ok"}, true},
        {{.state = "NoAnswer"}, false},
        {{.signal = "DoorLockLeft"}, true},
        {{.signal = "RainIntensity"}, false},
        {{.signal = "DoorLockLeft", .equals = value("\"Locked\"")}, true},
        {{.signal = "DoorLockLeft", .equals = value("\"Unlocked\"")}, false},
        {{.signal = "WindowPosLeft", .equals = value("40")}, true},
        {{.signal = "WindowPosLeft", .equals = value("40.5")}, false},
        {{.signal = "WindowPosLeft", .equals = value("\"40 %\"")}, true},
        {{.signal = "WindowPosLeft", .equals = value("{\"raw\":80}")}, true},
        {{.signal = "WindowPosLeft", .equals = value("{\"raw\":40}")}, false},
        {{.signal = "DoorLockLeft", .equals = value("1")}, true}, // no physical value: the raw
        {{.frame = "DoorLeft_Status", .id = 32, .signal = "DoorLockLeft", .state = "ok"}, true},
        {{.frame = "DoorLeft_Status", .id = 33}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(record_matches(cases[i].criteria, *record), cases[i].matches) << "case " << i;

    const auto no_answer = parse_json(R"({"state":6,"state_text":"NoAnswer","id":48})", error);
    EXPECT_TRUE(record_matches({.state = "NoAnswer"}, *no_answer));
    // Without a description file a record has no "id": its header's identifier counts.
    const auto plain = parse_json(R"({"state":0,"header":"00 55 f0","data":"01"})", error);
    // The identifier is the low six bits of the header's last byte: f0 without its two parity bits
    // is 30 hex, which is 48.
    EXPECT_TRUE(record_matches({.id = 48}, *plain));
    EXPECT_FALSE(record_matches({.id = 16}, *plain));
    const auto wakeup = parse_json(R"({"event":"wakeup","header":""})", error);
    // An empty header has no identifier at all, and must not pass for identifier 0.
    EXPECT_FALSE(record_matches({.id = 0}, *wakeup));
    EXPECT_FALSE(record_matches({.state = "ok"}, *no_answer));
}

} // namespace
} // namespace tarvek::cli

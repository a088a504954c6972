#include <gtest/gtest.h>

#include "diag/requests.h"
#include "diag/responses.h"
#include "diag/service_names.h"

namespace tarvek::diag {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct RequestCase {
    const char* line;
    Bytes message;
};

TEST(BuildRequest, NamedServicesMakeTheirMessages) {
    const NodeIdentity node{0x0A5E, 0x0201};
    const RequestCase cases[] = {
        {"read-id 0", {0xB2, 0x00, 0x5E, 0x0A, 0x01, 0x02}},
        {"read-id 1 0x7fff 0xffff", {0xB2, 0x01, 0xFF, 0x7F, 0xFF, 0xFF}},
        {"assign-nad 0x0A", {0xB0, 0x5E, 0x0A, 0x01, 0x02, 0x0A}},
        {"assign-frame-id 0x0011 0x20", {0xB1, 0x5E, 0x0A, 0x11, 0x00, 0x20}},
        {"conditional-change-nad 1 3 0xff 0 0x30", {0xB3, 0x01, 0x03, 0xFF, 0x00, 0x30}},
        {"data-dump 1 2 3 4 5", {0xB4, 1, 2, 3, 4, 5}},
        {"save-config", {0xB6}},
        {"assign-frame-id-range 0 0x80 0xc1 0xff 0xff", {0xB7, 0x00, 0x80, 0xC1, 0xFF, 0xFF}},
        {"session 3", {0x10, 0x03}},
        {"reset 1", {0x11, 0x01}},
        {"read-did 0xf190", {0x22, 0xF1, 0x90}},
        {"read-did f190", {0x22, 0xF1, 0x90}},
        {"read-did F18C", {0x22, 0xF1, 0x8C}},
        {"read-did 256", {0x22, 0x01, 0x00}},
        {"session 7f", {0x10, 0x7F}},
        {"write-did 0xf18c 41 42", {0x2E, 0xF1, 0x8C, 0x41, 0x42}},
        {"routine 1 0x0203 aa", {0x31, 0x01, 0x02, 0x03, 0xAA}},
        {"tester-present", {0x3E, 0x00}},
        {"tester-present 0x80", {0x3E, 0x80}},
        {"read-dtc 2 ff", {0x19, 0x02, 0xFF}},
        {"clear-dtc", {0x14, 0xFF, 0xFF, 0xFF}},
        {"uds 22 f1 90", {0x22, 0xF1, 0x90}},
        {"raw b2 00 0xff 7f ff ff", {0xB2, 0x00, 0xFF, 0x7F, 0xFF, 0xFF}},
    };
    for (const RequestCase& c : cases) {
        std::vector<std::string> words = split_words(c.line);
        const std::string word = words.front();
        words.erase(words.begin());
        const BuiltRequest built = build_request(word, words, node);
        EXPECT_EQ(built.error, "") << c.line;
        EXPECT_EQ(built.message, c.message) << c.line;
    }
}

TEST(BuildRequest, BadArgumentsSayWhat) {
    const std::pair<const char*, const char*> cases[] = {
        {"read-id", "read-id: missing ID"},
        {"read-id 256", "read-id: ID must be a number from 0 to 255: 256"},
        {"read-id 0 0x8000 1", "read-id: SUPPLIER must be a number from 0 to 32767: 0x8000"},
        {"read-id 0 0x0a5e", "read-id: missing FUNCTION"},
        {"assign-nad -1", "assign-nad: NEW_NAD must be a number from 0 to 255: -1"},
        {"save-config 1", "save-config: too many arguments for save-config"},
        {"write-did 0xf190", "write-did: missing the data bytes"},
        {"uds", "uds: missing the request bytes"},
        {"raw 22 zz", "raw: not a hex byte: zz"},
        {"read-did f19g", "read-did: DID must be a number from 0 to 65535: f19g"},
        {"read-did 1f1900", "read-did: DID must be a number from 0 to 65535: 1f1900"},
        {"raw 100", "raw: not a hex byte: 100"},
        {"frobnicate", "unknown service: frobnicate"},
    };
    for (const auto& [line, error] : cases) {
        std::vector<std::string> words = split_words(line);
        const std::string word = words.front();
        words.erase(words.begin());
        const BuiltRequest built = build_request(word, words);
        EXPECT_EQ(built.error, error) << line;
        EXPECT_TRUE(built.message.empty()) << line;
    }
    // Every named word is in the table the dialog lists.
    for (const ServiceForm& f : service_forms())
        EXPECT_EQ(find_service_form(f.word), &f);
}

TEST(DescribeResponse, PositiveNegativeAndUnexpected) {
    struct Case {
        Bytes request, response;
        const char* text;
    };
    const Case cases[] = {
        {{0xB2, 0x01}, {0xF2, 0x78, 0x56, 0x34, 0x12}, "serial number 0x12345678"},
        {{0xB2, 0x10},
         {0xF2, 0x11, 0x00, 0xA0},
         "message id 0x0011: protected identifier 0xa0 (frame 0x20)"},
        {{0xB0, 0x5E, 0x0A, 0x01, 0x02, 0x0A}, {0xF0}, "AssignNAD done"},
        {{0x10, 0x03}, {0x50, 0x03, 0x00, 0x32, 0x01, 0xF4}, "session 0x03: P2 50 ms, P2* 5000 ms"},
        {{0x22, 0xF1, 0x8C}, {0x62, 0xF1, 0x8C, 0x00, 0x01}, "data identifier 0xf18c: 00 01"},
        {{0x3E, 0x00}, {0x7E, 0x00}, "TesterPresent positive: 00"},
        {{0x99}, {0xD9}, "service 0x99 positive"},
        {{0xB2, 0x00},
         {0x7F, 0xB2, 0x12},
         "negative response to ReadByIdentifier: Sub-function not supported (0x12)"},
        {{0x22, 0xF1, 0x90},
         {0x7F, 0x22, 0x99},
         "negative response to ReadDataByIdentifier: unknown response code (0x99)"},
        {{0x22, 0xF1, 0x90},
         {0x7F, 0x10, 0x11},
         "unexpected response to ReadDataByIdentifier: 7f 10 11"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_response(c.request, c.response), c.text);
        EXPECT_EQ(is_positive(c.request, c.response), c.response[0] == c.request[0] + 0x40);
    }
    EXPECT_TRUE(is_negative(Bytes{0xB2, 0x00}, Bytes{0x7F, 0xB2, 0x12}));
    EXPECT_FALSE(is_negative(Bytes{0xB2, 0x00}, Bytes{0x7F, 0xB2}));
}

} // namespace
} // namespace tarvek::diag

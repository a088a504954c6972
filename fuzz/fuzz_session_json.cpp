// Reads arbitrary text as a session's command line: the JSON reader accepts it whole or
// says why with a column, keeps the text of what it accepted, and a wait can look at any
// object it made without harm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/json_value.h"
#include "cli/session.h"
#include "fuzz_expect.h"

using namespace tarvek::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto value = parse_json(text, error);
    expect(value.has_value() == error.empty());
    if (!value) {
        expect(error.find("(column ") != std::string::npos);
        return 0;
    }
    // What was written reads again as itself.
    std::string again_error;
    const auto again = parse_json(value->written, again_error);
    expect(again && again->written == value->written && again->type == value->type);
    expect(value->type != JsonValue::Type::object || value->names.size() == value->items.size());

    WaitCriteria c;
    c.frame = "Rain_Status";
    c.id = 48;
    c.signal = "RainIntensity";
    c.equals = *value;
    c.state = "ok";
    record_matches(c, *value);
    record_matches({}, *value);
    return 0;
}

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::diag {

// A named service as the command line and the dialog offer it: its word, the service
// identifier it sends and its parameters. Numbers are read as C reads them (10, 0x0a), or
// as hex when the word has hex letters (f190); the bytes of a list are hex (22 f1 90).
struct ServiceForm {
    std::string_view word;
    std::uint8_t sid;
    std::string_view params;
    std::string_view summary;
};

const std::vector<ServiceForm>& service_forms();
const ServiceForm* find_service_form(std::string_view word);

// The product identification a node configuration request names. The defaults are the
// wildcards every node accepts.
struct NodeIdentity {
    std::uint16_t supplier_id = 0x7FFF;
    std::uint16_t function_id = 0xFFFF;
};

struct BuiltRequest {
    std::vector<std::uint8_t> message; // SID and data; empty on an error
    std::string error;
};

// The message of service `word` with its arguments; `node` fills the product
// identification that the arguments leave out.
BuiltRequest build_request(std::string_view word, const std::vector<std::string>& args,
                           const NodeIdentity& node = {});

// The arguments of a text as the dialog takes them: words separated by blanks or commas.
std::vector<std::string> split_words(std::string_view text);

} // namespace tarvek::diag

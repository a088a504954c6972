#pragma once

#include <string>

#include "diag/diag_client.h"

namespace tarvek::cli {

// What tarvek-cli diag prints of an exchange:
//   {"nad","sid","positive","data","text"}
// nad the node that answered (the one asked when none did), data the whole answer in hex.
std::string diag_exchange_json(const diag::DiagExchange& x);

} // namespace tarvek::cli

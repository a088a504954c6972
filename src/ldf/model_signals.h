#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ldf/pool.h"
#include "ldf/pool_allocator.h"
#include "ldf/signal_layout.h"

namespace tarvek::ldf {

class Signal {
  public:
    explicit Signal(std::string name) : name(std::move(name)) {}
    TARVEK_LDF_POOLED

    // The next item of the definition: 2 size, 3 initial value, 4 publisher, then
    // subscribers.
    void add_item(std::string_view item);
    // A byte of a braced initial value.
    void add_array_value(std::string_view item);

    // Big files hold signals by the million: the fields are ordered so that no padding
    // lies between them.
    std::string name;
    std::string publisher;
    PoolVector<std::uint16_t> init_values;
    PoolVector<std::string> subscribers;
    std::uint32_t size = 0;
    std::int32_t token_count = 1;
    std::int32_t line = 0;
    bool is_array = false;
};

class SigGroup : public SignalLayout {
  public:
    explicit SigGroup(std::string name = {}) : name(std::move(name)) {}
    TARVEK_LDF_POOLED

    // 1 appends to the name, 2 sets the size (digits only, anything else gives 0).
    void add_item(std::string_view item);

    std::string name;
    std::uint32_t size = static_cast<std::uint32_t>(-1);
    std::int32_t token_count = 0;
    std::int32_t line = 0;
};

class Signal_Rep {
  public:
    explicit Signal_Rep(std::string encoding) : encoding(std::move(encoding)) {}
    virtual ~Signal_Rep() = default;
    std::string encoding;
    std::vector<std::string> signals;
    std::int32_t line = 0;
};

} // namespace tarvek::ldf

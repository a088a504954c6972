#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ldf/pool.h"
#include "ldf/signal_layout.h"

namespace tarvek::ldf {

// An unconditional frame.
class Frame : public SignalLayout {
  public:
    explicit Frame(std::string name = {}) : name(std::move(name)) {}
    TARVEK_LDF_POOLED

    // Header items in order: 1 name, 2 identifier, 3 publisher, 4 length.
    void add_item(std::string_view item);
    void set_header(std::int32_t new_id, std::string new_publisher, std::int32_t new_length);
    // The LIN 1.3 form of the header has no length.
    bool length_given() const { return token_count >= 4; }

    std::string name;
    std::int32_t token_count = 0;
    std::int32_t id = 0;
    std::string publisher;
    std::int32_t length = 0;
    std::int32_t line = 0;
};

// Signal layout of the diagnostic master request (60) or slave response (61).
class DiaFD : public SignalLayout {
  public:
    std::int32_t line = 0;
};

// An event-triggered frame: its identifier, then the frames it collects.
class ETFrame {
  public:
    explicit ETFrame(std::string name) : name(std::move(name)) {}
    virtual ~ETFrame() = default;
    void add_item(std::string_view item);

    std::string name;
    std::int32_t id = -1;
    std::int32_t token_count = 0;
    std::vector<std::string> frames;
    // The schedule table that resolves a collision (LIN 2.1); empty when not given.
    std::string collision_resolver;
    std::int32_t line = 0;
};

// A sporadic frame: the frames it may carry, in priority order.
class SPFrame {
  public:
    explicit SPFrame(std::string name) : name(std::move(name)) {}
    virtual ~SPFrame() = default;
    std::string name;
    std::vector<std::string> frames;
    std::int32_t line = 0;
};

} // namespace tarvek::ldf

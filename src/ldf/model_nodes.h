#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::ldf {

class Slave {
  public:
    explicit Slave(std::string name) : name(std::move(name)) {}
    virtual ~Slave() = default;
    std::string name;
    std::int32_t line = 0;
};

// One entry of the diagnostic addresses section.
class NDiaAdr {
  public:
    NDiaAdr(std::string node, std::uint32_t nad) : node(std::move(node)), nad(nad) {}
    virtual ~NDiaAdr() = default;
    std::string node;
    std::uint32_t nad = 0;
    std::int32_t line = 0;
};

class ConfigFrame {
  public:
    explicit ConfigFrame(std::string frame, std::int32_t message_id = -1)
        : frame(std::move(frame)), message_id(message_id) {}
    virtual ~ConfigFrame() = default;
    std::string frame;
    // -1 when the file gives none (the LIN 2.1 form lists the frames alone).
    std::int32_t message_id = -1;
    std::int32_t line = 0;
};

// The attributes of one node.
class NodeAtt {
  public:
    explicit NodeAtt(std::string node) : node(std::move(node)) {}
    virtual ~NodeAtt() = default;

    // Only "1.2", "1.3" and "2.0"; anything else leaves the field as it is.
    bool set_protocol(std::string_view text);
    // Supplier id, function id, variant in that order; false from the fourth value on.
    bool add_product_id(std::int32_t value);

    std::string node;
    std::string protocol = "2.0";
    std::int32_t configured_nad = 127;
    std::int32_t supplier_id = 0x7FFF;
    std::int32_t function_id = 0xFFFF;
    std::int32_t variant = 0;
    std::string response_error;
    std::int32_t p2_min = 0;
    std::int32_t st_min = 0;
    std::int32_t product_id_count = 0;
    std::vector<ConfigFrame> configurable_frames;
    // LIN 2.1 entries, kept so that the form is read without loss; -1 when not given.
    std::int32_t initial_nad = -1;
    std::int32_t n_as_timeout = -1;
    std::int32_t n_cr_timeout = -1;
    std::vector<std::string> fault_state_signals;
    // J2602 entries: response tolerance in percent, wake-up and power-on time in ms; -1
    // when not given.
    float response_tolerance = -1.0f;
    std::int32_t wakeup_time = -1;
    std::int32_t poweron_time = -1;
    std::int32_t line = 0;
};

class CompNode {
  public:
    explicit CompNode(std::string name) : name(std::move(name)) {}
    virtual ~CompNode() = default;
    std::string name;
    std::vector<std::string> logical_nodes;
    std::int32_t line = 0;
};

// One configuration of the node composition.
class Configurations {
  public:
    explicit Configurations(std::string name) : name(std::move(name)) {}
    virtual ~Configurations() = default;
    std::string name;
    std::vector<CompNode> nodes;
    std::int32_t line = 0;
};

} // namespace tarvek::ldf

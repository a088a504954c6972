#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvek::ldf {

// A signal encoding type: logical values and physical ranges.
class Sig_Encoding {
  public:
    struct Logical_Value {
        std::int32_t value = 0;
        std::string text;
        // Where the file gave it; 0 when built without a file. Last, so that {value, text}
        // still builds one.
        std::int32_t line = 0;
    };
    struct Physical_Range {
        std::int32_t min = 0;
        std::int32_t max = 0;
        float scale = 0.0f;
        float offset = 0.0f;
        std::string text;
        // Scale and offset as the file wrote them: a float turns 0.2 into 0.200000003, which
        // shows raw 250 of (0.2, -50) as 7.45e-07 instead of 0.
        double exact_scale = 0.0;
        double exact_offset = 0.0;
    };

    explicit Sig_Encoding(std::string name) : name(std::move(name)) {}
    virtual ~Sig_Encoding() = default;

    std::size_t add_logical(std::int32_t value, std::string text);
    std::size_t add_physical(std::int32_t min, std::int32_t max, float scale, float offset,
                             std::string text);
    // An index beyond the end appends.
    void insert_logical(std::size_t index, std::int32_t value, std::string text);
    void insert_physical(std::size_t index, std::int32_t min, std::int32_t max, float scale,
                         float offset, std::string text);
    // Nothing is written when the index is not below the element count.
    bool get_logical(std::size_t index, std::int32_t& value, std::string& text) const;
    bool get_physical(std::size_t index, std::int32_t& min, std::int32_t& max, float& scale,
                      float& offset, std::string& text) const;
    void remove_logical(std::size_t index);
    void remove_physical(std::size_t index);

    std::string name;
    std::vector<Logical_Value> logical_values;
    std::vector<Physical_Range> physical_ranges;
    std::int32_t bcd_count = 0;
    std::int32_t ascii_count = 0;
    std::int32_t line = 0;
};

} // namespace tarvek::ldf

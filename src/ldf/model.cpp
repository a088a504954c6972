/*
 * Fills the model from the items of a statement, handed over one at a time, and edits the value
 * lists of an encoding. Signal, SigGroup, Frame and ETFrame keep a token_count that decides what
 * the next item means, so items must come in file order and each object takes a single statement.
 * NodeAtt counts its product id values in the same way. Sig_Encoding works by index on two
 * separate lists, logical values and physical ranges.
 */
#include <algorithm>

#include "ldf/model_frames.h"
#include "ldf/model_nodes.h"
#include "ldf/model_signals.h"
#include "ldf/parser.h"
#include "ldf/schedule.h"
#include "ldf/sig_encoding.h"

namespace tarvek::ldf {

// Item 2 is the size, 3 the initial value, 4 the publisher, and the rest are subscribers. Item 1
// is counted but not stored here.
void Signal::add_item(std::string_view item) {
    ++token_count;
    switch (token_count) {
    case 2:
        size = static_cast<std::uint32_t>(Parser::parse_number(item));
        break;
    case 3:
        if (!is_array)
            init_values.push_back(static_cast<std::uint16_t>(Parser::parse_number(item)));
        break;
    case 4:
        publisher.assign(item);
        break;
    default:
        if (token_count > 4) subscribers.emplace_back(item);
        break;
    }
}

// A whole array counts as one item, so only its first value raises token_count. After the size
// (count 2), the values 1, 2, 3 bring the count to 3, and the next add_item call is number 4, the
// publisher.
void Signal::add_array_value(std::string_view item) {
    if (!is_array) {
        ++token_count;
        is_array = true;
    }
    init_values.push_back(static_cast<std::uint16_t>(Parser::parse_number(item)));
}

void SigGroup::add_item(std::string_view item) {
    ++token_count;
    if (token_count == 1) {
        name += item;
    } else if (token_count == 2) {
        // all_of is true for an empty range, hence the separate test for an empty item. Anything
        // but plain decimal digits, such as "0x10", gives size 0.
        const bool digits = !item.empty() && std::all_of(item.begin(), item.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        size = digits ? static_cast<std::uint32_t>(Parser::parse_number(item)) : 0;
    }
}

// Name and publisher are appended to, so a Frame constructed with its name must not be given item
// 1 as well. Items after the fourth only raise the count.
void Frame::add_item(std::string_view item) {
    ++token_count;
    switch (token_count) {
    case 1:
        name += item;
        break;
    case 2:
        id = Parser::parse_number(item);
        break;
    case 3:
        publisher += item;
        break;
    case 4:
        length = Parser::parse_number(item);
        break;
    default:
        break;
    }
}

// token_count stays as it is, so length_given() still tells whether four items went through
// add_item, whatever length is set here.
void Frame::set_header(std::int32_t new_id, std::string new_publisher, std::int32_t new_length) {
    id = new_id;
    publisher = std::move(new_publisher);
    length = new_length;
}

void ETFrame::add_item(std::string_view item) {
    ++token_count;
    if (token_count == 1)
        id = Parser::parse_number(item);
    else
        frames.emplace_back(item);
}

bool NodeAtt::set_protocol(std::string_view text) {
    if (text != "1.2" && text != "1.3" && text != "2.0") return false;
    protocol = std::string(text);
    return true;
}

// A value out of range still uses up its position and returns true, while the field keeps its
// earlier value: 0x8000, 5, 1 leaves supplier_id at 0x7FFF and sets function_id 5 and variant 1.
bool NodeAtt::add_product_id(std::int32_t value) {
    switch (product_id_count) {
    case 0:
        if (value >= 0 && value <= 0x7FFE) supplier_id = value;
        break;
    case 1:
        if (value >= 0 && value <= 0xFFFE) function_id = value;
        break;
    case 2:
        if (value >= 0) variant = value;
        break;
    default:
        return false;
    }
    ++product_id_count;
    return true;
}

// The returned index holds only until an insert or a removal before it shifts the list. Duplicate
// values are accepted.
std::size_t Sig_Encoding::add_logical(std::int32_t value, std::string text) {
    logical_values.push_back({value, std::move(text)});
    return logical_values.size() - 1;
}

std::size_t Sig_Encoding::add_physical(std::int32_t min, std::int32_t max, float scale,
                                       float offset, std::string text) {
    physical_ranges.push_back({min, max, scale, offset, std::move(text)});
    return physical_ranges.size() - 1;
}

void Sig_Encoding::insert_logical(std::size_t index, std::int32_t value, std::string text) {
    // An index past the end appends: 9 in a list of two becomes 2. The iterator below must not go
    // beyond end().
    index = std::min(index, logical_values.size());
    logical_values.insert(logical_values.begin() + static_cast<std::ptrdiff_t>(index),
                          {value, std::move(text)});
}

void Sig_Encoding::insert_physical(std::size_t index, std::int32_t min, std::int32_t max,
                                   float scale, float offset, std::string text) {
    index = std::min(index, physical_ranges.size());
    physical_ranges.insert(physical_ranges.begin() + static_cast<std::ptrdiff_t>(index),
                           {min, max, scale, offset, std::move(text)});
}

// On false the output arguments are left untouched.
bool Sig_Encoding::get_logical(std::size_t index, std::int32_t& value, std::string& text) const {
    if (index >= logical_values.size()) return false;
    value = logical_values[index].value;
    text = logical_values[index].text;
    return true;
}

bool Sig_Encoding::get_physical(std::size_t index, std::int32_t& min, std::int32_t& max,
                                float& scale, float& offset, std::string& text) const {
    if (index >= physical_ranges.size()) return false;
    const Physical_Range& r = physical_ranges[index];
    min = r.min;
    max = r.max;
    scale = r.scale;
    offset = r.offset;
    text = r.text;
    return true;
}

// An index past the end is ignored; otherwise later values move down by one, which matters when
// removing in a loop.
void Sig_Encoding::remove_logical(std::size_t index) {
    if (index < logical_values.size())
        logical_values.erase(logical_values.begin() + static_cast<std::ptrdiff_t>(index));
}

void Sig_Encoding::remove_physical(std::size_t index) {
    if (index < physical_ranges.size())
        physical_ranges.erase(physical_ranges.begin() + static_cast<std::ptrdiff_t>(index));
}

std::int64_t Schedule::total_delay() const {
    // Summed in 64 bits: 40000 slots of 60000 ms make 2.4 billion, more than 32 signed bits hold.
    // An empty table gives 0.
    std::int64_t total = 0;
    for (const auto& entry : entries)
        total += entry->delay;
    return total;
}

} // namespace tarvek::ldf

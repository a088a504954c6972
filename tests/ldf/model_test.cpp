/*
 * Checks the objects of the model directly, by feeding them items and values, and then as a whole
 * from fixture files. The global operators new and delete are replaced for the entire test
 * program: each form goes through counted_new or counted_delete, so live_allocations holds the
 * number of blocks not yet freed. The last test compares that number before and after two models
 * have lived. The tests before it pin the standard values, the order of signals sorted by offset,
 * the meaning of items by their position and the treatment of indexes outside a list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "ldf_test_util.h"

// Counts the allocations that are alive, so that a test can see every object of a model
// freed when the model goes.
// Every plain form is replaced, so that no allocation of one form meets a release of
// another (the sanitizers tell them apart).
namespace {
// The operators below serve the whole program, so the counter must bear use from several threads.
// It is initialized at compile time, which makes it ready for allocations that other static
// objects make before main.
std::atomic<long> live_allocations{0};

// malloc(0) may return null, which would look like a failure, so at least one byte is asked for. A
// real failure is not counted; the caller decides whether to throw or to hand on the null.
void* counted_new(std::size_t size) noexcept {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) ++live_allocations;
    return p;
}
// Deleting null is allowed and must leave the count alone, since counted_new did not count a null
// either.
void counted_delete(void* p) noexcept {
    if (p == nullptr) return;
    --live_allocations;
    std::free(p);
}
} // namespace

// The plain forms may not return null, so a failed allocation becomes an exception here.
void* operator new(std::size_t size) {
    if (void* p = counted_new(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted_new(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand a null on to the caller, who has to test for it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new(size);
}
void operator delete(void* p) noexcept {
    counted_delete(p);
}
void operator delete[](void* p) noexcept {
    counted_delete(p);
}
// The compiler may choose the sized forms when it knows the size. free needs no size, so it is
// dropped, but the forms must exist to keep the count complete.
void operator delete(void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_delete(p);
}
// A new expression with std::nothrow calls this form when the constructor throws, to release the
// block it had just got.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
}

namespace tarvek::ldf {
namespace {

// A fixture that cannot be opened gives an empty text, so it shows as failed expectations in the
// test and not as an error here.
std::string fixture(const std::string& name) {
    return test::file_text(std::filesystem::path(TARVEK_TEST_DATA) / "ldf" / name);
}

TEST(Model, StandardModel) {
    const LDF standard;
    EXPECT_TRUE(standard.line_strict);
    EXPECT_TRUE(standard.header_valid);
    EXPECT_FLOAT_EQ(standard.protocol_version, 2.0f);
    EXPECT_FLOAT_EQ(standard.language_version, 2.0f);
    EXPECT_FLOAT_EQ(standard.speed, 19.2f);
    EXPECT_EQ(standard.master_name, "Master");
    EXPECT_EQ(standard.time_base, 10);
    EXPECT_FLOAT_EQ(standard.jitter, 0.1f);
    // ASSERT and not EXPECT, because the next line takes the first element and the test must stop
    // if there is none.
    ASSERT_EQ(standard.slaves.size(), 1u);
    EXPECT_EQ(standard.slaves[0]->name, "Slave1");
    EXPECT_TRUE(standard.comment.empty());
    // Both diagnostic frames exist even in a model that has read nothing. model_text relies on
    // this: it dereferences them without a check.
    ASSERT_NE(standard.master_request, nullptr);
    ASSERT_NE(standard.slave_response, nullptr);
    EXPECT_TRUE(standard.master_request->signal_names.empty());
    EXPECT_TRUE(standard.errors.empty());
    EXPECT_TRUE(standard.text.empty());
    EXPECT_TRUE(standard.signals.empty() && standard.frames.empty() && standard.schedules.empty());
}

// Each call fills the next of supplier_id, function_id and variant, and product_id_count tells
// which one is due. A value out of range leaves its field as it was but still uses up the place:
// after 0x7FFF, 0x12 and -1 the fields are 0x7FFF, 0x12 and 0, and the count is 3.
TEST(Model, ProductIdAndProtocol) {
    NodeAtt node("A");
    EXPECT_EQ(node.supplier_id, 0x7FFF);
    EXPECT_TRUE(node.add_product_id(0x7FFF)); // outside 0..0x7FFE: not stored, but counted
    EXPECT_EQ(node.supplier_id, 0x7FFF);
    EXPECT_EQ(node.product_id_count, 1);
    EXPECT_TRUE(node.add_product_id(0x12));
    EXPECT_EQ(node.function_id, 0x12);
    EXPECT_TRUE(node.add_product_id(-1));
    EXPECT_EQ(node.variant, 0);
    // All three places are used, so a fourth value is refused and the count stays at 3.
    EXPECT_FALSE(node.add_product_id(5));
    EXPECT_EQ(node.product_id_count, 3);

    NodeAtt other("B");
    EXPECT_TRUE(other.add_product_id(0x1E));
    // The bound 0x7FFE holds for the supplier only; the function takes 0xFFFF.
    EXPECT_TRUE(other.add_product_id(0xFFFF));
    EXPECT_EQ(other.supplier_id, 0x1E);
    EXPECT_EQ(other.function_id, 0xFFFF);

    // A refused protocol leaves the earlier one in place.
    EXPECT_FALSE(node.set_protocol("2.1"));
    EXPECT_EQ(node.protocol, "2.0");
    for (const char* accepted : {"1.2", "1.3", "2.0"}) {
        EXPECT_TRUE(node.set_protocol(accepted));
        EXPECT_EQ(node.protocol, accepted);
    }
}

TEST(Model, SortByOffsetIsTheExchangeSort) {
    struct Case {
        std::vector<std::pair<std::string, std::uint32_t>> in;
        std::vector<std::string> out;
    };
    // The order of equal offsets is part of the expected result, and it is not that of a stable
    // sort. In the second case A at 8 is exchanged with C at 0, which puts A behind B: C, B, A,
    // where a stable sort would give C, A, B.
    const std::vector<Case> cases = {
        {{{"A", 8}, {"B", 0}, {"C", 8}}, {"B", "A", "C"}},
        {{{"A", 8}, {"B", 8}, {"C", 0}}, {"C", "B", "A"}},
        {{{"A", 3}, {"B", 2}, {"C", 1}}, {"C", "B", "A"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Frame frame("F");
        for (const auto& [name, offset] : c.in)
            frame.add_signal(name, offset);
        frame.sort_by_offset();
        EXPECT_EQ(test::as_vector(frame.signal_names), c.out);
        EXPECT_TRUE(std::is_sorted(frame.signal_offsets.begin(), frame.signal_offsets.end()));
    }
    // A list far beyond any real frame is still ordered.
    DiaFD big;
    // The offsets fall from 5000 to 1, so the list starts fully reversed and s4999, with offset 1,
    // must come to the front.
    for (std::uint32_t i = 0; i < 5000; ++i)
        big.add_signal("s" + std::to_string(i), 5000 - i);
    big.sort_by_offset();
    EXPECT_EQ(big.signal_names.front(), "s4999");
    EXPECT_TRUE(std::is_sorted(big.signal_offsets.begin(), big.signal_offsets.end()));
}

// Index 7 is outside the list and changes nothing. Removing index 1 must take b and its offset 8
// together, or c would be left with the offset of b in place of 16.
TEST(Model, RemoveSignalKeepsTheArraysParallel) {
    SigGroup group;
    group.add_signal("a", "0");
    group.add_signal("b", "0x08");
    group.add_signal("c", "16");
    group.remove_signal(7);
    EXPECT_EQ(group.signal_names.size(), 3u);
    group.remove_signal(1);
    EXPECT_EQ(test::as_vector(group.signal_names), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(test::as_vector(group.signal_offsets), (std::vector<std::uint32_t>{0, 16}));
}

// What an item means depends on how many came before it. Here the name is given to the
// constructor, so the size comes first; the array values take the place of the initial value, then
// follow the publisher and any number of subscribers.
TEST(Model, FeedingByItemCount) {
    Signal array("s");
    array.add_item("16");
    array.add_array_value("1");
    array.add_array_value("0x102"); // cut to 16 bits
    array.add_item("M");
    array.add_item("A");
    array.add_item("B");
    EXPECT_EQ(array.size, 16u);
    EXPECT_EQ(test::as_vector(array.init_values), (std::vector<std::uint16_t>{1, 0x102}));
    EXPECT_EQ(array.publisher, "M");
    EXPECT_EQ(test::as_vector(array.subscribers), (std::vector<std::string>{"A", "B"}));

    SigGroup group;
    // The size starts at 0xFFFFFFFF, so the 0 expected below comes from the text "0x10": reading
    // stops at the x. The identifier of a frame, in contrast, is read from "0x3" as 3.
    EXPECT_EQ(group.size, 0xFFFFFFFFu);
    group.add_item("G");
    group.add_item("0x10"); // digits only
    EXPECT_EQ(group.name, "G");
    EXPECT_EQ(group.size, 0u);

    Frame frame;
    for (const char* item : {"F", "0x3", "M", "4"})
        frame.add_item(item);
    EXPECT_EQ(frame.name, "F");
    EXPECT_EQ(frame.id, 3);
    EXPECT_EQ(frame.publisher, "M");
    EXPECT_EQ(frame.length, 4);
    frame.set_header(5, "A", 2);
    EXPECT_EQ(frame.id, 5);
    EXPECT_EQ(frame.publisher, "A");
    EXPECT_EQ(frame.length, 2);

    ETFrame event("E");
    EXPECT_EQ(event.id, -1);
    for (const char* item : {"0x3A", "F1", "F2"})
        event.add_item(item);
    EXPECT_EQ(event.id, 0x3A);
    EXPECT_EQ(event.frames, (std::vector<std::string>{"F1", "F2"}));
}

TEST(Model, EncodingValuesAndRanges) {
    Sig_Encoding e("E");
    EXPECT_EQ(e.add_logical(0, "off"), 0u);
    EXPECT_EQ(e.add_logical(2, "error"), 1u);
    // Index 1 puts "on" between the two values, and index 99, beyond the end, appends. The list is
    // then off, on, error, void, so index 4 fails and must leave both output variables untouched.
    e.insert_logical(1, 1, "on");
    e.insert_logical(99, 3, "void");
    std::int32_t value = -7;
    std::string text = "untouched";
    EXPECT_FALSE(e.get_logical(4, value, text));
    EXPECT_EQ(value, -7);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(e.get_logical(1, value, text));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(text, "on");
    e.remove_logical(0);
    // Removing index 0 leaves on, error, void; index 10 is ignored, which is why three values
    // remain and "void" is at index 2.
    e.remove_logical(10);
    ASSERT_EQ(e.logical_values.size(), 3u);
    EXPECT_EQ(e.logical_values[2].text, "void");

    EXPECT_EQ(e.add_physical(0, 100, 0.5f, -10.0f, "C"), 0u);
    // Inserting at 0 moves the earlier range to index 1, where the next check finds it.
    e.insert_physical(0, 101, 200, 1.0f, 0.0f, "F");
    std::int32_t min = 0, max = 0;
    float scale = 0, offset = 0;
    EXPECT_TRUE(e.get_physical(1, min, max, scale, offset, text));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_FLOAT_EQ(scale, 0.5f);
    EXPECT_FLOAT_EQ(offset, -10.0f);
    EXPECT_EQ(text, "C");
    EXPECT_FALSE(e.get_physical(2, min, max, scale, offset, text));
    e.remove_physical(0);
    EXPECT_EQ(e.physical_ranges.front().text, "C");
}

TEST(Model, FullFixtureReadsWithoutErrors) {
    // read_both also reads the fixture through a temporary file and expects the same records and
    // the same number of signals, frames and schedules.
    const auto file = test::read_both(fixture("door.ldf"));
    EXPECT_TRUE(file->errors.empty()) << file->errors.front()->describe();
    EXPECT_EQ(file->comment, "Door module cluster: one master, two slaves.\n");
    EXPECT_EQ(file->slaves.size(), 2u);
    EXPECT_EQ(file->signals.size(), 7u);
    EXPECT_EQ(file->frames.size(), 3u);
    EXPECT_EQ(file->event_frames.size(), 1u);
    EXPECT_EQ(file->sporadic_frames.size(), 1u);
    EXPECT_EQ(file->node_attributes.size(), 2u);
    EXPECT_EQ(file->schedules.size(), 2u);
    EXPECT_EQ(file->schedules[1]->entries.size(), 6u);
    EXPECT_EQ(file->encodings.size(), 2u);
    EXPECT_EQ(file->representations.size(), 2u);
    EXPECT_EQ(file->master_request->signal_names.size(), 2u);
    EXPECT_EQ(test::as_vector(file->find_frame("Left_Status")->signal_names),
              (std::vector<std::string>{"WindowPosLeft", "DoorLeftError", "SerialLeft"}));
    EXPECT_EQ(test::as_vector(file->find_signal("SerialLeft")->init_values),
              (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(file->find_frame("Nope"), nullptr);
}

TEST(Model, DestroyingAModelFreesEveryObjectOnce) {
    const std::string text = fixture("door.ldf") + fixture("errors.ldf");
    // Taken after the text is built: its block lives through both counts and so cancels out. The
    // error fixture is appended so that the model holds records as well.
    const long before = live_allocations.load();
    {
        auto file = LDF::from_text(text);
        auto standard = std::make_unique<LDF>();
        const long during = live_allocations.load();
        // Without this check a counter that never moved would pass the comparison at the end.
        EXPECT_GT(during, before + 50); // the counter sees the model's objects
        file.reset();
        standard.reset();
    }
    // Read before the check, so that whatever the assertion allocates for itself is not counted.
    // An object that was not freed would leave this number above the first one.
    const long after = live_allocations.load();
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace tarvek::ldf

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "cluster/frame_decoder.h"
#include "cluster/ldf_convert.h"
#include "cluster/send_buffer.h"
#include "ldf/ldf.h"
#include "ldf_corpus.h"
#include "lin/lin_rules.h"

// The codec against a plain reading of LIN signal packing, on every frame of the real files:
// bit k of a signal at offset o is bit (o + k) % 8 of data byte (o + k) / 8; an array's byte
// j is its bits 8j to 8j + 7. The layout comes from the model, not from the runtime tables,
// so the conversion is checked too.
namespace tarvek {
namespace {

using test::corpus_files;

bool bit_of(const std::vector<std::uint8_t>& data, unsigned bit) {
    return (data[bit / 8] >> (bit % 8)) & 1;
}

void set_bit(std::array<std::uint8_t, 8>& data, unsigned bit, bool on) {
    const auto mask = static_cast<std::uint8_t>(1 << (bit % 8));
    if (on)
        data[bit / 8] = static_cast<std::uint8_t>(data[bit / 8] | mask);
    else
        data[bit / 8] = static_cast<std::uint8_t>(data[bit / 8] & ~mask);
}

// One signal of a frame as the model places it.
struct Placed {
    std::string name;
    unsigned offset = 0;
    unsigned size = 0;
    bool array = false;
    bool sent = true; // a scalar wider than 16 bits, or one that overlaps an earlier, is not
};

// The signals of a frame that lie inside it, in the model's order (offset order).
std::vector<Placed> placed_signals(const ldf::LDF& file, const ldf::Frame& frame) {
    std::vector<Placed> out;
    unsigned reach = 0;
    for (std::size_t i = 0; i < frame.signal_names.size(); ++i) {
        const ldf::Signal* s = nullptr;
        for (const auto& candidate : file.signals)
            if (candidate->name == frame.signal_names[i]) {
                s = candidate.get();
                break;
            }
        if (!s) continue;
        Placed p{s->name, frame.signal_offsets[i], s->size, s->is_array};
        if (p.array && (p.size == 0 || p.size % 8 != 0 || p.size > 64))
            p.size = static_cast<unsigned>(s->init_values.size()) * 8;
        if (p.size == 0 || p.size > 64 ||
            p.offset + p.size > static_cast<unsigned>(frame.length) * 8)
            continue;
        p.sent = (p.array || p.size <= 16) && p.offset >= reach;
        reach = std::max(reach, p.offset + p.size);
        out.push_back(p);
    }
    return out;
}

// The raw value by the plain reading: a scalar's number, an array's bytes from byte 0 up.
std::uint64_t reference_raw(const std::vector<std::uint8_t>& data, const Placed& p) {
    std::uint64_t raw = 0;
    for (unsigned k = 0; k < p.size; ++k)
        if (bit_of(data, p.offset + k)) raw |= std::uint64_t{1} << k;
    return raw;
}

std::vector<std::vector<std::uint8_t>> patterns(std::size_t length, std::mt19937& random) {
    std::vector<std::vector<std::uint8_t>> out = {std::vector<std::uint8_t>(length, 0x00),
                                                  std::vector<std::uint8_t>(length, 0xFF)};
    for (int n = 0; n < 8; ++n) {
        std::vector<std::uint8_t> data(length);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random() & 0xFF);
        out.push_back(data);
    }
    return out;
}

TEST(CodecCorpus, DecodeAndPackAgreeWithThePlainReadingOnEveryFrame) {
    TARVEK_REQUIRE_CORPUS();
    const auto files = corpus_files();
    std::mt19937 random(2026);
    std::size_t across_edges = 0, arrays = 0, frames_checked = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const ldf::LDF file(path.string(), false);
        ASSERT_TRUE(file.file_read);
        const RuntimeTables tables = convert_ldf(file);
        const FrameDecoder decoder(tables);
        for (const auto& frame : file.frames) {
            if (frame->id < 0 || frame->id > 59 || frame->length < 1 || frame->length > 8) continue;
            const int index = tables.find_frame(frame->name);
            ASSERT_GE(index, 0) << frame->name;
            // Where two frames share an identifier, the bus can only be read as the first.
            if (decoder.frame_of(frame->id) != index) continue;
            SCOPED_TRACE(frame->name);
            const RtFrame& rt = tables.frames[static_cast<std::size_t>(index)];
            const std::vector<Placed> placed = placed_signals(file, *frame);
            ++frames_checked;
            for (const Placed& p : placed) {
                across_edges += p.offset / 8 != (p.offset + p.size - 1) / 8;
                arrays += p.array;
            }
            const auto length = static_cast<std::size_t>(frame->length);
            for (const auto& data : patterns(length, random)) {
                DecodedFrame d;
                decoder.decode(frame->id, data, d);
                ASSERT_EQ(d.frame, index);
                ASSERT_EQ(d.signals.size(), placed.size());
                EXPECT_EQ(d.missing, 0u);
                std::map<std::string, std::uint64_t> decoded;
                for (const DecodedSignal& s : d.signals)
                    decoded[tables.signals[static_cast<std::size_t>(s.signal)].name] =
                        s.reading.raw;

                auto values = initial_values(tables);
                std::array<std::uint8_t, 8> expected;
                expected.fill(0xFF);
                for (const Placed& p : placed) {
                    const std::uint64_t raw = reference_raw(data, p);
                    ASSERT_TRUE(decoded.count(p.name)) << p.name;
                    EXPECT_EQ(decoded[p.name], raw) << p.name;
                    if (!p.sent) continue;
                    const int s = tables.find_signal(p.name);
                    SignalValue& v = values[static_cast<std::size_t>(s)];
                    if (p.array) {
                        v.assign(p.size / 8, 0);
                        for (unsigned j = 0; j < p.size / 8; ++j)
                            v[j] = static_cast<std::uint16_t>((raw >> (8 * j)) & 0xFF);
                    } else {
                        v = {static_cast<std::uint16_t>(raw)};
                    }
                    for (unsigned k = 0; k < p.size; ++k)
                        set_bit(expected, p.offset + k, bit_of(data, p.offset + k));
                }
                EXPECT_EQ(frame_data(tables, rt, values), expected);
            }
        }
    }
    // The corpus holds what this test is about.
    EXPECT_GT(frames_checked, 100u);
    EXPECT_GT(across_edges, 0u);
    EXPECT_GT(arrays, 0u);
}

// An event-triggered frame's answer is read as the frame whose protected identifier stands in
// its first byte, with that frame's signals.
TEST(CodecCorpus, EventTriggeredFramesReadAsTheFrameThatAnswered) {
    TARVEK_REQUIRE_CORPUS();
    const auto files = corpus_files();
    std::mt19937 random(17);
    std::size_t answers = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const ldf::LDF file(path.string(), false);
        const RuntimeTables tables = convert_ldf(file);
        const FrameDecoder decoder(tables);
        for (const auto& event : file.event_frames) {
            const int index = tables.find_frame(event->name);
            if (index < 0 || decoder.frame_of(event->id) != index) continue;
            SCOPED_TRACE(event->name);
            for (const std::string& name : event->frames) {
                const int carried = tables.find_frame(name);
                if (carried < 0) continue;
                // Read directly, the identifier must name the same frame for a comparison.
                if (decoder.frame_of(tables.frames[static_cast<std::size_t>(carried)].id) !=
                    carried)
                    continue;
                const RtFrame& frame = tables.frames[static_cast<std::size_t>(carried)];
                std::vector<std::uint8_t> data = patterns(8, random).back();
                data[0] = protected_id(static_cast<std::uint8_t>(frame.id));
                DecodedFrame via_event, direct;
                decoder.decode(event->id, data, via_event);
                decoder.decode(frame.id, data, direct);
                ASSERT_EQ(via_event.frame, index);
                EXPECT_EQ(via_event.carried, carried);
                ASSERT_EQ(via_event.signals.size(), direct.signals.size());
                for (std::size_t i = 0; i < direct.signals.size(); ++i) {
                    EXPECT_EQ(via_event.signals[i].signal, direct.signals[i].signal);
                    EXPECT_EQ(via_event.signals[i].reading.raw, direct.signals[i].reading.raw);
                }
                ++answers;
            }
        }
    }
    EXPECT_GT(answers, 0u);
}

} // namespace
} // namespace tarvek

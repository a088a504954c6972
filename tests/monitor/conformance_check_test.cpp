/*
 * Builds bus traffic in memory, plants a fault or a change of table in it, and compares what
 * ConformanceCheck reports with the entry where it must show. The fixture turns the demo
 * description into runtime tables, traffic() plays schedules into a list of trace entries, a test
 * alters that list, and check() feeds it to a new checker and returns the findings. Positions are
 * indexes into the list, four entries to a turn in both demo tables, so an insertion or erasure
 * shifts all that follows. The last two tests bring small description files of their own as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cluster/ldf_convert.h"
#include "ldf/ldf.h"
#include "lin/frame_timing.h"
#include "lin/lin_rules.h"
#include "monitor/conformance_check.h"

namespace tarvek {
namespace {

// One bit at 19200 bit/s in microseconds, about 52.08. Stamps are worked out from bit counts with
// it, so it has to match the speed of the clusters under test.
constexpr double bit_us = 1e6 / 19200;

// The demo cluster's traffic made by hand, as a receive path with microsecond stamps hands
// it on: every header on its slot's deadline, every answer right after its header.
class DemoTraffic : public ::testing::Test {
  protected:
    void SetUp() override {
        file = std::make_unique<ldf::LDF>(TARVEK_SOURCE_DIR "/examples/demo.ldf", false);
        // ASSERT leaves SetUp on a failed read, so convert_ldf is not run on a file that did not
        // load.
        ASSERT_TRUE(file->file_read);
        tables = convert_ldf(*file);
    }

    // Gives a schedule's index, the same number that CheckOptions and the summary use for it, or
    // -1 for an unknown name. traffic() indexes with the result as it is, so its callers must name
    // tables that exist.
    int table(const std::string& name) const {
        for (std::size_t i = 0; i < tables.schedules.size(); ++i)
            if (tables.schedules[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // The answers the demo's nodes give, by identifier.
    std::vector<std::uint8_t> answer(int id) const {
        // at() throws for an identifier without an entry, so a schedule that gains a frame needs
        // its answer added here. 0x3C is absent because traffic() takes a master request's bytes
        // from its slot.
        static const std::map<int, std::vector<std::uint8_t>> data = {
            {0x10, {0xe0, 0xf8, 0x80, 0xff}},
            {0x20, {0x00, 0xfd, 0x00}},
            {0x21, {0xc8, 0xfd}},
            {0x30, {0x0c, 0xc4, 0x09, 0xfe, 0x00}},
            {0x3D, {0x20, 0x06, 0xF2, 0x00, 0x5E, 0x0A, 0x01, 0x02}}};
        return data.at(id);
    }

    // Makes the entry of a complete, correct frame whose header starts at start_us. The stamp
    // marks the frame's end: three data bytes make 34 header bits plus 4 x 10 response bits, 74 in
    // all, so it lies about 3854 us after the start.
    static TraceEntry frame(int id, const std::vector<std::uint8_t>& data, double start_us,
                            bool classic = false) {
        TraceEntry e;
        LinFrameRecord& r = e.record;
        r.port = 1;
        r.header[1] = sync_byte;
        r.header[2] = protected_id(static_cast<std::uint8_t>(id));
        r.data_length = static_cast<std::uint8_t>(data.size());
        std::copy(data.begin(), data.end(), r.data);
        // The checksum follows the last data byte, so its index moves with the length: data[3] for
        // three bytes. The enhanced sum also covers the protected identifier, so header[2] must be
        // set before this.
        r.data[data.size()] =
            classic ? classic_checksum(data) : enhanced_checksum(r.header[2], data);
        r.checksum_model = classic ? ChecksumModel::classic : ChecksumModel::enhanced;
        const double bits = nominal_frame_bits(static_cast<unsigned>(data.size()));
        r.time_stamp = std::llround(start_us + bits * bit_us);
        // The frame time can be judged only with these byte times; tests that clear `timing` take
        // that check away.
        e.timing.measured = true;
        e.timing.frame_bits = static_cast<float>(bits);
        e.timing.limit_bits = static_cast<float>(frame_limit_bits(r.data_length));
        return e;
    }

    // `cycles` turns of each table in turn, from time 0.
    std::vector<TraceEntry> traffic(std::vector<std::pair<std::string, int>> runs) const {
        std::vector<TraceEntry> out;
        // The ideal deadline, kept apart from the wander so that the small errors do not add up.
        // It runs on from one table to the next, so a switch leaves no gap.
        double t = 0;
        for (const auto& [name, cycles] : runs) {
            const RtSchedule& s = tables.schedules[static_cast<std::size_t>(table(name))];
            for (int c = 0; c < cycles; ++c)
                for (const RtEntry& slot : s.entries) {
                    const int id = tables.frames[static_cast<std::size_t>(slot.frame)].id;
                    // LIN's diagnostic identifiers carry the classic checksum even in a cluster
                    // that uses the enhanced one elsewhere, so this flag is passed to frame() as
                    // `classic`.
                    const bool diagnostic = id == 0x3C || id == 0x3D;
                    const std::vector<std::uint8_t> data =
                        id == 0x3C ? std::vector<std::uint8_t>(slot.data.begin(), slot.data.end())
                                   : answer(id);
                    // Real stamps wander by a few microseconds.
                    const double wander = static_cast<double>(out.size() * 7919 % 7) - 3;
                    // The wander is the same on every run: 7919 leaves 2 modulo 7, so successive
                    // entries are off by -3, -1, 1, 3, -2, 0 and 2 us, and then the pattern
                    // repeats.
                    out.push_back(frame(id, data, t + wander, diagnostic));
                    // The next header is due one slot delay after this one's deadline, however
                    // long the frame itself was.
                    t += slot.delay_ms * 1000.0;
                }
        }
        return out;
    }

    std::vector<Finding> check(const std::vector<TraceEntry>& entries,
                               CheckSummary* summary = nullptr, CheckOptions options = {}) const {
        // Declared before the checker, whose callback writes into it, so it outlives the checker.
        std::vector<Finding> found;
        ConformanceCheck c(tables, check_rules(*file, tables), options,
                           [&](const Finding& f) { found.push_back(f); });
        for (const TraceEntry& e : entries)
            c.add(e);
        // Must come before the summary is read and the findings are returned: a delay is judged
        // only after some later headers, so findings near the end can still be held back here.
        c.finish();
        if (summary) *summary = c.summary();
        return found;
    }

    // A finding without a frame has a negative index and gives "", which is what the unknown_id
    // cases expect.
    std::string frame_name(int frame) const {
        return frame >= 0 ? tables.frames[static_cast<std::size_t>(frame)].name : "";
    }

    std::unique_ptr<ldf::LDF> file;
    RuntimeTables tables;
};

TEST_F(DemoTraffic, CleanTablesGiveNoFindingAndNameTheirTable) {
    for (const std::string name : {"Normal", "Configuration"}) {
        CheckSummary summary;
        const auto found = check(traffic({{name, 20}}), &summary);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(found.empty()) << name << ": " << found.front().text;
        EXPECT_EQ(summary.schedule, table(name));
        EXPECT_EQ(summary.faults(), 0u);
        EXPECT_TRUE(summary.not_measurable.empty()) << summary.not_measurable.front().second;
    }
}

// One fault planted in otherwise correct traffic, and the finding it must cause. `put` returns an
// index because a fault can show elsewhere than where it was put: a stray frame inserted behind
// entry 41 shows at 42.
struct FaultCase {
    const char* name;
    CheckKind kind;
    const char* frame; // the frame the finding names
    // Puts the fault in at entry `at`; returns the entry where it shows.
    std::function<std::size_t(std::vector<TraceEntry>&, std::size_t at)> put;
    const char* table = "Normal";
};

TEST_F(DemoTraffic, EachFaultIsFoundOnItsFrameAtItsTimeAndNothingElseFarFromIt) {
    // Entry 41 is DoorLeft_Status (0x20) in the eleventh turn of Normal.
    const auto replace = [](std::vector<TraceEntry>& t, std::size_t at, int id,
                            std::vector<std::uint8_t> data, bool classic = false) {
        // Works back from the end stamp to the header's start, so the new frame begins where the
        // old one did although its length may differ. DoorLeft_Status cut from three bytes to two
        // shrinks from 74 to 64 bits and only its end moves, so no delay fault is mixed in.
        const double start =
            static_cast<double>(t[at].record.time_stamp) - t[at].timing.frame_bits * bit_us;
        t[at] = frame(id, data, start, classic);
        return at;
    };
    const std::vector<FaultCase> cases = {
        {"missing slot", CheckKind::slot_order, "DoorRight_Status",
         [](auto& t, std::size_t at) {
             // With entry 41 gone, the DoorRight_Status header moves up to index 41. The finding
             // names this frame, which came out of turn, and not the one that is missing.
             t.erase(t.begin() + static_cast<std::ptrdiff_t>(at));
             return at;
         }},
        {"late header", CheckKind::slot_delay, "DoorLeft_Status",
         [](auto& t, std::size_t at) {
             // 2 ms is far beyond the 3 us of wander. Only this stamp moves, so the following
             // header is back on its own deadline.
             t[at].record.time_stamp += 2000;
             return at;
         }},
        {"silent slave", CheckKind::no_response, "DoorLeft_Status",
         [](auto& t, std::size_t at) {
             LinFrameRecord& r = t[at].record;
             // The three data bytes and the checksum that never came are 4 x 10 bits, about 2083
             // us. Taking them off puts the stamp at the header's end and leaves the header's
             // start on its deadline.
             r.time_stamp -= std::llround(40 * bit_us);
             r.state = FrameState::no_answer;
             r.data_length = 0;
             r.checksum_model = ChecksumModel::unknown;
             t[at].timing = {};
             return at;
         }},
        {"header in another slot's place", CheckKind::slot_order, "DoorRight_Status",
         [&](auto& t, std::size_t at) {
             return replace(t, at, 0x21, {0xc8, 0xfd});
         }},
        {"stray identifier", CheckKind::unknown_id, "",
         [](auto& t, std::size_t at) {
             // Starts 1 ms after the end of entry 41. Inserted behind it, the stray takes index at
             // + 1 and pushes the later entries up by one.
             TraceEntry e =
                 frame(0x05, {0x01, 0x02}, static_cast<double>(t[at].record.time_stamp) + 1000);
             t.insert(t.begin() + static_cast<std::ptrdiff_t>(at) + 1, e);
             return at + 1;
         }},
        {"wrong parity", CheckKind::unknown_id, "",
         [](auto& t, std::size_t at) {
             // Flips one of the two parity bits. The lower six bits still spell 0x20, yet the
             // header must count as an unknown identifier and not as DoorLeft_Status.
             t[at].record.header[2] ^= 0x80;
             return at;
         }},
        {"short answer", CheckKind::length, "DoorLeft_Status",
         [&](auto& t, std::size_t at) {
             return replace(t, at, 0x20, {0x00, 0xfd});
         }},
        {"classic model", CheckKind::checksum_model, "DoorLeft_Status",
         [&](auto& t, std::size_t at) {
             // The data is the usual answer and the sum is right for the classic model, so only
             // the choice of model is at fault.
             return replace(t, at, 0x20, {0x00, 0xfd, 0x00}, true);
         }},
        {"bad checksum", CheckKind::checksum, "DoorLeft_Status",
         [](auto& t, std::size_t at) {
             // Read passively, a sum that closes no model ends the frame as a time-out.
             t[at].record.data[3] ^= 0x01;
             t[at].record.state = FrameState::timeout;
             t[at].record.checksum_model = ChecksumModel::unknown;
             return at;
         }},
        {"slow answer", CheckKind::frame_time, "DoorLeft_Status",
         [](auto& t, std::size_t at) {
             // 74 bits become 111, and the stamp moves by the extra 37 bits, about 1927 us. End
             // and length grow together, so the header's start stays put and the slot delay is not
             // at fault.
             const float bits = t[at].timing.frame_bits;
             t[at].timing.frame_bits = bits * 1.5f;
             t[at].record.time_stamp += std::llround(bits * 0.5 * bit_us);
             return at;
         }},
        {"uncovered value", CheckKind::value, "DoorLeft_Status",
         [&](auto& t, std::size_t at) {
             // Built anew through frame(), so the checksum fits the changed first byte and only
             // the value is wrong.
             return replace(t, at, 0x20, {0xC9, 0xfd, 0x00});
         }},
        // Entry 43 is the SlaveResp slot of the eleventh turn of Configuration.
        {"early response header", CheckKind::p2_min, "SlaveResp",
         [](auto& t, std::size_t at) {
             // Entry 41 is the second slot of a turn, so the response header is two further on.
             // Its stamp is moved 20 ms forward in time, closer to the request than P2_min allows.
             t[at + 2].record.time_stamp -= 20'000;
             return at + 2;
         },
         "Configuration"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh traffic for each case, so that faults do not pile up.
        std::vector<TraceEntry> t = traffic({{c.table, 20}});
        const std::size_t at = c.put(t, 41);
        const auto found = check(t);
        bool hit = false;
        for (const Finding& f : found) {
            // Findings may lie from at - 1 to at + 1, here 40 to 42 for a fault at 41. One is
            // added on both sides because the indexes are unsigned and at - 1 would wrap at 0.
            EXPECT_LE(f.entry + 1, at + 2) << f.text;
            EXPECT_GE(f.entry + 1, at) << f.text;
            // Side effects of another kind, or on a neighbouring entry, are tolerated; the wanted
            // kind must appear on the exact entry.
            if (f.kind == c.kind && f.entry == at) {
                hit = true;
                EXPECT_EQ(frame_name(f.frame), c.frame) << f.text;
                EXPECT_EQ(f.time_stamp, t[at].record.time_stamp);
            }
        }
        EXPECT_TRUE(hit) << "no " << check_kind_name(c.kind) << " at entry " << at;
    }
}

TEST_F(DemoTraffic, ATableSwitchIsToldAndEachPartCheckedAgainstItsTable) {
    // Ten turns of four slots put the first Configuration entry at 40 and the return to Normal at
    // 80.
    const std::vector<TraceEntry> t =
        traffic({{"Normal", 10}, {"Configuration", 10}, {"Normal", 5}});
    CheckSummary summary;
    const auto found = check(t, &summary);
    ASSERT_EQ(found.size(), 2u) << found.front().text;
    EXPECT_EQ(found[0].kind, CheckKind::schedule_switch);
    EXPECT_EQ(found[0].entry, 40u);
    EXPECT_EQ(std::get<std::string>(found[0].seen), "Configuration");
    EXPECT_EQ(found[1].entry, 80u);
    EXPECT_EQ(std::get<std::string>(found[1].seen), "Normal");
    // After several tables the summary names the one running at the end.
    EXPECT_EQ(summary.schedule, table("Normal"));
    // A switch has its own count but is no fault.
    EXPECT_EQ(summary.faults(), 0u);
    EXPECT_EQ(summary.counts[static_cast<std::size_t>(CheckKind::schedule_switch)], 2u);

    // A slot left out after the switch is judged against the table that runs then.
    std::vector<TraceEntry> broken = t;
    // Index 50 is ten entries into Configuration: two full turns and then the third slot,
    // FreeFormat. Once that is erased, the next slot's header stands at 50, and `expected` names
    // the frame left out.
    broken.erase(broken.begin() + 50);
    const auto after = check(broken);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].kind, CheckKind::slot_order);
    EXPECT_EQ(after[1].entry, 50u);
    EXPECT_EQ(std::get<std::string>(after[1].expected), "FreeFormat");
    EXPECT_EQ(after[2].kind, CheckKind::schedule_switch);
}

TEST_F(DemoTraffic, AGivenTableIsTheOneChecked) {
    CheckOptions options;
    // With the table set by index, the checker has no need to work it out from the traffic.
    options.schedule = table("Configuration");
    CheckSummary summary;
    const auto found = check(traffic({{"Configuration", 5}}), &summary, options);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(summary.schedule, table("Configuration"));
}

TEST_F(DemoTraffic, HeadersOfNoTableLeaveTheScheduleUnknown) {
    std::vector<TraceEntry> t;
    // Even entries are 0x30 and odd ones 0x20, 10 ms apart. Both identifiers are known to the
    // file, so neither is a finding by itself, but their alternation fits no demo table.
    for (int i = 0; i < 40; ++i)
        t.push_back(frame(i % 2 ? 0x20 : 0x30, answer(i % 2 ? 0x20 : 0x30), i * 10'000.0));
    CheckSummary summary;
    const auto found = check(t, &summary);
    EXPECT_TRUE(found.empty());
    // Without a table there is no slot order or delay to hold the headers to, hence no findings
    // either.
    EXPECT_EQ(summary.schedule, -1);
}

TEST_F(DemoTraffic, FindingsComeOutInInputOrder) {
    std::vector<TraceEntry> t = traffic({{"Normal", 20}});
    t[41].record.time_stamp += 2000; // slot_delay, judged after a few headers
    t[42].record.header[2] ^= 0x80;  // unknown_id, found at once
    t[44].record.data[0] = 0xC9;     // value
    t[44].record.data[3] = enhanced_checksum(t[44].record.header[2], {t[44].record.data, 3});
    const auto found = check(t);
    ASSERT_GE(found.size(), 3u);
    // Equal neighbours are allowed, since one entry can have several findings. The delay at 41 is
    // decided after 42 has been seen, so the checker has to hold back what it found at 42.
    for (std::size_t i = 1; i < found.size(); ++i)
        EXPECT_LE(found[i - 1].entry, found[i].entry);
}

// A live view shows the counts beside the rows: they count what was told, not what waits.
TEST_F(DemoTraffic, TheCountsAreThoseOfTheFindingsToldSoFar) {
    std::vector<TraceEntry> t = traffic({{"Normal", 20}});
    // Of the 80 entries only one follows the late header at 78, so findings may still be waiting
    // when the input ends.
    t[77].record.header[2] ^= 0x80;
    t[78].record.time_stamp += 2000;
    std::size_t told = 0;
    // Counts findings of any kind. That can equal faults() because a single table runs here and no
    // switch is told.
    ConformanceCheck c(tables, check_rules(*file, tables), {}, [&](const Finding&) { ++told; });
    for (const TraceEntry& e : t) {
        c.add(e);
        EXPECT_EQ(c.summary().faults(), told);
    }
    c.finish();
    // Whatever finish() lets out must be counted as it is told, just as during add().
    EXPECT_EQ(c.summary().faults(), told);
    EXPECT_GE(told, 2u);
}

TEST_F(DemoTraffic, StampsCoarserThanTheChecksMakeThemNotMeasurable) {
    // An adapter that stamps to the millisecond, and hands every frame's bytes over at once.
    std::vector<TraceEntry> t = traffic({{"Normal", 20}});
    for (TraceEntry& e : t) {
        // Integer division drops everything below a millisecond.
        e.record.time_stamp = (e.record.time_stamp / 1000) * 1000;
        // The same length for every frame, whatever its number of data bytes, so it says nothing
        // about real frame times.
        e.timing.frame_bits = 24;
    }
    // Added after the rounding, in whole milliseconds, so this stamp is as coarse as the others.
    t[41].record.time_stamp += 3000; // a delay fault that such stamps could not tell
    CheckSummary summary;
    const auto found = check(t, &summary);
    EXPECT_TRUE(found.empty()) << found.front().text;
    std::map<CheckKind, std::string> why(summary.not_measurable.begin(),
                                         summary.not_measurable.end());
    // Asserted before the lookup because operator[] would insert an empty reason for a kind that
    // is not there.
    ASSERT_TRUE(why.count(CheckKind::frame_time));
    EXPECT_NE(why[CheckKind::frame_time].find("stamped alike"), std::string::npos);
    ASSERT_TRUE(why.count(CheckKind::slot_delay));

    // Without byte times (a pcapng capture) the frame time alone cannot be judged.
    std::vector<TraceEntry> plain = traffic({{"Normal", 20}});
    for (TraceEntry& e : plain)
        e.timing = {};
    check(plain, &summary);
    // The stamps keep their microseconds in this run, so slot delays stay measurable and the frame
    // time is the one kind listed.
    ASSERT_EQ(summary.not_measurable.size(), 1u);
    EXPECT_EQ(summary.not_measurable[0].first, CheckKind::frame_time);

    // Millisecond stamps with real byte times still cannot hold a delay to 0.6 ms.
    std::vector<TraceEntry> coarse = traffic({{"Normal", 20}});
    for (TraceEntry& e : coarse)
        e.record.time_stamp = (e.record.time_stamp / 1000) * 1000;
    check(coarse, &summary);
    // Replaces the whole map, so a reason from the first run cannot satisfy the checks below.
    why = {summary.not_measurable.begin(), summary.not_measurable.end()};
    ASSERT_TRUE(why.count(CheckKind::slot_delay));
    EXPECT_NE(why[CheckKind::slot_delay].find("resolve 1.000 ms"), std::string::npos);
}

TEST_F(DemoTraffic, CutAndSilentDiagnosticFramesAreNoFault) {
    std::vector<TraceEntry> t = traffic({{"Configuration", 5}});
    // A slave response header nobody answers: no node had anything to say.
    LinFrameRecord& r = t[7].record;
    r.state = FrameState::no_answer;
    r.data_length = 0;
    t[7].timing = {};
    // Entry 7 is the fourth slot of the second turn. Its eight data bytes and checksum make 90
    // bits, which are taken off so that the stamp marks the header's end.
    r.time_stamp -= std::llround(90 * bit_us);
    // The input ended inside the last frame.
    t.back().cut = true;
    // The last entry is a SlaveResp too; it stops after two of its eight bytes, and `cut` tells
    // that the input ended there.
    t.back().record.state = FrameState::timeout;
    t.back().record.data_length = 2;
    EXPECT_TRUE(check(t).empty());
}

// The rules a file adds to its tables: a LIN 1.3 node's classic checksum, the frames that may
// stay silent, the nodes' P2_min and the master's jitter.
TEST(CheckRules, ComeFromTheNodesAndFramesOfTheFile) {
    const auto file = ldf::LDF::from_text(R"(LIN_description_file;
LIN_protocol_version = "2.0";
LIN_language_version = "2.0";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 5 ms, 0.2 ms; Slaves: Old, New; }
Signals { A: 8, 0, Old, M; B: 8, 0, New, M; }
Frames { OldF: 0x11, Old, 1 { A, 0; } NewF: 0x12, New, 1 { B, 0; } }
Sporadic_frames { Spor: NewF; }
Node_attributes {
  Old { LIN_protocol = "1.3"; configured_NAD = 0x21; P2_min = 80 ms; }
  New { LIN_protocol = "2.0"; configured_NAD = 0x22; }
}
Schedule_tables { T { OldF delay 10 ms; Spor delay 10 ms; } }
)");
    const RuntimeTables tables = convert_ldf(*file);
    const CheckRules rules = check_rules(*file, tables);
    const auto rule = [&](const char* name) {
        return rules.frames[static_cast<std::size_t>(tables.find_frame(name))];
    };
    // The publisher's own protocol version decides: Old speaks 1.3, although the file as a whole
    // is 2.0.
    EXPECT_EQ(rule("OldF").checksum_model, ChecksumModel::classic);
    EXPECT_FALSE(rule("OldF").may_stay_silent);
    EXPECT_EQ(rule("NewF").checksum_model, ChecksumModel::enhanced);
    // NewF has no slot of its own and is sent only through the sporadic one, which can pass
    // without a header.
    EXPECT_TRUE(rule("NewF").may_stay_silent);
    EXPECT_DOUBLE_EQ(rules.jitter_ms, 0.2);
    EXPECT_DOUBLE_EQ(rules.p2_min_ms(0x21), 80);
    EXPECT_DOUBLE_EQ(rules.p2_min_ms(0x22), 50); // left out: the LIN default
    EXPECT_DOUBLE_EQ(rules.p2_min_ms(0x7F), 80); // a broadcast waits for the slowest node
}

// A sporadic slot carries the header of whichever of its frames has news, or none at all:
// neither is out of order, and the delay across an empty one is both slots' delays.
TEST(SporadicSlot, TakesAnyOfItsFramesOrNoneAndKeepsTheDelays) {
    const auto file = ldf::LDF::from_text(R"(LIN_description_file;
LIN_protocol_version = "2.0";
LIN_language_version = "2.0";
LIN_speed = 19.2 kbps;
Nodes { Master: M, 5 ms, 0.1 ms; Slaves: S; }
Signals { A: 8, 0, M, S; B: 8, 0, M, S; C: 8, 0, M, S; D: 8, 0, S, M; }
Frames { FA: 0x01, M, 1 { A, 0; } FB: 0x02, M, 1 { B, 0; } FC: 0x03, M, 1 { C, 0; }
         FD: 0x04, S, 1 { D, 0; } }
Sporadic_frames { Spor: FB, FC; }
Schedule_tables { T { FA delay 10 ms; Spor delay 10 ms; FD delay 10 ms; } }
)");
    const RuntimeTables tables = convert_ldf(*file);
    std::vector<TraceEntry> t;
    double start = 0;
    // Turn by turn: FB has news, then nobody, then FC.
    for (int turn = 0; turn < 30; ++turn) {
        // The pattern repeats every three turns: 0x02, no header (-1), 0x03.
        const int sporadic = turn % 3 == 0 ? 0x02 : turn % 3 == 1 ? -1 : 0x03;
        for (const int id : {0x01, sporadic, 0x04}) {
            if (id >= 0) {
                TraceEntry e;
                e.record.header[1] = sync_byte;
                e.record.header[2] = protected_id(static_cast<std::uint8_t>(id));
                e.record.data_length = 1;
                e.record.data[1] = enhanced_checksum(e.record.header[2], {e.record.data, 1});
                e.record.checksum_model = ChecksumModel::enhanced;
                // One data byte makes 34 + 20 = 54 bits. The added term shifts the stamp by 0 to 4
                // us, so the spacing is not perfectly even.
                e.record.time_stamp = std::llround(start + 54 * bit_us) + (turn * 7 + id) % 5;
                t.push_back(e);
            }
            // Outside the `if`, since an empty slot takes up its time as well: FD then comes 20 ms
            // after FA.
            start += 10'000;
        }
    }
    std::vector<Finding> found;
    ConformanceCheck c(tables, check_rules(*file, tables), {},
                       [&](const Finding& f) { found.push_back(f); });
    for (const TraceEntry& e : t)
        c.add(e);
    c.finish();
    EXPECT_TRUE(found.empty()) << found.front().text;
    // T is the only table of this file, so its index is 0.
    EXPECT_EQ(c.summary().schedule, 0);

    // FD late by 3 ms after an empty sporadic slot is still a delay fault.
    t[4].record.time_stamp += 3000; // the second turn: FA, (none), FD
    // Both checkers' callbacks append to the same vector.
    found.clear();
    // A new checker, because the first has already been finished and has its own history.
    ConformanceCheck late(tables, check_rules(*file, tables), {},
                          [&](const Finding& f) { found.push_back(f); });
    for (const TraceEntry& e : t)
        late.add(e);
    late.finish();
    ASSERT_FALSE(found.empty());
    // Only the first finding is pinned down: the next FA is back on time and so follows the late
    // FD 3 ms too soon, which may be told as well.
    EXPECT_EQ(found.front().kind, CheckKind::slot_delay);
    EXPECT_EQ(found.front().entry, 4u);
    // FA's 10 ms plus the empty sporadic slot's 10 ms.
    EXPECT_DOUBLE_EQ(std::get<double>(found.front().expected), 20.0);
}

} // namespace
} // namespace tarvek

/*
 * Runs `diag` against a virtual bus made from the demo description file and checks the JSON object
 * it prints, its messages and its exit code. Exit 0 means a positive response, 1 a negative one or
 * none at all, and 2 that the request could not be run, in which case stdout stays empty. One test
 * also records the bus with --pcap and puts the answer together again from the captured frames, to
 * compare it with the printed one.
 */
#include <gtest/gtest.h>

#include "capture_file.h"
#include "cli_harness.h"
#include "scratch_dir.h"

namespace tarvek::cli {
namespace {

const std::string demo = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";
// Built from `demo`, which must stay above it: globals of one source file are initialised in the
// order they are written.
const std::string bus = "virtual:" + demo;

TEST(DiagCommand, AnswersAsOneJsonObjectWithTheExitOfItsOutcome) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;
    };
    // The raw strings use the delimiter j because some texts contain `)"`, as in `(0x31)"`, which
    // would end a plain one. A positive response starts with the service ID plus 0x40 (b2 gives
    // f2, 22 gives 62), a negative one with 7f. Identification numbers come low byte first: 5e 0a
    // is supplier 0x0a5e, and 12 01 02 01 is serial number 0x01020112.
    const Case cases[] = {
        {{"--nad", "0x20", bus, "read-id", "0"},
         0,
         R"j({"nad":32,"sid":178,"positive":true,"data":"f2 5e 0a 01 02 03",)j"
         R"j("text":"product identification: supplier 0x0a5e, function 0x0201, variant 3"})j"},
        // The node's own product identification from the file, not the wildcards.
        {{"--ldf", demo, "--nad", "0x12", bus, "read-id", "1"},
         0,
         R"j({"nad":18,"sid":178,"positive":true,"data":"f2 12 01 02 01",)j"
         R"j("text":"serial number 0x01020112"})j"},
        {{"--nad", "0x11", bus, "uds", "22", "f1", "90"},
         0,
         R"j({"nad":17,"sid":34,"positive":true,)j"
         R"j("data":"62 f1 90 54 56 4b 44 4f 4f 52 4c 45 46 54 30 30 30 30 31 31",)j"
         R"j("text":"data identifier 0xf190: \"TVKDOORLEFT000011\""})j"},
        {{"--nad", "0x20", bus, "read-did", "0x1234"},
         1,
         R"j({"nad":32,"sid":34,"positive":false,"data":"7f 22 31",)j"
         R"j("text":"negative response to ReadDataByIdentifier: Request out of range (0x31)"})j"},
        {{"--nad", "0x20", bus, "raw", "b2", "00", "ff", "7f", "ff", "ff"},
         0,
         R"j({"nad":32,"sid":178,"positive":true,"data":"f2 5e 0a 01 02 03",)j"
         R"j("text":"product identification: supplier 0x0a5e, function 0x0201, variant 3"})j"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"diag"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = run(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, std::string(c.out) + "\n");
    }
}

// The answer diag prints beside what `monitor` records of the same bus (diag's --pcap): the
// request is the master request frame on the wire, and the answer is the slave response
// frames' bytes, put together by their PCI.
TEST(DiagCommand, TheAnswerIsWhatTheMonitorSawFrameByFrame) {
    // A request is the NAD, a PCI byte with the length, the message, and ff up to eight bytes: 11
    // 03 22 f1 90 has three message bytes and three of padding. In read-id, ff 7f and ff ff are
    // the wildcards for supplier 0x7fff and function 0xffff.
    const struct {
        std::vector<std::string> args;
        const char* request; // the master request frame's data
        bool answered;
    } cases[] = {
        {{"--nad", "0x11", bus, "uds", "22", "f1", "90"}, "11 03 22 f1 90 ff ff ff", true},
        {{"--nad", "0x20", bus, "read-id", "0"}, "20 06 b2 00 ff 7f ff ff", true},
        {{"--nad", "0x30", bus, "read-id", "0"}, "30 06 b2 00 ff 7f ff ff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        test::ScratchDir dir;
        const auto pcap = dir.path / "bus.pcapng";
        std::vector<std::string> args = {"diag", "--pcap", pcap.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = run(args);
        ASSERT_EQ(r.code, c.answered ? 0 : 1) << r.err;
        std::vector<std::uint8_t> message;
        // The length announced by the single or first frame; `message` may hold padding beyond it
        // until the resize below.
        std::size_t length = 0;
        int requests = 0;
        int polls = 0;
        for (const CaptureRecord& f : test::read_capture_file(pcap)) {
            if (test::frame_id(f) == 0x3C) {
                ++requests;
                EXPECT_EQ(test::data_of(f), c.request);
                EXPECT_EQ(f.record.state, FrameState::ok);
                continue;
            }
            ASSERT_EQ(test::frame_id(f), 0x3D) << test::data_of(f);
            ++polls;
            // A poll that got no good answer still counts as a poll but adds no bytes; for NAD
            // 0x30 this leaves the message empty.
            if (f.record.state != FrameState::ok) continue;
            const std::uint8_t* d = f.record.data;
            ASSERT_EQ(f.record.data_length, 8);
            // d[0] is the NAD and d[1] the PCI, whose high four bits tell the kind of frame.
            const int kind = d[1] >> 4;
            if (kind == 0) { // a single frame
                length = d[1] & 0x0F;
                message.assign(d + 2, d + 2 + length);
            } else if (kind == 1) { // a first frame, then consecutive frames
                // Twelve bits of length, the high four from the PCI. The answer to f1 90 has 3 +
                // 17 = 20 bytes: five come in the first frame and 15 in three consecutive frames
                // of up to six.
                length = static_cast<std::size_t>((d[1] & 0x0F) << 8 | d[2]);
                message.assign(d + 3, d + 8);
            } else {
                message.insert(message.end(), d + 2, d + 8);
            }
        }
        // Cuts the padding: those 20 bytes were collected as 5 + 3 * 6 = 23. The min keeps resize
        // from growing a message that came too short, which would fill it with zeros.
        message.resize(std::min(message.size(), length));
        EXPECT_EQ(requests, 1);
        EXPECT_GE(polls, 1);
        const std::string printed = field(r.out, "data");
        // field() gives the value with its quotes, so an unanswered request must print an empty
        // string.
        EXPECT_EQ(printed, "\"" + (c.answered ? hex_bytes(message) : std::string()) + "\"");
        if (c.answered) {
            // Without this, an empty capture and an empty printed answer would agree and pass.
            EXPECT_FALSE(message.empty());
        }
    }
}

// NAD 0x30 is printed as 48 and the service ID is the one requested, as no response gave one. The
// reason goes to both outputs, so that it also reaches someone who reads only one of them.
TEST(DiagCommand, TimeOutGivesItsReason) {
    const CliResult r = run({"diag", "--nad", "0x30", bus, "read-id", "0"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, R"j({"nad":48,"sid":178,"positive":false,"data":"",)j"
                     R"j("text":"time-out: no response from NAD 0x30 within 1000 ms"})j"
                     "\n");
    EXPECT_EQ(r.err, "tarvek-cli diag: time-out: no response from NAD 0x30 within 1000 ms\n");
}

TEST(DiagCommand, CannotRunWithBadArgumentsOrDevice) {
    // The second member is a text that stderr must contain, not the whole of it. The last case
    // aims --pcap at the description file the bus itself is made from, which must be refused.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"diag", bus, "read-id", "0"}, "tarvek-cli diag: missing --nad N\n"},
        {{"diag", "--nad", "0x80", bus, "read-id", "0"}, "--nad"},
        {{"diag", "--nad", "0x20", bus}, "tarvek-cli diag: DEVICE and SERVICE\n"},
        {{"diag", "--nad", "0x20", bus, "frob"}, "tarvek-cli diag: unknown service: frob\n"},
        {{"diag", "--nad", "0x20", bus, "read-id"}, "tarvek-cli diag: read-id: missing ID\n"},
        {{"diag", "--ldf", "/nonexistent.ldf", "--nad", "0x20", bus, "read-id", "0"},
         "/nonexistent.ldf"},
        {{"diag", "--nad", "0x20", "/dev/tarvek-no-such-tty", "read-id", "0"},
         "Could not open communication port 'COM1'"},
        {{"diag", "--csv", "/nonexistent/bus.csv", "--nad", "0x20", bus, "read-id", "0"},
         "tarvek-cli diag: cannot write '/nonexistent/bus.csv'"},
        {{"diag", "--pcap", demo, "--nad", "0x20", bus, "read-id", "0"}, demo},
    };
    for (const auto& [args, err] : cases) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const CliResult help = run({"diag", "--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"read-id ID", "assign-nad NEW_NAD", "uds SID", "examples:"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

} // namespace
} // namespace tarvek::cli

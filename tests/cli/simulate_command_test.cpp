#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <span>
#include <sstream>
#include <thread>

#include "cli_harness.h"
#include "lin/lin_rules.h"
#include "serial/pty_pair.h"

namespace tarvek::cli {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// A test master on the other end of a pseudo-terminal: it writes a header (a software break
// 00 55, then the protected identifier), reads what the slave side answers, and writes that
// back, as the single wire of a bus shows every node what any node sent.
std::vector<std::uint8_t> header_and_echo(PtyPair& pty, std::uint8_t id) {
    pty.write({0x00, sync_byte, protected_id(id)});
    // A slave answers within the response space; the rest of its bytes follow at once, and
    // the wire shows them to every node as they go.
    std::vector<std::uint8_t> answer = pty.read(1, 60);
    for (auto more = pty.read(1, 1); !more.empty(); more = pty.read(1, 1))
        answer.insert(answer.end(), more.begin(), more.end());
    if (!answer.empty()) pty.write(answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // past the 20 ms time-out
    return answer;
}

std::vector<std::uint8_t> with_checksum(std::vector<std::uint8_t> data, std::uint8_t id) {
    data.push_back(enhanced_checksum(protected_id(id), data));
    return data;
}

// A new pseudo-terminal echoes like a terminal until a program sets it raw: make it raw at
// once, so that nothing but the slave side's answers comes back before the port is open.
void make_raw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
}

TEST(SimulateCommand, AnswersTheHeadersOfItsNodesOnlyWithTheirSignals) {
    PtyPair pty;
    make_raw(pty.path());
    auto result = std::async(std::launch::async, [&] {
        return run({"simulate", "--nodes", "DoorLeft", "--set", "WindowPosLeft=40 %", "--set",
                    "DoorLockLeft=Unlocked", "--count", "4", "--timeout", "20", demo_ldf,
                    pty.path()});
    });
    // DoorLeft_Status (0x20) is DoorLeft's; DoorRight_Status (0x21) and Rain_Status (0x30)
    // belong to nodes not played. Headers before the port is open go unheard.
    std::vector<std::uint8_t> first;
    for (int i = 0; i < 50 && first.empty(); ++i)
        first = header_and_echo(pty, 0x20);
    const auto other = header_and_echo(pty, 0x21);
    const auto rain = header_and_echo(pty, 0x30);
    const auto again = header_and_echo(pty, 0x20);
    const CliResult r = result.get();
    ASSERT_EQ(r.code, 0) << r.err;
    // WindowPosLeft 40 % is raw 80 in byte 0; byte 1 holds the lock (bit 0 now 0), the error
    // bit and unused 1s; byte 2 the counter.
    const auto expected = with_checksum({0x50, 0xFC, 0x00}, 0x20);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(again, expected);
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(rain.empty());

    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_NE(out[0].find("\"data\":\"50 fc 00\""), std::string::npos) << out[0];
    EXPECT_NE(out[0].find("\"state\":0"), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("\"state_text\":\"NoAnswer\""), std::string::npos) << out[1];
    EXPECT_NE(out[2].find("\"state_text\":\"NoAnswer\""), std::string::npos) << out[2];
    EXPECT_NE(out[3].find("\"data\":\"50 fc 00\""), std::string::npos) << out[3];
    EXPECT_NE(out[4].find("{\"answered\":\"DoorLeft_Status\",\"id\":32,\"count\":2,"),
              std::string::npos)
        << out[4];
}

// Headers keep coming after the last record --count lets through: the nodes answer them until
// the port is closed, but the summary counts only the answers that were printed.
TEST(SimulateCommand, TheSummaryCountsTheAnswersThatWerePrinted) {
    PtyPair pty;
    make_raw(pty.path());
    auto result = std::async(std::launch::async, [&] {
        return run({"simulate", "--nodes", "DoorLeft", "--count", "2", "--timeout", "20", demo_ldf,
                    pty.path()});
    });
    // A master without pauses: the next header follows the echo of the checksum at once.
    const auto exchange = [&] {
        pty.write({0x00, sync_byte, protected_id(0x20)});
        std::vector<std::uint8_t> answer = pty.read(1, 30);
        for (auto more = pty.read(1, 3); !more.empty(); more = pty.read(1, 3))
            answer.insert(answer.end(), more.begin(), more.end());
        if (!answer.empty()) pty.write(answer);
        return answer;
    };
    // Headers before the port is open go unheard; a pause after each lets it tell them apart.
    std::vector<std::uint8_t> first;
    for (int i = 0; i < 50 && first.empty(); ++i)
        first = header_and_echo(pty, 0x20);
    if (first.empty()) ::kill(::getpid(), SIGINT); // ends the command, the test fails below
    for (int i = 0; i < 3; ++i)
        exchange();
    const CliResult r = result.get();
    ASSERT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    for (int i : {0, 1})
        EXPECT_NE(out[i].find("\"header\":\"00 55 20\",\"data\":\"00 fd 00\""), std::string::npos)
            << out[i];
    EXPECT_NE(out[2].find("{\"answered\":\"DoorLeft_Status\",\"id\":32,\"count\":2,"),
              std::string::npos)
        << out[2];
}

TEST(SimulateCommand, AnUnansweredHeaderDoesNotSwallowTheNextOnes) {
    // The line flags no break (a pty) and the time-out is the default 200 ms: only the
    // frame's own longest time can end the header nobody answers before the next comes.
    PtyPair pty;
    make_raw(pty.path());
    auto result = std::async(std::launch::async, [&] {
        return run({"simulate", "--nodes", "DoorLeft", "--count", "4", demo_ldf, pty.path()});
    });
    std::vector<std::uint8_t> first;
    for (int i = 0; i < 50 && first.empty(); ++i)
        first = header_and_echo(pty, 0x20);
    const auto other = header_and_echo(pty, 0x21);
    const auto again = header_and_echo(pty, 0x20);
    const auto third = header_and_echo(pty, 0x20);
    // Headers swallowed would leave the count unreached: Ctrl-C ends the run then (its
    // handler is in place once the first answer came).
    if (!first.empty() && result.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
        ::kill(::getpid(), SIGINT);
    const CliResult r = result.get();
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(again, first);
    EXPECT_EQ(third, first);

    // The records agree byte for byte with what went over the wire.
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 4u) << r.out;
    const std::string answered = "\"header\":\"00 55 20\",\"data\":\"" +
                                 hex_bytes(std::span(first).first(first.size() - 1)) +
                                 "\",\"checksum\":\"" + hex_bytes(std::span(first).last(1)) + "\"";
    for (const int i : {0, 2, 3}) {
        EXPECT_NE(out[i].find(answered), std::string::npos) << out[i];
        EXPECT_NE(out[i].find("\"state\":0,"), std::string::npos) << out[i];
    }
    EXPECT_NE(out[1].find("\"state_text\":\"NoAnswer\""), std::string::npos) << out[1];
    EXPECT_NE(out[1].find("\"header\":\"00 55 61\""), std::string::npos) << out[1];
}

TEST(SimulateCommand, RefusesWhatCannotBePlayed) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{"simulate", "--nodes", "Gateway", demo_ldf, "virtual"}, 2, "no slave node 'Gateway'"},
        {{"simulate", "--set", "NoSuchSignal=1", demo_ldf, "virtual"}, 1, "no signal"},
        {{"simulate", "--set", "WindowCmdLeft=1", demo_ldf, "virtual"},
         1,
         "not sent by a simulated node"},
        {{"simulate", "--set", "DoorLockLeft=Ajar", demo_ldf, "virtual"}, 1, "is no value"},
        {{"simulate", "--set", "RainIntensity=101", demo_ldf, "virtual"}, 1, "is no value"},
        {{"simulate", "--set", "RainIntensity=101 %", demo_ldf, "virtual"}, 1, "is no value"},
        {{"simulate", demo_ldf, "/dev/nonexistent-tty"}, 2, "Could not open"},
        {{"simulate", "/nonexistent.ldf", "virtual"}, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[1] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace tarvek::cli

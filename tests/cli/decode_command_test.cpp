#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "cli_harness.h"

namespace tarvek::cli {
namespace {

TEST(DecodeCommand, RecordsAsJsonLines) {
    // The file ends right after the second header, before its answer could have come:
    // the frame was cut there.
    const std::string input = "# an enhanced frame, then a header the file ends in\n"
                              "1000 00 break\n1520 55\n2040 50\n2560 01\n3080 02\n3600 ac\n"
                              "\n"
                              "11000 00 break\n11520 55\n12040 50   # no answer yet\n";
    const CliResult r = run({"decode"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0],
              R"({"seq":1,"time":0.002600,"port":1,"state":0,"state_text":"","model":2,)"
              R"("model_text":"enhanced","header":"00 55 50","data":"01 02","checksum":"ac",)"
              R"("length":2,"frame_bits":63.9,"response_bits":0.0,"interbyte_bits":0.0})");
    EXPECT_EQ(out[1],
              R"({"seq":2,"time":0.011040,"port":1,"state":6,"state_text":"NoAnswer",)"
              R"("model":0,"model_text":"---","header":"00 55 50","data":"","checksum":null,)"
              R"("length":0,"cut":true,"frame_bits":null,"response_bits":null,)"
              R"("interbyte_bits":null})");
}

TEST(DecodeCommand, AFrameCutByTheEndOfTheFileShowsOnlyWhatCame) {
    struct Case {
        std::string input;
        std::string fields; // header to length
    };
    const std::vector<Case> cases = {
        {"0 00 break\n", R"("header":"00","data":"","checksum":null,"length":0)"},
        {"0 00 break\n520 55\n", R"("header":"00 55","data":"","checksum":null,"length":0)"},
        {"0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n",
         R"("header":"00 55 50","data":"01 02","checksum":null,"length":2)"},
    };
    for (const Case& c : cases) {
        const auto out = lines(run({"decode"}, c.input).out);
        ASSERT_EQ(out.size(), 1u) << c.input;
        EXPECT_NE(out[0].find(c.fields + R"(,"cut":true)"), std::string::npos) << out[0];
    }
    // A frame whose time ran out before the end of the file was ended by the bus.
    const auto ended = lines(run({"decode"}, "0 00 break\n520 55\n1040 50\n60000 80\n").out);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_NE(ended[0].find(R"("state_text":"NoAnswer")"), std::string::npos) << ended[0];
    EXPECT_EQ(ended[0].find("cut"), std::string::npos) << ended[0];
}

TEST(DecodeCommand, AnUnansweredHeaderDoesNotSwallowTheNextOne) {
    // Breaks the line did not flag: header 0x10 nobody answers, 60 ms of silence, then a
    // frame of 0x30.
    std::string input = "0 00\n520 55\n1040 50\n";
    std::int64_t t = 61'040;
    for (const char* b : {"00", "55", "f0", "0c", "c4", "09", "fe", "00", "36"})
        input += std::to_string(t += 520) + " " + b + "\n";
    const auto out = lines(run({"decode"}, input).out);
    ASSERT_EQ(out.size(), 2u) << input;
    EXPECT_NE(out[0].find(R"("state_text":"NoAnswer","model":0,"model_text":"---",)"
                          R"("header":"00 55 50","data":"","checksum":null)"),
              std::string::npos)
        << out[0];
    EXPECT_NE(out[1].find(R"("state":0,"state_text":"","model":2,"model_text":"enhanced",)"
                          R"("header":"00 55 f0","data":"0c c4 09 fe 00","checksum":"36")"),
              std::string::npos)
        << out[1];
}

TEST(DecodeCommand, TheDescriptionFileGivesEachFrameItsLength) {
    // A complete answer to 0x20 (3 bytes in the file) with a checksum of neither model,
    // then a pause.
    const std::string input =
        "0 00 break\n520 55\n1040 20\n1560 01\n2080 02\n2600 03\n3120 77\n300000 80\n";
    const auto plain = lines(run({"decode"}, input).out);
    ASSERT_GE(plain.size(), 1u);
    EXPECT_NE(plain[0].find(R"("state_text":"Timeout")"), std::string::npos) << plain[0];
    const std::string ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";
    const auto known = lines(run({"decode", "--ldf", ldf}, input).out);
    ASSERT_GE(known.size(), 1u);
    EXPECT_NE(known[0].find(R"("state_text":"Checksum")"), std::string::npos) << known[0];
    EXPECT_NE(known[0].find(R"("data":"01 02 03","checksum":"77")"), std::string::npos) << known[0];
}

TEST(DecodeCommand, WakeupSleepAndTheFrameTimeInBitTimes) {
    // A frame on time, a wake-up right after it, five quiet seconds, then a frame whose
    // slave answered 46 bit times late.
    const std::string input = "0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac\n"
                              "3120 80\n"
                              "5000000 00 break\n5000520 55\n5001040 50\n"
                              "5004000 01\n5004520 02\n5005040 ac\n";
    const CliResult r = run({"decode"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    const std::string frame = R"("header":"00 55 50","data":"01 02","checksum":"ac","length":2,)";
    EXPECT_EQ(out[0], R"({"seq":1,"time":0.002600,"port":1,"state":0,"state_text":"","model":2,)"
                      R"("model_text":"enhanced",)" +
                          frame + R"("frame_bits":63.9,"response_bits":0.0,"interbyte_bits":0.0})");
    EXPECT_EQ(out[1], R"({"seq":2,"time":0.003120,"port":1,"state":0,"state_text":"","model":0,)"
                      R"("model_text":"---","header":"","data":"80","checksum":null,"length":1,)"
                      R"("event":"wakeup","frame_bits":null,"response_bits":null,)"
                      R"("interbyte_bits":null})");
    EXPECT_EQ(out[2], R"({"event":"sleep","time":4.003120,"port":1})");
    EXPECT_EQ(out[3], R"({"seq":3,"time":5.005040,"port":1,"state":0,"state_text":"","model":2,)"
                      R"("model_text":"enhanced",)" +
                          frame +
                          R"("frame_bits":110.8,"response_bits":46.8,"interbyte_bits":0.0,)"
                          R"("too_long":true,"wakes_bus":true})");
    // At a tenth of the rate the same times are a tenth as many bits: within the limit.
    const auto slow = lines(run({"decode", "--baud", "1920"}, input).out);
    ASSERT_EQ(slow.size(), 4u);
    EXPECT_NE(slow[3].find(R"("frame_bits":32.7,)"), std::string::npos) << slow[3];
    EXPECT_EQ(slow[3].find("too_long"), std::string::npos) << slow[3];
}

TEST(DecodeCommand, TimeoutOptionEndsAFrameBetweenBytes) {
    // 6 ms between the second and third data byte, well within the frame's longest time:
    // with a 5 ms time-out the frame ends.
    const std::string input = "0 00 break\n500 55\n1000 50\n1500 11\n7500 22\n";
    const auto quick = lines(run({"decode", "--timeout", "5"}, input).out);
    ASSERT_EQ(quick.size(), 2u);
    EXPECT_NE(quick[0].find(R"("state":1,"state_text":"Timeout")"), std::string::npos);
    const auto slow = lines(run({"decode"}, input).out);
    ASSERT_EQ(slow.size(), 1u);
}

TEST(DecodeCommand, BadInputLineIsReportedWithItsNumber) {
    const CliResult r = run({"decode"}, "0 00 break\n10 5g\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos);
    EXPECT_EQ(run({"decode", "/no/such/file"}).code, 2);
    // A line far longer than any byte line (a binary file, /dev/zero) is refused at once.
    const CliResult long_line = run({"decode"}, "0 00 break\n" + std::string(100000, '\0'));
    EXPECT_EQ(long_line.code, 1);
    EXPECT_EQ(long_line.err, "tarvek-cli: line 2: longer than 4096 bytes\n");
    EXPECT_EQ(run({"decode", "--timeout", "x"}).code, 2);
}

// The byte lines as people write them: blanks, a sign, a 0x, leading zeros, a comment.
TEST(DecodeCommand, ByteLinesInEverySpellingGiveTheSameFrame) {
    const std::string frame = "0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac\n";
    const std::string expected = run({"decode"}, frame).out;
    ASSERT_EQ(lines(expected).size(), 1u);
    const std::string spelled = "  0\t00   break  \r\n"
                                "+520 0x55\n"
                                "00000000000000000001040 50 # pid\n"
                                "1560 1\n"
                                "2080\t+02\r\n"
                                "2600 AC";
    EXPECT_EQ(run({"decode"}, spelled).out, expected);

    const struct {
        std::string line, error;
    } bad[] = {
        {"-5 00", "bad time: -5"},         {"5x 00", "bad time: 5x"},
        {"5 100", "bad byte: 100"},        {"5 0x", "bad byte: 0x"},
        {"5 -1", "bad byte: -1"},          {"5", "missing byte"},
        {"5 00 brk", "unknown mark: brk"}, {"5 00 break framing x", "unknown mark: x"},
    };
    for (const auto& c : bad) {
        const CliResult r = run({"decode"}, "# first\n" + c.line + "\n");
        EXPECT_EQ(r.code, 1) << c.line;
        EXPECT_EQ(r.err, "tarvek-cli: line 2: " + c.error + "\n") << c.line;
    }
}

// Input that arrives a few bytes at a time, as from a pipe: lines cut anywhere, and each
// record out before the command waits for the next byte.
class TrickleInput : public std::streambuf {
  public:
    TrickleInput(std::string text, std::ostringstream& out) : text_(std::move(text)), out_(out) {}
    std::vector<std::string> seen_at_wait;

  protected:
    int underflow() override {
        if (at_ >= text_.size()) return traits_type::eof();
        seen_at_wait.push_back(out_.str());
        const std::size_t n = std::min<std::size_t>(7, text_.size() - at_);
        chunk_ = text_.substr(at_, n);
        at_ += n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        return traits_type::to_int_type(chunk_[0]);
    }

  private:
    std::string text_, chunk_;
    std::size_t at_ = 0;
    std::ostringstream& out_;
};

TEST(DecodeCommand, InputInSmallPiecesDecodesAlikeAndPrintsAsItGoes) {
    std::string input;
    for (int f = 0; f < 300; ++f) {
        const long t = f * 10000L;
        input += std::to_string(t) + " 00 break\n" + std::to_string(t + 520) + " 55\n" +
                 std::to_string(t + 1040) + " 50\n" + std::to_string(t + 1560) + " 01\n" +
                 std::to_string(t + 2080) + " 02\n" + std::to_string(t + 2600) + " ac\n";
    }
    const std::string whole = run({"decode"}, input).out;
    ASSERT_EQ(lines(whole).size(), 300u);

    std::ostringstream out, err;
    TrickleInput trickle(input, out);
    std::istream in(&trickle);
    ASSERT_EQ(run_cli({"decode"}, {in, out, err}), 0) << err.str();
    EXPECT_EQ(out.str(), whole);
    // The second frame's break ends the first: its record is out before the command waits
    // for the piece after the one that ends the break's line.
    const std::size_t offset = input.find("10000 00 break\n") + 14;
    ASSERT_GT(trickle.seen_at_wait.size(), offset / 7 + 1);
    EXPECT_EQ(lines(trickle.seen_at_wait[offset / 7 + 1]).size(), 1u);
}

TEST(DecodeCommand, LineLimitHoldsAtTheEdgeAndTheLastLineNeedsNoEnd) {
    const std::string frame = "0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac";
    const std::string padded = "520 55" + std::string(4096 - 6, ' ');
    const std::string input = "0 00 break\n" + padded + "\n1040 50\n1560 01\n2080 02\n2600 ac";
    EXPECT_EQ(run({"decode"}, input).out, run({"decode"}, frame + "\n").out);
    const CliResult over = run({"decode"}, "0 00 break\n" + padded + " \n");
    EXPECT_EQ(over.code, 1);
    EXPECT_EQ(over.err, "tarvek-cli: line 2: longer than 4096 bytes\n");
}

// Times of every length the quick reading takes, and one beyond it, keep their digits.
TEST(DecodeCommand, TimesOfEveryLengthAreReadWhole) {
    const std::string digits = "1234567890123456789";
    std::string input = "0 80\n";
    std::vector<long long> times;
    for (std::size_t n = 1; n <= digits.size(); ++n) {
        times.push_back(std::stoll(digits.substr(0, n)));
        input += digits.substr(0, n) + " 80\n";
    }
    std::vector<std::string> wakeups;
    for (const std::string& line : lines(run({"decode"}, input).out))
        if (line.find("wakeup") != std::string::npos) wakeups.push_back(field(line, "time"));
    ASSERT_EQ(wakeups.size(), times.size() + 1);
    for (std::size_t i = 0; i < times.size(); ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.6f", static_cast<double>(times[i]) / 1e6);
        EXPECT_EQ(wakeups[i + 1], expected) << times[i];
    }
}

} // namespace
} // namespace tarvek::cli

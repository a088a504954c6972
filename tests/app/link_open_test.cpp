#include "app/link_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tarvek {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

TEST(LinkFailureText, ReasonsKeepTheirLineBreaksAndUnknownCodesFallThrough) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {26, "A sharing violation occurred. "},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\n"
             "were being processed."},
        {1, "Unknown Error (1) occurred."},
        {33, "Unknown Error (33) occurred."},
        {-4, "Unknown Error (-4) occurred."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_failure_reason(c.code), c.reason) << c.code;
        EXPECT_EQ(link_failure_text(c.code),
                  std::string("Unable to open hyperlink:\n\n") + c.reason);
    }
}

TEST(LinkAddress, OnlyWebPagesAreOpened) {
    const struct {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://www.iso.org/standard/61222.html", true},
        {"HTTP://example.org", true},
        {"http://example.org/?q=$(id)&x=`y`|z;w", true}, // passed on as one argument
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--new-window", false},
        {" http://example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_openable_link(c.address), c.openable) << c.address;
}

TEST(LinkFailureCode, SpawnErrorsMapToTheNearestReason) {
    const struct {
        int err;
        int code;
    } cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3},  {EACCES, 5},   {EPERM, 5},    {ENOMEM, 8},
        {EAGAIN, 0}, {ENOEXEC, 11}, {ETXTBSY, 26}, {ELIBACC, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(link_code_from_errno(c.err), c.code) << c.err;
    // An error with no near row must not land on a row that says something else (EIO is 5).
    EXPECT_EQ(link_failure_reason(link_code_from_errno(EIO)),
              "Unknown Error (" + std::to_string(1000 + EIO) + ") occurred.");
}

TEST(BrowserCommand, SplitsTheEntryAndPlacesTheAddress) {
    const std::string url = "https://example.org/x?a=1";
    const struct {
        const char* entry;
        Argv argv;
    } cases[] = {
        {"firefox", {"firefox", url}},
        {"  firefox   --new-tab ", {"firefox", "--new-tab", url}},
        {"chromium --app=%s --incognito", {"chromium", "--app=" + url, "--incognito"}},
        {"'/opt/my browser/run' \"-x y\"", {"/opt/my browser/run", "-x y", url}},
        {"my\\ browser", {"my browser", url}},
        {"echo 100%% %s %s", {"echo", "100%", url, url}},
        {"''", {}},
    };
    for (const auto& c : cases) {
        const auto argv = browser_command(c.entry, url);
        if (c.argv.empty()) {
            EXPECT_FALSE(argv) << c.entry;
        } else {
            ASSERT_TRUE(argv) << c.entry;
            EXPECT_EQ(*argv, c.argv) << c.entry;
        }
    }
    EXPECT_FALSE(browser_command("'unbalanced -x", url));
    EXPECT_FALSE(browser_command("   ", url));
}

struct FakeStarter {
    std::vector<Argv> calls;
    std::vector<int> results; // one per call, 0 when the list runs out
    ProgramStarter starter() {
        return [this](const Argv& argv) {
            calls.push_back(argv);
            return calls.size() <= results.size() ? results[calls.size() - 1] : 0;
        };
    }
};

TEST(OpenWithBrowser, TriesEachEntryUntilOneStarts) {
    const std::string url = "http://example.org";
    {
        FakeStarter fake{{}, {ENOENT}};
        const LinkOpenResult r = open_with_browser(url, "missing-one:good --x", fake.starter());
        EXPECT_TRUE(r.opened);
        ASSERT_EQ(fake.calls.size(), 2u);
        EXPECT_EQ(fake.calls[1], (Argv{"good", "--x", url}));
    }
    {
        FakeStarter fake{{}, {EACCES, ENOENT}};
        const LinkOpenResult r = open_with_browser(url, "a:b", fake.starter());
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.code, 5); // the first program's failure is the one reported
    }
    const struct {
        const char* env;
        int code;
    } refusals[] = {{nullptr, 31}, {"", 31}, {" : :", 31}, {"'broken", 27}};
    for (const auto& c : refusals) {
        FakeStarter fake;
        const LinkOpenResult r = open_with_browser(url, c.env, fake.starter());
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.code, c.code) << (c.env ? c.env : "(unset)");
        EXPECT_TRUE(fake.calls.empty());
    }
}

TEST(OpenLink, RefusesFirstThenDesktopThenBrowser) {
    int system_calls = 0;
    bool system_result = false;
    const SystemOpener system = [&](const std::string&) {
        ++system_calls;
        return system_result;
    };

    FakeStarter fake;
    LinkOpenResult r = open_link("file:///etc/passwd", system, "firefox", fake.starter());
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.code, 31);
    EXPECT_EQ(system_calls, 0);
    EXPECT_TRUE(fake.calls.empty());

    system_result = true;
    r = open_link("https://example.org", system, "firefox", fake.starter());
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(system_calls, 1);
    EXPECT_TRUE(fake.calls.empty());

    system_result = false;
    r = open_link("https://example.org", system, "firefox", fake.starter());
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(system_calls, 2);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0], (Argv{"firefox", "https://example.org"}));
}

class RealSpawn : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tarvek_link_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write_file(const std::string& name, const std::string& text, bool executable) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }

    fs::path dir;
};

TEST_F(RealSpawn, BrowserGetsTheAddressAsOneArgumentWithoutAShell) {
    const fs::path out = dir / "args.txt";
    const fs::path script =
        write_file("browser.sh",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out.string() + ".tmp\"\nmv \"" +
                       out.string() + ".tmp\" \"" + out.string() + "\"\n",
                   true);
    // Shell metacharacters stay literal: a shell in between would run them or split here.
    const std::string url =
        "http://example.org/?q=$(touch${IFS}" + (dir / "ran").string() + ")&a=`id`|b;c>d";
    const std::string env = "'" + script.string() + "' --flag";
    const LinkOpenResult r = open_with_browser(url, env.c_str());
    ASSERT_TRUE(r.opened);

    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "--flag\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(RealSpawn, ProgramsThatCannotStartGiveTheirReason) {
    const fs::path plain = write_file("not_executable", "#!/bin/sh\n", false);
    const fs::path garbage = write_file("garbage", "\x01\x02 not a program\n", true);
    const struct {
        std::string env;
        int code;
    } cases[] = {
        {"tarvek-no-such-browser-program", 2},
        {(dir / "no_dir" / "browser").string(), 2},
        {(plain / "browser").string(), 3},
        {plain.string(), 5},
        {garbage.string(), 11},
    };
    for (const auto& c : cases) {
        const LinkOpenResult r = open_with_browser("http://example.org", c.env.c_str());
        EXPECT_FALSE(r.opened) << c.env;
        EXPECT_EQ(r.code, c.code) << c.env;
    }
}

} // namespace
} // namespace tarvek

#include "capture/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_convert.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WholeFile, TheTargetChangesOnlyAtCommitAndKeepsItsPermissions) {
    test::ScratchDir dir;
    const fs::path target = dir.path / "out.csv";
    test::write_file(target, "old\n");
    ::chmod(target.c_str(), 0640);
    // Root keeps another user's file that user's; anyone else keeps their own.
    const uid_t owner = ::geteuid() == 0 ? 1234 : ::geteuid();
    const gid_t group = ::getegid() == 0 ? 5678 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    WholeFile file;
    std::string error;
    ASSERT_TRUE(file.open(target.string(), error)) << error;
    ASSERT_TRUE(file.write("new, part one\n", 14));
    // While it is written the old file stays whole, and the new one is no second capture.
    EXPECT_EQ(test::read_file(target), "old\n");
    ASSERT_EQ(names_in(dir.path).size(), 2u);
    EXPECT_EQ(names_in(dir.path)[0].substr(0, 9), ".out.csv.");
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(test::read_file(target), "new, part one\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.csv"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
}

TEST(WholeFile, AFailedOrDroppedWriteLeavesTheTargetAsItWas) {
    test::ScratchDir dir;
    const fs::path target = dir.path / "out.asc";
    test::write_file(target, "old\n");
    {
        WholeFile dropped;
        std::string error;
        ASSERT_TRUE(dropped.open(target.string(), error));
        dropped.write("half a fra", 10);
    }
    EXPECT_EQ(test::read_file(target), "old\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.asc"});

    // A file size limit fails the write as a full disk does, with the system's reason.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    WholeFile big;
    std::string error;
    bool opened = big.open(target.string(), error);
    const std::string block(65536, 'x');
    if (opened) big.write(block.data(), block.size());
    const bool committed = opened && big.commit(error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error, "cannot write '" + target.string() + "': File too large");
    EXPECT_EQ(test::read_file(target), "old\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.asc"});

    EXPECT_FALSE(WholeFile().open((dir.path / "none" / "x.csv").string(), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(WholeFile().open(dir.path.string(), error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST(WholeFile, ALinkedTargetIsReplacedBehindItsLinkAndADeviceIsWrittenDirectly) {
    test::ScratchDir dir;
    test::write_file(dir.path / "real.csv", "old\n");
    fs::create_symlink("real.csv", dir.path / "link.csv");
    std::string error;
    ASSERT_TRUE(write_whole_file((dir.path / "link.csv").string(), "new\n", 4, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.csv"));
    EXPECT_EQ(test::read_file(dir.path / "real.csv"), "new\n");

    EXPECT_TRUE(write_whole_file("/dev/null", "x", 1, error)) << error;
    EXPECT_FALSE(write_whole_file("/dev/full", "x", 1, error));
    EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
}

// A signal in the middle of a write ends the program as before, without a file behind it.
TEST(WholeFileDeathTest, InterruptedWritesLeaveNoFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        test::ScratchDir dir;
        const fs::path target = dir.path / "out.pcapng";
        EXPECT_EXIT(
            {
                std::string error;
                auto writer = open_capture_writer(target.string(), CaptureFormat::csv, 0, error);
                LinFrameRecord record{};
                for (int i = 0; i < 100; ++i)
                    writer->write(record, i * 0.01);
                ::raise(signal_number);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_TRUE(fs::is_empty(dir.path)) << names_in(dir.path)[0];
    }
}

} // namespace
} // namespace tarvek

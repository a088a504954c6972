#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/boot_loader.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

using test::read_file;
using test::ScratchDir;
using test::write_file;

// A stand-in loader that notes its arguments (one a line) and its working folder.
void make_stub(const std::filesystem::path& dir) {
    write_file(dir / "c16boot", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\npwd > cwd.txt\n");
    ::chmod((dir / "c16boot").c_str(), 0755);
    for (const char* f : {"kernel_s.h86", "relay.h86", "prelude.h86"})
        write_file(dir / f, "");
}

TEST(BootLoader, RunsTheLoaderWithItsArgumentListAndWaits) {
    ScratchDir dir;
    make_stub(dir.path);
    MessageLog log;
    const BootResult r = run_boot_loader(dir.path, 3, log.sink());
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.exit_status, 0);
    // Waited for: the loader's output is complete when the call returns.
    EXPECT_EQ(read_file(dir.path / "args.txt"), "kernel_s.h86\nrelay.h86\n3\nn\n115200\nn\n300\n");
    EXPECT_EQ(
        std::filesystem::path(
            read_file(dir.path / "cwd.txt").substr(0, read_file(dir.path / "cwd.txt").size() - 1)),
        std::filesystem::canonical(dir.path));
    EXPECT_TRUE(log.messages.empty());
}

TEST(BootLoader, RunsNothingWhenAFileIsMissing) {
    for (const char* missing : {"c16boot", "kernel_s.h86", "relay.h86", "prelude.h86"}) {
        ScratchDir dir;
        make_stub(dir.path);
        std::filesystem::remove(dir.path / missing);
        MessageLog log;
        EXPECT_FALSE(boot_files_present(dir.path)) << missing;
        EXPECT_FALSE(run_boot_loader(dir.path, 1, log.sink()).ran) << missing;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "args.txt")) << missing;
        EXPECT_TRUE(log.messages.empty()) << missing;
    }
}

TEST(BootLoader, ALoaderThatCannotStartIsReported) {
    ScratchDir dir;
    make_stub(dir.path);
    ::chmod((dir.path / "c16boot").c_str(), 0644);
    MessageLog log;
    EXPECT_FALSE(run_boot_loader(dir.path, 2, log.sink()).ran);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("could not be started"), std::string::npos);
}

TEST(BootLoader, ExitStatusOfTheLoaderIsKept) {
    ScratchDir dir;
    make_stub(dir.path);
    write_file(dir.path / "c16boot", "#!/bin/sh\nexit 4\n");
    EXPECT_EQ(run_boot_loader(dir.path, 1, {}).exit_status, 4);
}

} // namespace
} // namespace tarvek

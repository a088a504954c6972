#include <gtest/gtest.h>

#include "app/demo_profile.h"
#include "app/examples_dir.h"
#include "app/startup_settings.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

TEST(DemoProfile, MapsCom1ToTheVirtualBusAndKeepsTheAboutDialogAway) {
    std::string error;
    const auto dir = make_private_temp_dir(error);
    ASSERT_TRUE(dir) << error;
    const auto path = write_demo_profile(*dir, "virtual:/x/demo.bus", error);
    ASSERT_TRUE(path) << error;
    Profile profile(path->string());
    const StartupSettings s = read_startup_settings(profile);
    EXPECT_EQ(s.port.port_name, "COM1");
    EXPECT_EQ(s.port.device, "virtual:/x/demo.bus");
    EXPECT_FALSE(s.show_about());
    std::filesystem::remove_all(*dir);
}

TEST(DemoProfile, UnwritableFolderGivesAReason) {
    std::string error;
    EXPECT_FALSE(write_demo_profile("/proc/no-such-folder", "virtual", error));
    EXPECT_EQ(error, "The profile '/proc/no-such-folder/tarvek.ini' could not be written (No such "
                     "file or directory); the file is left as it was.");
}

TEST(ExamplesDir, FirstCandidateHoldingTheFileWins) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir.path / "a");
    std::filesystem::create_directories(dir.path / "b");
    test::write_file(dir.path / "b" / "demo.bus", "");
    test::write_file(dir.path / "c.bus", "");
    const auto found = find_example({dir.path / "a", dir.path / "b", dir.path}, "demo.bus");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::filesystem::canonical(dir.path / "b" / "demo.bus"));
    EXPECT_FALSE(find_example({dir.path / "a"}, "demo.bus"));

    const auto candidates = examples_candidates(dir.path / "bin", "/src");
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[1], std::filesystem::path("/src/examples"));
}

} // namespace
} // namespace tarvek

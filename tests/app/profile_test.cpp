/*
 * Checks the profile against real files: reading, changing single keys, and files that cannot be
 * read or replaced. Construction loads the file and reports a problem through the message sink; a
 * set call that changes a value tries to write the file at once and returns whether it succeeded.
 * Tests therefore look at the returned value, the bytes on disk and the number of messages. After
 * a refused load the object still answers with defaults but writes nothing. Opening a second
 * profile on the same path shows what has really reached the disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/profile.h"
#include "app/profile_text.h"
#include "scratch_dir.h"

namespace tarvek {
namespace {

namespace fs = std::filesystem;

TEST(Profile, WritesKeyEqualsValueWithSpacesInKeys) {
    test::ScratchDir dir;
    // The directory "sub" does not exist yet, so the first write has to create it.
    const fs::path file = dir.path / "sub" / "tarvek.ini";
    Profile p(file.string());
    EXPECT_TRUE(p.set_int(profile_section, key_baudrate, 19200));
    EXPECT_TRUE(p.set_int(profile_section, key_break, 13));
    const std::string text = test::read_file(file);
    EXPECT_NE(text.find("[Port parameters]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Baudrate=19200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Length in Bit of SyncBreak=13\n"), std::string::npos) << text;
}

TEST(Profile, ReadsWithoutRegardToCaseAndKeepsUnknownKeys) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "t.ini";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the profile opens it.
    std::ofstream(file)
        << "[port PARAMETERS]\r\nBAUDRATE=9600\r\nMy Key=kept\r\n[Other]\r\nx=1\r\n";
    Profile p(file.string());
    EXPECT_EQ(p.get_int(profile_section, key_baudrate, 0), 9600);
    EXPECT_EQ(p.get_string(profile_section, "my key", ""), "kept");
    p.set_string(profile_section, key_port, "COM2");
    // A second object reads from disk, which shows that the write carried the unknown key and the
    // other section along.
    Profile again(file.string());
    EXPECT_EQ(again.get_string("Other", "X", ""), "1");
    EXPECT_EQ(again.get_string(profile_section, "My Key", ""), "kept");
    EXPECT_EQ(again.get_string(profile_section, key_port, ""), "COM2");
}

TEST(Profile, IntegersReadAsTheProfileFunctionsDo) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "t.ini";
    std::ofstream(file) << "[Port parameters]\nA=42abc\nB=abc\nC=\nD= -7\n";
    Profile p(file.string());
    // Leading digits count and the rest is ignored, so "42abc" gives 42. A key that is present
    // without a number gives 0, not the default; the default is for a missing key.
    EXPECT_EQ(p.get_int(profile_section, "A", 5), 42);
    EXPECT_EQ(p.get_int(profile_section, "B", 5), 0);
    EXPECT_EQ(p.get_int(profile_section, "C", 5), 0);
    EXPECT_EQ(p.get_int(profile_section, "D", 5), -7);
    EXPECT_EQ(p.get_int(profile_section, "missing", 5), 5);
}

TEST(Profile, UnreadableFileGivesDefaultsOneNoticeAndIsNotOverwritten) {
    test::ScratchDir dir;
    MessageLog log;
    Profile p(dir.path.string(), log.sink()); // a directory is not a profile
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(p.get_int(profile_section, key_baudrate, 0), 0);
    EXPECT_FALSE(p.set_int(profile_section, key_baudrate, 19200));
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(fs::is_directory(dir.path));
}

TEST(Profile, RefusedFilesGiveDefaultsOneNoticeAndStayUntouched) {
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"binary", std::string("[Port parameters]\nPort=COM2\n") + std::string("\0\x01\x02", 3),
         "line 3"},
        {"escape", "[Port parameters]\nPort=\x1b]0;x\x07\n", "control character 0x1b"},
        {"huge", std::string(5 * 1024 * 1024, 'x'), "larger than 4 MB"},
    };
    for (const auto& c : cases) {
        test::ScratchDir dir;
        const fs::path file = dir.path / "tarvek.ini";
        test::write_file(file, c.text);
        MessageLog log;
        Profile p(file.string(), log.sink());
        ASSERT_EQ(log.messages.size(), 1u) << c.name;
        EXPECT_NE(log.messages[0].find(c.reason), std::string::npos) << log.messages[0];
        EXPECT_EQ(p.get_string(profile_section, key_port, "default"), "default") << c.name;
        // The refused load also blocks writing, since saving from defaults would wipe out the
        // user's file. The second refusal adds no further message.
        EXPECT_FALSE(p.set_string(profile_section, key_port, "COM3")) << c.name;
        EXPECT_EQ(log.messages.size(), 1u) << c.name;
        EXPECT_EQ(test::read_file(file), c.text) << c.name;
    }
}

TEST(Profile, ALoopOfLinksIsToldAsSuchNotAsAMissingFile) {
    test::ScratchDir dir;
    // A link can be made before its target exists, which lets the two point at each other.
    fs::create_symlink(dir.path / "b.ini", dir.path / "a.ini");
    fs::create_symlink(dir.path / "a.ini", dir.path / "b.ini");
    MessageLog log;
    Profile p((dir.path / "a.ini").string(), log.sink());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("symbolic links"), std::string::npos) << log.messages[0];
    EXPECT_FALSE(p.set_int(profile_section, key_baudrate, 19200));
    // is_symlink looks at the link itself and so works on a loop. It would be false if the set had
    // put a regular file there.
    EXPECT_TRUE(fs::is_symlink(dir.path / "a.ini"));
}

TEST(Profile, WritesOnlyWhatChangedAndKeepsTheRestOfTheFile) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "tarvek.ini";
    const std::string text = "; my settings\r\n[Port parameters]\r\nBaudrate=9600\r\n"
                             "Baudrate=1200\r\nnot a key\r\n# Port=COM4\r\n";
    test::write_file(file, text);
    ::chmod(file.c_str(), 0640);
    struct stat before {};
    ::stat(file.c_str(), &before);
    {
        Profile p(file.string());
        EXPECT_TRUE(p.set_int(profile_section, key_baudrate, 9600));
        struct stat same {};
        ::stat(file.c_str(), &same);
        // Swapping in a new file would give another inode, so an equal one shows that setting the
        // value already there did not replace the file.
        EXPECT_EQ(same.st_ino, before.st_ino); // not written again
        EXPECT_TRUE(p.set_int(profile_section, key_baudrate, 19200));
    }
    // Only the first Baudrate line changes, the one that is read. The duplicate, the comments, the
    // line without a key and the CRLF line ends stay byte for byte.
    EXPECT_EQ(test::read_file(file), "; my settings\r\n[Port parameters]\r\nBaudrate=19200\r\n"
                                     "Baudrate=1200\r\nnot a key\r\n# Port=COM4\r\n");
    struct stat after {};
    ::stat(file.c_str(), &after);
    // The mask drops the file type bits; the permissions must carry over to the file that replaces
    // the old one.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(Profile, ALinkedProfileStaysLinked) {
    test::ScratchDir dir;
    fs::create_directories(dir.path / "dotfiles");
    test::write_file(dir.path / "dotfiles" / "tarvek.ini", "[Port parameters]\nPort=COM2\n");
    fs::create_symlink(dir.path / "dotfiles" / "tarvek.ini", dir.path / "tarvek.ini");
    Profile p((dir.path / "tarvek.ini").string());
    EXPECT_TRUE(p.set_string(profile_section, key_port, "COM5"));
    // Replacing the file at the link's own path would leave a regular file here and the target
    // with its old text, so the write has to go to the target.
    EXPECT_TRUE(fs::is_symlink(dir.path / "tarvek.ini"));
    EXPECT_EQ(test::read_file(dir.path / "dotfiles" / "tarvek.ini"),
              "[Port parameters]\nPort=COM5\n");
}

// A replaced profile keeps its owner and group; one that must not be replaced is told once and
// left as it was: read-only, a link to a file of someone else, one that would grow too large.
TEST(Profile, KeepsOwnerAndGroupAndLeavesWhatItMustNotReplace) {
    test::ScratchDir dir;
    const std::string text = "[Port parameters]\nPort=COM2\n";
    const fs::path owned = dir.path / "owned.ini";
    test::write_file(owned, text);
    // Only root may give a file away. Run as root, the test picks ids other than its own, so a
    // replacement that did not restore them would show; otherwise it has to make do with the
    // user's own.
    const uid_t other = ::geteuid() == 0 ? 1234 : ::geteuid();
    const gid_t group = ::getegid() == 0 ? 5678 : ::getegid();
    ASSERT_EQ(::chown(owned.c_str(), other, group), 0);
    {
        Profile p(owned.string());
        EXPECT_TRUE(p.set_string(profile_section, key_port, "COM3"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other);
    EXPECT_EQ(st.st_gid, group);

    // Root can write to a file of mode 0444 anyway, so the refusal must come from looking at the
    // mode and not from a failed write.
    const fs::path read_only = dir.path / "read_only.ini";
    test::write_file(read_only, text);
    ::chmod(read_only.c_str(), 0444);
    const fs::path foreign = dir.path / "foreign.ini";
    test::write_file(foreign, text);
    // A file not of the user's own: for root, one of another user; for others, a device.
    fs::path foreign_target = foreign;
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(foreign.c_str(), 1234, 1234), 0);
    else
        foreign_target = "/dev/null";
    fs::create_symlink(foreign_target, dir.path / "link.ini");
    const fs::path big = dir.path / "big.ini";
    // The 3 stands for "; " and the final newline, which makes the file exactly max_bytes long. It
    // still loads, but a single added line takes it over the limit.
    std::string full =
        text + "; " + std::string(ProfileText::max_bytes - text.size() - 3, 'x') + "\n";
    test::write_file(big, full);

    for (const auto& [path, reason] : {std::pair{read_only, "it is read-only"},
                                       {dir.path / "link.ini", "it is a link"},
                                       {big, "it would grow past 4 MB"}}) {
        const std::string before = test::read_file(path);
        MessageLog log;
        Profile p(path.string(), log.sink());
        // Loading these files is no problem, so nothing may be reported until the first set.
        ASSERT_TRUE(log.messages.empty()) << log.messages[0];
        EXPECT_FALSE(p.set_int(profile_section, key_baudrate, 9600));
        EXPECT_FALSE(p.set_string(device_section, "COM1", "virtual"));
        ASSERT_EQ(log.messages.size(), 1u) << path;
        EXPECT_NE(log.messages[0].find(reason), std::string::npos) << log.messages[0];
        EXPECT_TRUE(test::read_file(path) == before) << path; // too large to print
    }
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.ini"));
    ASSERT_EQ(::stat(read_only.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The five entries are owned, read_only, foreign, link and big; a temporary file left behind
    // would make six.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 5);
}

// A file size limit makes the write fail as a full disk does, even for root.
TEST(Profile, AFailedWriteKeepsTheOldFileAndIsToldOnce) {
    test::ScratchDir dir;
    const fs::path file = dir.path / "tarvek.ini";
    const std::string text = "[Port parameters]\nPort=COM2\n[Devices]\nCOM2=/dev/ttyUSB0\n";
    test::write_file(file, text);
    MessageLog log;
    Profile p(file.string(), log.sink());
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the profile can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 16 bytes are fewer than the text needs, so the write breaks off partway. Only the soft limit
    // is lowered, since an ordinary user could not raise the hard one again.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The results are kept and checked later because the limit holds for the whole process and
    // could also cut off test output that goes to a file.
    const bool first = p.set_string(profile_section, key_port, "COM3");
    const bool second = p.set_int(profile_section, key_baudrate, 9600);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("could not be written"), std::string::npos);
    EXPECT_NE(log.messages[0].find("left as it was"), std::string::npos);
    EXPECT_EQ(test::read_file(file), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    // The values set stay in use, and reach the file with the next write that succeeds.
    EXPECT_EQ(p.get_string(profile_section, key_port, ""), "COM3");
    // This call changes only a device line, yet it must also bring the Port and Baudrate values
    // from the failed writes to disk.
    EXPECT_TRUE(p.set_string(device_section, "COM3", "virtual"));
    Profile again(file.string());
    EXPECT_EQ(again.get_int(profile_section, key_baudrate, 0), 9600);
    EXPECT_EQ(again.get_string(device_section, "COM2", ""), "/dev/ttyUSB0");
}

TEST(Profile, DefaultPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate what getenv returned; afterwards the old pointer serves
    // only as a test for null.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(Profile::default_path(), "/tmp/xdg-test/tarvek/tarvek.ini");
    // An empty variable counts as unset, so the path falls back to the .config directory.
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_NE(Profile::default_path().find("/.config/tarvek/tarvek.ini"), std::string::npos);
    // The saved text alone could not tell an unset variable from an empty one, so the pointer
    // decides how to restore it.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace tarvek

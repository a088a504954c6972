#include <gtest/gtest.h>

#include "app/profile_text.h"

namespace tarvek {
namespace {

ProfileText read_text(const std::string& text) {
    ProfileText profile;
    ProfileText::ReadError error;
    EXPECT_TRUE(profile.read(text, error)) << error.reason;
    return profile;
}

TEST(ProfileText, ReadsAsTheProfileFunctionsDo) {
    const ProfileText p = read_text("\xEF\xBB\xBF; a comment\n"
                                    "[ Port Parameters ]\r\n"
                                    "  Baudrate = 9600  \r\n"
                                    "baudrate=1200\r\n"
                                    "a line without an equals sign\r\n"
                                    "# Port=COM9\r\n"
                                    "Port=COM2\r\n"
                                    "[Devices]\n"
                                    "COM1=virtual:a=b\n"
                                    "[port parameters]\n"
                                    "ID-Filter=3c\n"
                                    "[Unclosed\n"
                                    "Later=1");
    EXPECT_EQ(p.value("port parameters", "BAUDRATE"), "9600"); // the first of duplicates
    EXPECT_EQ(p.value("Port parameters", "Port"), "COM2");
    EXPECT_EQ(p.value("DEVICES", "com1"), "virtual:a=b");
    // A second section of the same name is read too; a line that opens no section ends none.
    EXPECT_EQ(p.value("Port parameters", "ID-Filter"), "3c");
    EXPECT_EQ(p.value("Port parameters", "Later"), "1");
    EXPECT_EQ(p.value("Devices", "Port"), std::nullopt);
    EXPECT_EQ(p.value("Nowhere", "x"), std::nullopt);
}

TEST(ProfileText, ASetChangesOnlyTheLineOfItsKey) {
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
        const char* read_back;
    } cases[] = {
        // Comments, duplicates, lines without '=', the spacing round '=' and CRLF stay.
        {"# mine\r\n[Port parameters]\r\nBaudrate = 9600\r\nBaudrate=1\r\njunk\r\n",
         "Port parameters", "baudrate", "19200",
         "# mine\r\n[Port parameters]\r\nBaudrate = 19200\r\nBaudrate=1\r\njunk\r\n", "19200"},
        // A new key goes after the last key of the section, before the next one's comment.
        {"[A]\nx=1\n\n; about B\n[B]\ny=2\n", "a", "z", "3",
         "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n", "3"},
        // Into the first of two sections of that name; into an empty section after its header.
        {"[A]\n[B]\n[A]\nq=1\n", "A", "k", "v", "[A]\nk=v\n[B]\n[A]\nq=1\n", "v"},
        // A new section at the end, its lines ended as the file's are.
        {"[A]\r\nx=1", "Devices", "COM1", "virtual",
         "[A]\r\nx=1\r\n\r\n[Devices]\r\nCOM1=virtual\r\n", "virtual"},
        {"", "Port parameters", "Port", "COM1", "[Port parameters]\nPort=COM1\n", "COM1"},
        {"[A]\nx=1\n", "A", "x", "  2 ", "[A]\nx=2\n", "2"},
    };
    for (const auto& c : cases) {
        ProfileText p = read_text(c.before);
        EXPECT_EQ(p.set(c.section, c.key, c.value), ProfileText::Set::changed) << c.before;
        EXPECT_EQ(p.text(), c.after) << c.before;
        // The value is trimmed as it will be read.
        EXPECT_EQ(read_text(p.text()).value(c.section, c.key), c.read_back) << c.before;
    }
}

TEST(ProfileText, ASetOfTheSameValueChangesNothing) {
    ProfileText p = read_text("[A]\r\nx = 1 \r\n");
    EXPECT_EQ(p.set("A", "X", "1"), ProfileText::Set::unchanged);
    EXPECT_EQ(p.text(), "[A]\r\nx = 1 \r\n");
}

TEST(ProfileText, WhatALineCannotHoldIsRefused) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "two\nlines"}, {"A", "x", "c\rr"}, {"A", "x", "esc\x1b[0m"}, {"A", "x=y", "1"},
        {"A", "[x", "1"},         {"A", ";x", "1"},   {"A]", "x", "1"},         {"", "x", "1"},
        {"A", " ", "1"},          {"A\nB", "x", "1"},
    };
    for (const auto& c : cases) {
        ProfileText p = read_text("[A]\nx=0\n");
        EXPECT_EQ(p.set(c.section, c.key, c.value), ProfileText::Set::refused) << c.key << c.value;
        EXPECT_EQ(p.text(), "[A]\nx=0\n");
    }
}

TEST(ProfileText, RefusesWhatIsNoIniTextWithTheLine) {
    const struct {
        std::string text;
        std::size_t line;
        std::string reason;
    } cases[] = {
        {std::string("[A]\nx=1\n\0\0\0", 11), 3, "it is not INI text: control character 0x00"},
        {"[A]\n\x7f"
         "ELF",
         2, "it is not INI text: control character 0x7f"},
        {"\x1b]0;title\x07\n", 1, "it is not INI text: control character 0x1b"},
        {std::string(ProfileText::max_bytes + 1, 'x'), 0, "it is larger than 4 MB"},
    };
    for (const auto& c : cases) {
        ProfileText p;
        ProfileText::ReadError error;
        EXPECT_FALSE(p.read(c.text, error)) << c.text.substr(0, 20);
        EXPECT_EQ(error.line, c.line) << c.text.substr(0, 20);
        EXPECT_EQ(error.reason, c.reason);
    }
    // Latin-1 text of a Windows profile and tabs are text.
    ProfileText p;
    ProfileText::ReadError error;
    EXPECT_TRUE(p.read("[A]\nName=Inf\xfc\tx\n", error));
}

} // namespace
} // namespace tarvek

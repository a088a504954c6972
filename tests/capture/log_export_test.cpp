/*
 * Pins the path an export gets and the CSV that a LogStore becomes on disk, down to the error text
 * for paths that cannot be written. The row test fills a log, writes it to a file named after the
 * process, and reads and deletes that file before checking the text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "capture/log_export.h"
#include "lin/lin_rules.h"

namespace tarvek {
namespace {

TEST(ExportPath, KnownExtensionsStayOthersGetTheChosenType) {
    const struct {
        const char* path;
        ExportType type;
        const char* out;
    } cases[] = {
        {"/t/log", ExportType::csv, "/t/log.csv"},
        {"/t/log", ExportType::pcapng, "/t/log.pcapng"},
        {"/t/log.CSV", ExportType::pcapng, "/t/log.CSV"},
        {"/t/log.pcap", ExportType::csv, "/t/log.pcap"},
        {"/t/log.txt", ExportType::csv, "/t/log.txt.csv"},
    };
    // The comparison ignores case, so .CSV counts as known, and a known extension wins over the
    // chosen type.
    for (const auto& c : cases)
        EXPECT_EQ(export_path(c.path, c.type), c.out) << c.path;
}

TEST(WriteLog, EveryRowWithItsTimeFromTheFirstRow) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tarvek-log-export-" + std::to_string(::getpid()) + ".csv");
    LogStore log(1000);
    for (int i = 0; i < 3; ++i) {
        LinFrameRecord r;
        r.header[1] = 0x55;
        r.header[2] = protected_id(5);
        r.data_length = 0;
        r.state = FrameState::no_answer;
        // Milliseconds: the last stamp is 8000, 3000 after the first, hence 3.000000 in row 2.
        r.time_stamp = 5000 + 1500 * i;
        log.append(r);
    }
    std::string error;
    ASSERT_TRUE(write_log(log, std::nullopt, path.string(), error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove(path);
    // Rows count from 0; identifier 5 with its parity bits is 85.
    EXPECT_NE(s.str().find("\r\n2,3.000000,COM 1,NoAnswer,---,00 55 85,,\r\n"), std::string::npos)
        << s.str();
    EXPECT_FALSE(write_log(log, std::nullopt, "/proc/none/x.csv", error));
    EXPECT_EQ(error, "cannot write '/proc/none/x.csv': No such file or directory");
    // A full disk is told with the system's reason.
    EXPECT_FALSE(write_log(log, std::nullopt, "/dev/full", error));
    // /dev/full can be opened but refuses the data, so this failure comes later than the one
    // above.
    EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
}

} // namespace
} // namespace tarvek

#pragma once

// The records a recording holds (a command's --pcap or --csv, the window's File > Record),
// read back as any capture is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "lin/lin_rules.h"

namespace tarvek::test {

inline std::vector<CaptureRecord> read_capture_file(const std::filesystem::path& path) {
    std::vector<CaptureRecord> records;
    std::string error;
    auto reader = open_capture(path.string(), CaptureFormat::unknown, error);
    EXPECT_TRUE(reader) << error;
    if (!reader) return records;
    CaptureRecord r;
    while (reader->next(r))
        records.push_back(r);
    EXPECT_EQ(reader->error(), "") << path;
    return records;
}

inline int frame_id(const CaptureRecord& r) {
    return r.record.protected_id() & 0x3F;
}

inline std::string data_of(const CaptureRecord& r) {
    return hex_bytes(std::span(r.record.data, r.record.data_length));
}

} // namespace tarvek::test

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "lin/lin_rules.h"

namespace tarvek::test {

// A frame as the transceiver finishes it: break, sync, protected id, data, checksum.
inline LinFrameRecord lin_frame(std::uint8_t id, std::vector<std::uint8_t> data,
                                bool enhanced = true, FrameState state = FrameState::ok) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = sync_byte;
    r.header[2] = protected_id(id);
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    r.data[data.size()] = enhanced ? enhanced_checksum(r.header[2], data) : classic_checksum(data);
    r.checksum_model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    r.state = state;
    return r;
}

struct ReadAll {
    std::vector<CaptureRecord> records;
    std::string error;
    std::uint64_t skipped = 0;
};

inline ReadAll read_all(CaptureReader& reader) {
    ReadAll all;
    CaptureRecord r;
    while (reader.next(r))
        all.records.push_back(r);
    all.error = reader.error();
    all.skipped = reader.skipped();
    return all;
}

inline ReadAll read_bytes(const std::vector<std::uint8_t>& bytes,
                          CaptureFormat format = CaptureFormat::unknown) {
    auto reader = make_capture_reader(CaptureInput::from_bytes(bytes), format);
    return read_all(*reader);
}

inline ReadAll read_text(const std::string& text, CaptureFormat format) {
    auto reader = make_capture_reader(CaptureInput::from_text(text), format);
    return read_all(*reader);
}

} // namespace tarvek::test

#include "run/answer.h"

#include <algorithm>

#include "lin/lin_rules.h"

namespace tarvek {

const LinFrameRecord* slot_answer(std::span<const TraceEntry> entries, int id) {
    const LinFrameRecord* answer = nullptr;
    const LinFrameRecord* last = nullptr;
    for (const TraceEntry& e : entries) {
        if (!e.is_record() || e.record.is_wakeup() || e.record.header[1] != sync_byte) continue;
        last = &e.record;
        if ((e.record.protected_id() & 0x3F) == (id & 0x3F)) answer = &e.record;
    }
    return answer ? answer : last;
}

Evaluation evaluate_answer(const LinFrameRecord* heard, int id, ChecksumModel model) {
    Evaluation e;
    LinFrameRecord& r = e.record;
    if (heard) r = *heard;
    const bool answered = heard && heard->state != FrameState::sync_break &&
                          heard->state != FrameState::no_answer && heard->has_checksum_slot();
    if (!answered) {
        r.state = FrameState::no_answer;
        r.checksum_model = ChecksumModel::unknown;
        r.data_length = 0;
        std::fill(std::begin(r.data), std::end(r.data), 0);
        e.state_text = "No_Answer";
        return e;
    }
    const std::uint8_t pid = r.protected_id();
    const std::size_t n_data = std::min<std::size_t>(r.data_length, 8);
    e.data.assign(r.data, r.data + n_data);
    r.data_length = static_cast<std::uint8_t>(n_data);
    const bool enhanced = model == ChecksumModel::enhanced;
    const std::uint8_t expected =
        enhanced ? enhanced_checksum(pid, e.data) : classic_checksum(e.data);
    r.checksum_model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    if (pid != protected_id(static_cast<std::uint8_t>(id & 0x3F))) {
        r.state = FrameState::wrong_frame;
        e.state_text = "WrongFrame";
    } else if (r.checksum() != expected) {
        r.state = FrameState::checksum;
        r.checksum_model = ChecksumModel::unknown;
        e.state_text = "Checksum";
    } else {
        r.state = FrameState::ok;
        e.state_text = "ok";
    }
    return e;
}

std::vector<std::uint8_t> wire_bytes_of(const TraceEntry& entry) {
    const LinFrameRecord& r = entry.record;
    std::vector<std::uint8_t> bytes;
    if (!entry.is_record()) return bytes;
    if (r.is_wakeup()) return {wakeup_byte};
    std::size_t header = 3;
    if (entry.cut) {
        header = std::min<std::size_t>(entry.header_count, 3);
    } else if (r.state == FrameState::sync_break) {
        // A broken header or noise: its bytes up to the last non-zero one, at least the first.
        header = LinFrameRecord::header_capacity;
        while (header > 1 && r.header[header - 1] == 0)
            --header;
    }
    bytes.assign(r.header, r.header + header);
    if (r.state == FrameState::sync_break || !r.has_checksum_slot()) return bytes;
    const bool checksum = !entry.cut && r.state != FrameState::no_answer;
    bytes.insert(bytes.end(), r.data, r.data + r.data_length + (checksum ? 1 : 0));
    return bytes;
}

} // namespace tarvek

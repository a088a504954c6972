#include "capture/asc_writer.h"

#include <cmath>
#include <cstdio>

#include "capture/asc_format.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {
void append_hex(std::string& out, std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", byte);
    out += text;
}
void append_bytes(std::string& out, const LinFrameRecord& r, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(' ');
        append_hex(out, r.data[i]);
    }
}
} // namespace

std::string asc_line(const LinFrameRecord& record, double seconds, const FrameTiming& timing) {
    char start[48];
    std::snprintf(start, sizeof start, "%11.6f L%u ", seconds,
                  unsigned{record.port ? record.port : 1u});
    std::string line = start;
    const std::size_t n = record.data_length <= 8 ? record.data_length : 0;
    const std::uint8_t id = record.protected_id() & 0x3F;
    const auto times = [&](int full_bits) {
        line += " header time = " + std::to_string(asc_header_bits) +
                ", full time = " + std::to_string(full_bits);
    };
    const auto frame_fields = [&](const char* event) {
        append_hex(line, id);
        line += event;
        line += " Rx " + std::to_string(n);
        append_bytes(line, record, n);
        line += " checksum = ";
        append_hex(line, record.data[n]);
        times(timing.measured && std::isfinite(timing.frame_bits)
                  ? static_cast<int>(std::lround(timing.frame_bits))
                  : asc_full_bits(static_cast<int>(n)));
    };
    if (record.is_wakeup()) {
        line += "WakeupFrame Rx ";
        append_hex(line, record.data[0]);
        return line;
    }
    switch (record.state) {
    case FrameState::ok:
        frame_fields("");
        return line;
    case FrameState::checksum:
        frame_fields(" CSErr");
        return line;
    case FrameState::no_answer:
        // Nothing followed the header: the whole event took the header's time.
        append_hex(line, id);
        line += " TransmErr";
        times(asc_header_bits);
        return line;
    case FrameState::sync_break:
        // The four spaces between the sync byte's falling edges were not measured.
        return line + "SyncError 0 0 0 0";
    default:
        line += "RcvError: " + std::string(state_text(record.state)) + " id = ";
        append_hex(line, id);
        line += ", dlc = " + std::to_string(n) + ", data =";
        append_bytes(line, record, n);
        line += ", checksum = ";
        append_hex(line, record.data[n]);
        return line;
    }
}

AscWriter::AscWriter(std::FILE* file, std::int64_t start_unix_us) : FileRecordWriter(file) {
    const std::string date = asc_date_text(start_unix_us);
    put_line("date " + date + "\r\nbase hex  timestamps absolute\r\ninternal events logged\r\n" +
             "// version 1.0.0\r\nBegin Triggerblock " + date + "\r\n" +
             "   0.000000 Start of measurement\r\n");
}

bool AscWriter::write_entry(const TraceEntry& entry, double seconds) {
    if (entry.kind == TraceEntry::Kind::record) {
        // The format has no field for it; a comment line, which readers pass over, does.
        const std::string mark = entry.cut ? "// " + std::string(asc_cut_comment) + "\r\n" : "";
        return put_line(mark + asc_line(entry.record, seconds, entry.timing) + "\r\n");
    }
    char line[96];
    std::snprintf(line, sizeof line, "%11.6f L%u SleepModeEvent %s\r\n", seconds,
                  unsigned{entry.record.port ? entry.record.port : 1u},
                  entry.kind == TraceEntry::Kind::bus_sleep ? asc_bus_sleep_reason.data()
                                                            : asc_go_to_sleep_reason.data());
    return put_line(line);
}

bool AscWriter::finish() {
    if (!ended_) {
        ended_ = true;
        put_line("End TriggerBlock\r\n");
    }
    return FileRecordWriter::finish();
}

} // namespace tarvek

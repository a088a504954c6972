// Reads arbitrary bytes as a capture: no crash, hang or leak in any reader. The first byte
// picks the reader (pcapng/pcap, CSV, JSON lines, ASC, or found from the bytes), so one
// target explores all of them. Every record read is then written to pcapng and read back:
// what the pseudo-header cannot hold must come back from the packet's comments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture/capture_reader.h"
#include "capture/pcapng_writer.h"
#include "fuzz_expect.h"
#include "lin/lin_rules.h"

namespace {

using tarvek::CaptureEvent;
using tarvek::CaptureRecord;

// The same record as far as pcapng holds one (it keeps one interface and no timing).
bool same_in_pcapng(const CaptureRecord& a, const CaptureRecord& b) {
    if (a.event != b.event) return false;
    if (a.event == CaptureEvent::bus_sleep || a.event == CaptureEvent::go_to_sleep)
        return b.record.data_length == 0;
    const tarvek::LinFrameRecord& x = a.record;
    const tarvek::LinFrameRecord& y = b.record;
    return x.state == y.state && x.checksum_model == y.checksum_model &&
           x.data_length == y.data_length && std::memcmp(x.data, y.data, x.data_length + 1u) == 0 &&
           (x.is_wakeup() || std::memcmp(x.header, y.header, 3) == 0) && a.cut == b.cut;
}

// A scratch file of this process, removed at its end: the writers write to files, as the
// program does.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        char name[] = "/tmp/tarvek-fuzz-capture-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        close(fd);
        path = name;
    }
    ~ScratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

const std::string& scratch_path() {
    static const ScratchFile file;
    return file.path;
}

void written_and_read_back(const std::vector<CaptureRecord>& records) {
    const std::string& path = scratch_path();
    if (path.empty()) return;
    {
        tarvek::PcapngWriter writer(std::fopen(path.c_str(), "wb"), 0);
        tarvek::CaptureEntries to_entry;
        for (const CaptureRecord& r : records)
            expect(writer.write_entry(to_entry(r), 0.0));
        expect(writer.finish());
    }
    std::string error;
    auto reader = tarvek::open_capture(path, tarvek::CaptureFormat::pcapng, error);
    expect(reader != nullptr);
    CaptureRecord back;
    std::size_t i = 0;
    while (reader->next(back)) {
        expect(i < records.size() && same_in_pcapng(records[i], back));
        ++i;
    }
    expect(reader->error().empty() && i == records.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using tarvek::CaptureFormat;
    constexpr CaptureFormat formats[] = {CaptureFormat::pcapng, CaptureFormat::csv,
                                         CaptureFormat::json_lines, CaptureFormat::asc,
                                         CaptureFormat::unknown};
    const CaptureFormat format = formats[data[0] % 5];
    auto reader = tarvek::make_capture_reader(
        tarvek::CaptureInput::from_bytes(std::span(data + 1, size - 1)), format);
    CaptureRecord record;
    std::vector<CaptureRecord> records;
    while (reader->next(record)) {
        // A record never claims more data bytes than a LIN frame has, nor a state no record
        // has, nor a time past what the readers allow.
        expect(record.record.data_length <= 8);
        expect(record.record.state <= tarvek::FrameState::sw_break);
        expect(record.time_us <= tarvek::CaptureReader::time_limit_us &&
               record.time_us >= -tarvek::CaptureReader::time_limit_us);
        // Events hold no frame bytes.
        if (record.event == CaptureEvent::bus_sleep || record.event == CaptureEvent::go_to_sleep)
            expect(record.record.data_length == 0);
        records.push_back(record);
        expect(records.size() <= size); // every record consumes input
    }
    expect(reader->offset() <= reader->size());
    // Once it has stopped, a reader stays stopped.
    expect(!reader->next(record));
    written_and_read_back(records);
    return 0;
}

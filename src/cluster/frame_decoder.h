#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cluster/diag_frame.h"
#include "cluster/runtime_tables.h"
#include "cluster/signal_value.h"
#include "lin/lin_frame_record.h"

namespace tarvek {

struct DecodedSignal {
    int signal = -1;      // index into RuntimeTables::signals
    bool missing = false; // the signal lies beyond the bytes received
    SignalReading reading;
};

// A received frame read through the runtime tables.
struct DecodedFrame {
    int id = -1;      // 0..63; -1 when the record holds no identifier
    int frame = -1;   // index into RuntimeTables::frames; -1 when the file has none for the id
    int carried = -1; // an event-triggered frame: the frame that answered; -1 none known
    bool diagnostic = false;            // 0x3C or 0x3D with at least NAD and PCI
    DiagnosticFields diag;              // when diagnostic
    std::vector<DecodedSignal> signals; // the frame's signals in offset order
    std::size_t missing = 0;            // how many of them lie beyond the bytes received

    // The frame whose signals these are: the carried one of an event-triggered frame.
    int layout() const { return carried >= 0 ? carried : frame; }
};

// Whether a record's signals hold values worth counting, plotting or exporting: a frame
// that came whole and sound. Its checksum model does not matter, as captures of other
// writers often leave it unknown.
bool carries_values(const LinFrameRecord& record);

// Decodes received frames into their signals. Built once for a set of tables (which must
// outlive it); decode() reuses the caller's DecodedFrame and allocates nothing once its
// signal list has grown to the largest frame.
class FrameDecoder {
  public:
    explicit FrameDecoder(const RuntimeTables& tables);

    const RuntimeTables& tables() const { return tables_; }
    // The frame the file has for identifier `id`, or -1.
    int frame_of(int id) const;

    // The data field as received (the first `data.size()` bytes, at most eight). 0x3C and
    // 0x3D are read as diagnostic frames without signals; an event-triggered frame through
    // the frame its first byte names.
    void decode(int id, std::span<const std::uint8_t> data, DecodedFrame& out) const;
    // A trace record: the identifier from its protected identifier, the data it holds. A
    // record that ended in the header (a sync or break fault) has no identifier.
    void decode(const LinFrameRecord& record, DecodedFrame& out) const;

  private:
    struct Slot {
        int signal = -1;
        unsigned offset = 0;
        std::uint64_t mask = 0;
        unsigned bytes_needed = 0; // the signal is whole when this many bytes came
        const RtSignal* definition = nullptr;
        const RtEncoding* encoding = nullptr;
    };
    const RuntimeTables& tables_;
    std::array<int, 64> by_id_{};
    std::vector<std::vector<Slot>> slots_; // per frame
};

} // namespace tarvek

#include "monitor/bus_statistics.h"

#include "lin/lin_rules.h"

namespace tarvek {

BusStatistics::BusStatistics(const RuntimeTables& tables) : decoder_(tables), signals_(tables) {}

const DecodedFrame& BusStatistics::add(const TraceEntry& entry, double seconds) {
    if (!entry.is_record()) {
        // Emptied in place: the signal list keeps its room for the next frame.
        decoded_.signals.clear();
        decoded_.id = decoded_.frame = decoded_.carried = -1;
        decoded_.diagnostic = false;
        decoded_.missing = 0;
        return decoded_;
    }
    const LinFrameRecord& record = entry.record;
    decoder_.decode(record, decoded_);
    identifiers_.add(entry, seconds);
    // Without a checksum that held, the bytes say nothing sure of the signals.
    if (carries_values(record)) signals_.add(decoded_, seconds);
    return decoded_;
}

void BusStatistics::clear() {
    identifiers_.clear();
    signals_.clear();
}

} // namespace tarvek

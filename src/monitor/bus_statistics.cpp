#include "monitor/bus_statistics.h"

#include "lin/lin_rules.h"

namespace tarvek {

BusStatistics::BusStatistics(const RuntimeTables& tables) : decoder_(tables), signals_(tables) {}

const DecodedFrame& BusStatistics::add(const LinFrameRecord& record, double seconds, bool cut) {
    decoder_.decode(record, decoded_);
    identifiers_.add(record, seconds, cut);
    // Without a checksum that held, the bytes say nothing sure of the signals.
    if (record.checksum_model != checksum_model::unknown) signals_.add(decoded_, seconds);
    return decoded_;
}

void BusStatistics::clear() {
    identifiers_.clear();
    signals_.clear();
}

} // namespace tarvek

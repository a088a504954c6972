#pragma once

#include "cluster/frame_decoder.h"
#include "cluster/runtime_tables.h"
#include "lin/lin_frame_record.h"
#include "monitor/identifier_statistics.h"
#include "monitor/signal_statistics.h"

namespace tarvek {

// The monitor's figures: each record is decoded once, then counted per identifier and, when
// it arrived whole, per signal. Without a description file the tables are empty and only
// the identifier figures fill. The tables must outlive the object.
class BusStatistics {
  public:
    explicit BusStatistics(const RuntimeTables& tables);

    // Returns the record decoded, for whoever shows it; valid until the next add().
    // A `cut` record (the end of the input came inside its frame) is no fault of the bus.
    const DecodedFrame& add(const LinFrameRecord& record, double seconds, bool cut = false);
    void clear();

    const FrameDecoder& decoder() const { return decoder_; }
    const IdentifierStatistics& identifiers() const { return identifiers_; }
    const SignalStatistics& signals() const { return signals_; }

  private:
    FrameDecoder decoder_;
    IdentifierStatistics identifiers_;
    SignalStatistics signals_;
    DecodedFrame decoded_;
};

} // namespace tarvek

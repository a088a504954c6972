/*
 * Maps the flat row numbers of the signal view to a decoding and a signal in it. lay_out fixes how
 * many rows each section has, while row() looks the decoding up afresh, so the two can disagree
 * until the next lay_out.
 */
#include "monitor/port_signal_rows.h"

#include "lin/lin_rules.h"

#include <algorithm>

namespace tarvek {

// Both references are kept, so the decodings must outlive this object.
PortSignalRows::PortSignalRows(const MonitorDecoding& main, const PortDecodings& ports)
    : main_(main), ports_(ports) {
    lay_out({});
}

const MonitorDecoding& PortSignalRows::decoding_of(const Section& section) const {
    return section.port ? ports_.for_port(*section.port, main_) : main_;
}

void PortSignalRows::lay_out(std::vector<std::uint8_t> ports) {
    sections_.clear();
    size_ = 0;
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    std::vector<std::optional<std::uint8_t>> buses;
    // A single port is dropped in favour of an empty one, which selects the main decoding and
    // leaves the names without a prefix.
    if (ports.size() < 2)
        buses.emplace_back();
    else
        buses.assign(ports.begin(), ports.end());
    for (const auto& port : buses) {
        // Ports 5, 2, 5 become 2 and 5; with 10 and 4 signals their sections start at rows 0 and
        // 10, and size_ ends at 14.
        Section section{port, size_, 0};
        section.count = decoding_of(section).tables().signals.size();
        size_ += section.count;
        sections_.push_back(section);
    }
}

PortSignalRows::Row PortSignalRows::row(std::size_t row) const {
    // In that layout row 12 falls into the second section as signal 2. A section without signals
    // matches no row.
    const auto it = std::find_if(sections_.begin(), sections_.end(), [row](const Section& s) {
        return row >= s.first && row < s.first + s.count;
    });
    if (it == sections_.end()) return {};
    const MonitorDecoding& decoding = decoding_of(*it);
    const RuntimeTables& tables = decoding.tables();
    const auto signal = row - it->first;
    // A file read anew since the layout may have fewer signals: its rows are none until then.
    if (signal >= tables.signals.size()) return {};
    Row out;
    out.decoding = &decoding;
    out.signal = static_cast<int>(signal);
    out.name = it->port ? com_port_name(*it->port) + ":" : std::string();
    out.name += tables.signals[signal].name;
    const int home = decoding.statistics().signals().home_frame(out.signal);
    // A negative index means no frame carries the signal, and the frame name stays empty.
    if (home >= 0) out.frame = tables.frames[static_cast<std::size_t>(home)].name;
    return out;
}

} // namespace tarvek

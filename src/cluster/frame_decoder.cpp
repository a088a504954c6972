#include "cluster/frame_decoder.h"

#include <algorithm>

#include "lin/lin_rules.h"

namespace tarvek {

bool carries_values(const LinFrameRecord& record) {
    return (record.state == FrameState::ok || record.state == FrameState::sw_break) &&
           !record.is_wakeup();
}

FrameDecoder::FrameDecoder(const RuntimeTables& tables) : tables_(tables) {
    by_id_.fill(-1);
    slots_.resize(tables.frames.size());
    for (std::size_t f = 0; f < tables.frames.size(); ++f) {
        const RtFrame& frame = tables.frames[f];
        // The first frame of an identifier wins, as every look-up by identifier does.
        if (frame.id >= 0 && frame.id < 64 && by_id_[static_cast<std::size_t>(frame.id)] < 0)
            by_id_[static_cast<std::size_t>(frame.id)] = static_cast<int>(f);
        for (const RtPlacement& p : frame.signals) {
            if (p.signal < 0 || static_cast<std::size_t>(p.signal) >= tables.signals.size())
                continue;
            const RtSignal& s = tables.signals[static_cast<std::size_t>(p.signal)];
            // Eight bytes hold 64 bits: the conversion places nothing beyond them.
            if (s.size == 0 || s.size > 64 || p.offset + s.size > 64) continue;
            Slot slot;
            slot.signal = p.signal;
            slot.offset = p.offset;
            slot.mask = s.size == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << s.size) - 1;
            slot.bytes_needed = (p.offset + s.size + 7) / 8;
            slot.definition = &s;
            slot.encoding = encoding_of(tables, s);
            slots_[f].push_back(slot);
        }
        std::stable_sort(slots_[f].begin(), slots_[f].end(),
                         [](const Slot& a, const Slot& b) { return a.offset < b.offset; });
    }
}

int FrameDecoder::frame_of(int id) const {
    return id >= 0 && id < 64 ? by_id_[static_cast<std::size_t>(id)] : -1;
}

void FrameDecoder::decode(int id, std::span<const std::uint8_t> data, DecodedFrame& out) const {
    out.id = id;
    out.frame = frame_of(id);
    out.carried = -1;
    out.diagnostic = false;
    out.signals.clear();
    out.missing = 0;
    if (id < 0 || id > 63) {
        out.id = -1;
        return;
    }
    data = data.first(std::min<std::size_t>(data.size(), 8));
    if (id == 0x3C || id == 0x3D) {
        // Without NAD and PCI there is nothing to read; the frame has no signals either.
        out.diagnostic = read_diagnostic(id, data, out.diag);
        return;
    }
    if (out.frame < 0) return;
    int layout = out.frame;
    const RtFrame& frame = tables_.frames[static_cast<std::size_t>(out.frame)];
    if (!frame.carried.empty()) {
        // The answering frame puts its own protected identifier in the first data byte.
        layout = -1;
        if (!data.empty())
            for (const int c : frame.carried)
                if (tables_.frames[static_cast<std::size_t>(c)].id == (data[0] & 0x3F)) layout = c;
        if (layout < 0) return;
        out.carried = layout;
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        word |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    for (const Slot& slot : slots_[static_cast<std::size_t>(layout)]) {
        DecodedSignal& d = out.signals.emplace_back();
        d.signal = slot.signal;
        if (slot.bytes_needed > data.size()) {
            d.missing = true;
            ++out.missing;
            continue;
        }
        d.reading =
            read_signal_value(*slot.definition, slot.encoding, (word >> slot.offset) & slot.mask);
    }
}

void FrameDecoder::decode(const LinFrameRecord& record, DecodedFrame& out) const {
    // A wake-up or a record that ended in the header carries no identifier.
    const bool has_id = record.state != FrameState::sync_break && !record.is_wakeup();
    const std::size_t length = record.data_length <= 8 ? record.data_length : 0;
    decode(has_id ? record.protected_id() & 0x3F : -1, std::span(record.data, length), out);
}

} // namespace tarvek

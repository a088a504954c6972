#include "monitor/conformance_rules.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "diag/ldf_nodes.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"

namespace tarvek {

namespace {

constexpr int master_request_id = 0x3C;
constexpr int slave_response_id = 0x3D;

bool lin1x(std::string_view protocol) {
    return protocol.starts_with("1.");
}

} // namespace

double CheckRules::p2_min_ms(std::uint8_t nad) const {
    for (const Node& n : nodes)
        if (n.nad == nad || n.initial_nad == nad) return n.p2_min_ms;
    double largest = nodes.empty() ? 50.0 : 0.0;
    for (const Node& n : nodes)
        largest = std::max(largest, n.p2_min_ms);
    return largest;
}

CheckRules default_check_rules(const RuntimeTables& tables) {
    CheckRules rules;
    for (const RtFrame& f : tables.frames) {
        CheckRules::FrameRule r;
        r.checksum_model = f.checksum_model;
        r.may_stay_silent =
            !f.carried.empty() || f.id == master_request_id || f.id == slave_response_id;
        rules.frames.push_back(r);
    }
    return rules;
}

CheckRules check_rules(const ldf::LDF& file, const RuntimeTables& tables) {
    CheckRules rules = default_check_rules(tables);
    // The file's float holds 0.1 ms as 0.100000001: to the microsecond it is what was written.
    if (file.jitter > 0) rules.jitter_ms = std::round(static_cast<double>(file.jitter) * 1e3) / 1e3;
    for (std::size_t i = 0; i < tables.frames.size(); ++i) {
        const RtFrame& f = tables.frames[i];
        CheckRules::FrameRule& r = rules.frames[i];
        // A LIN 1.x node computes the classic checksum over every frame it publishes.
        if (const ldf::NodeAtt* a = file.find_node_attributes(f.publisher);
            a && lin1x(a->protocol) && f.id != master_request_id && f.id != slave_response_id)
            r.checksum_model = ChecksumModel::classic;
        for (const auto& sporadic : file.sporadic_frames)
            for (const std::string& name : sporadic->frames)
                if (name == f.name) r.may_stay_silent = true;
    }
    for (std::size_t t = 0; t < tables.schedules.size(); ++t) {
        const std::vector<RtEntry>& entries = tables.schedules[t].entries;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const ldf::SPFrame* sporadic = entries[e].kind == RtEntry::Kind::frame
                                               ? file.find_sporadic_frame(entries[e].text)
                                               : nullptr;
            if (!sporadic) continue;
            CheckRules::SporadicSlot slot{static_cast<int>(t), static_cast<int>(e), {}};
            for (const std::string& name : sporadic->frames)
                if (const int f = tables.find_frame(name); f >= 0)
                    slot.ids.push_back(tables.frames[static_cast<std::size_t>(f)].id);
            rules.sporadic_slots.push_back(std::move(slot));
        }
    }
    for (const diag::DiagNode& n : diag::diag_nodes(file))
        rules.nodes.push_back({n.nad, n.initial_nad, static_cast<double>(n.timings.p2_min_ms)});
    return rules;
}

} // namespace tarvek

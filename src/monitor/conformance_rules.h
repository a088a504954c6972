#pragma once

#include <cstdint>
#include <vector>

#include "cluster/runtime_tables.h"

namespace tarvek::ldf {
class LDF;
}

namespace tarvek {

// What the conformance check needs of a description file beyond its runtime tables: the
// master's jitter, each frame's checksum model by its publisher's protocol, the frames that
// may stay silent and the nodes' P2_min. Plain data, so tests can write it by hand.
struct CheckRules {
    struct FrameRule {
        ChecksumModel checksum_model = ChecksumModel::enhanced;
        // Event-triggered, sporadic and diagnostic frames answer only when there is news.
        bool may_stay_silent = false;
    };
    struct Node {
        std::uint8_t nad = 0x7F;
        std::uint8_t initial_nad = 0x7F;
        double p2_min_ms = 50;
    };

    // A sporadic slot: the master sends the header of whichever of its frames has news, or
    // none at all.
    struct SporadicSlot {
        int schedule = -1; // index into RuntimeTables::schedules
        int entry = -1;    // and into its entries
        std::vector<int> ids;
    };

    double jitter_ms = 0;          // the master's, from the Nodes section
    std::vector<FrameRule> frames; // per RuntimeTables::frames
    std::vector<Node> nodes;       // the slaves with a diagnostic address
    std::vector<SporadicSlot> sporadic_slots;

    // The P2_min that holds after a request to `nad`: the node's, or the largest of all
    // for a broadcast or an unknown address (every node may answer then); 50 ms without nodes.
    double p2_min_ms(std::uint8_t nad) const;
};

// The rules of a read file whose runtime tables are `tables`.
CheckRules check_rules(const ldf::LDF& file, const RuntimeTables& tables);

// Rules from the tables alone: the tables' checksum models, no jitter, the LIN defaults.
CheckRules default_check_rules(const RuntimeTables& tables);

} // namespace tarvek

#include <gtest/gtest.h>

#include "run/run_trace.h"

namespace tarvek {
namespace {

TEST(RunTrace, KeepsTracingUpToTheLimitAndStopsPastIt) {
    std::vector<LinFrameRecord> list;
    LinFrameRecord r;
    for (std::size_t i = 0; i < run_trace_limit; ++i) {
        r.sequence = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(add_to_run_trace(list, r)) << "record " << i;
    }
    EXPECT_FALSE(add_to_run_trace(list, r)); // record 1025 goes in, then tracing stops
    EXPECT_EQ(list.size(), run_trace_limit + 1);
    EXPECT_EQ(list[5].sequence, 5);
}

} // namespace
} // namespace tarvek

#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/open_device.h"
#include "lin/transceiver_lin.h"

namespace tarvek::test {

// A stretch of the demo cluster, `count` records as the monitor receives them from the
// virtual bus (fewer only when the bus stays silent for some seconds).
inline std::vector<LinFrameRecord> demo_traffic(std::size_t count) {
    PortSettings settings;
    settings.device = "virtual:" TARVEK_SOURCE_DIR "/examples/demo.ldf?master";
    TransceiverEnvironment env;
    env.opener = standard_device_opener();
    env.realtime = false;
    CTransceiver_Lin transceiver(settings, env);
    std::vector<LinFrameRecord> records;
    for (int i = 0; i < 10000 && records.size() < count; ++i) {
        transceiver.queue().pop_batch(records, 64);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    records.resize(std::min(records.size(), count));
    return records;
}

} // namespace tarvek::test

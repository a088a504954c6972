#pragma once

#include <memory>

#include "serial/clock.h"
#include "serial/device.h"
#include "serial/message_sink.h"
#include "serial/open_failure.h"

namespace tarvek {

// The opener the programs use. The request's device picks the backend:
//   "virtual"          an empty virtual bus (it echoes what is sent)
//   "virtual:PATH"     a virtual bus built from a bus file (see sim/bus_file.h)
//   "" (empty)         the port's default device, /dev/ttyS0 .. /dev/ttyS5 for COM1 .. COM6
//   anything else      a tty device path
// A failure is told through the sink: the reason's text, then "Could not open
// communication port '%s'..." with the port name.
DeviceOpener standard_device_opener(Clock& clock = SteadyClock::instance());

// The same, for callers that also show the device path and the system's reason: `failure`
// receives what went wrong when null is returned.
std::unique_ptr<Device> open_standard_device(const DeviceRequest& request, const MessageSink& sink,
                                             Clock& clock, OpenFailure& failure);

} // namespace tarvek

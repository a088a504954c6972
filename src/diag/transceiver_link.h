#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "diag/diag_client.h"
#include "lin/transceiver_lin.h"

namespace tarvek::diag {

// The diagnostic frames on a transceiver: a master request goes out with the classic
// checksum and counts as sent once its echo is back; a response header is answered by the
// eight data bytes and a classic checksum, within the longest frame time.
class TransceiverLink final : public DiagLink {
  public:
    // `idle` passes about a millisecond; a test that plays the receive thread steps its
    // clock and feeds the byte input there.
    TransceiverLink(CTransceiver_Lin& transceiver, Clock& clock, std::function<void()> idle = {});
    ~TransceiverLink() override;
    TransceiverLink(const TransceiverLink&) = delete;
    TransceiverLink& operator=(const TransceiverLink&) = delete;

    bool send_request(const DiagFrame& frame, int timeout_ms) override;
    std::optional<DiagFrame> poll_response() override;

  private:
    // Sends `count` bytes of `buffer` and reads the receive path's records until the frame
    // with protected identifier `pid` is finished or `deadline` passes; the frame's eight data
    // bytes and its checksum, or nothing when it came incomplete or not at all.
    std::optional<std::vector<std::uint8_t>> exchange(const std::uint8_t* buffer, int count,
                                                      std::uint8_t pid, std::int64_t deadline);

    CTransceiver_Lin& transceiver_;
    Clock& clock_;
    std::function<void()> idle_;
    // The receive path's trace, subscribed for the link's life.
    RecordQueue trace_{1024};
};

} // namespace tarvek::diag

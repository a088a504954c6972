#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lin/transceiver_lin.h"
#include "sender/master_data.h"
#include "sender/test_frames.h"

namespace tarvek {

// The button actions of the LIN test dialog on a transceiver, shared by the dialog, the
// command line and the tests. It holds the frame buffer and the copy that "s&end twice"
// sends again; the caller owns the timer that calls send_second_copy().
class TestSender {
  public:
    enum class Outcome {
        sent,
        no_transceiver, // the bus is taken by another dialog, or there never was a port
        not_written,    // the port is not open or the device refused the bytes
    };

    // What "&send" takes from the controls.
    struct Request {
        std::string_view identifier_text; // hexadecimal, read as "%2x"
        unsigned length = 0;              // "&Length": the number of data bytes (0..8)
        ChecksumModel model = ChecksumModel::classic;
        bool twice = false;
    };

    const FrameBuffer& buffer() const { return buffer_; }

    // Reads the master data text into data bytes 1..8 of the buffer.
    MasterDataRead read_master_data(std::string_view text, DataFormat format);

    Outcome send(CTransceiver_Lin* transceiver, const Request& request);
    // True from a send with `twice` until the second copy went out (or was dropped).
    bool second_copy_pending() const { return pending_.has_value(); }
    // The first copy unchanged, with the expected response length 8.
    Outcome send_second_copy(CTransceiver_Lin* transceiver);

    Outcome send_testframe(CTransceiver_Lin* transceiver, ChecksumModel model);
    Outcome send_wakeup(CTransceiver_Lin* transceiver);
    Outcome send_sleep(CTransceiver_Lin* transceiver);

    // A line for the user when a send did not go out; empty for Outcome::sent.
    static std::string_view outcome_text(Outcome outcome);

  private:
    struct Copy {
        FrameBuffer bytes;
        int count;
        ChecksumModel model;
    };
    // `bytes` holds the identifier, then the data bytes sent.
    static Outcome put(CTransceiver_Lin* transceiver, std::span<const std::uint8_t> bytes,
                       ChecksumModel model, std::uint8_t expected_length);
    static Outcome put_fixed(CTransceiver_Lin* transceiver, const FixedFrame& frame,
                             ChecksumModel model);

    FrameBuffer buffer_{};
    std::optional<Copy> pending_;
};

} // namespace tarvek

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lin/frame_assembler.h"
#include "lin/header_bytes.h"
#include "lin/port_settings.h"
#include "lin/record_queue.h"
#include "lin/send_request.h"
#include "lin/slave_responder.h"
#include "serial/clock.h"
#include "serial/device.h"
#include "serial/message_sink.h"
#include "serial/receive_thread.h"

namespace tarvek {

// What a transceiver needs from its surroundings: how to open a device, the clock for
// time stamps and break timing, and where messages go. The sink may be called from the
// receive thread (a lost device), so a GUI sink must hand the text to its own thread.
struct TransceiverEnvironment {
    DeviceOpener opener;
    Clock* clock = &SteadyClock::instance();
    MessageSink sink;
    bool realtime = true; // ask for real-time scheduling in the receive thread
    // The frame lengths a description file gives, in force before the first byte is read
    // (all zero: the passive rule); set_frame_lengths() changes them later.
    FrameLengths frame_lengths{};
};

// Interface kinds found when the port opens.
namespace interface_kind {
inline constexpr std::uint8_t plain = 0;        // UART transceiver; break from the line control
inline constexpr std::uint8_t cts_with_dtr = 1; // answers on CTS only while DTR is set
inline constexpr std::uint8_t cts_at_once = 2;  // CTS on at once; break sent as header bytes
} // namespace interface_kind

// The LIN master/monitor on one port: opens it, finds the interface kind, sends headers and
// frames, and turns the received bytes into trace records in its queue.
class CTransceiver_Lin {
  public:
    CTransceiver_Lin(const PortSettings& settings, TransceiverEnvironment environment);
    ~CTransceiver_Lin();

    CTransceiver_Lin(const CTransceiver_Lin&) = delete;
    CTransceiver_Lin& operator=(const CTransceiver_Lin&) = delete;

    // The settings in force: the caller's copy, with 13/1 when its pair was refused.
    const PortSettings& settings() const { return settings_; }
    bool port_open() const { return device_ != nullptr; }
    // True once an open device went away (unplugged adapter, closed peer).
    bool device_lost() const { return lost_.load(); }
    Device* device() { return device_.get(); }

    const HeaderBytes& header_bytes() const { return header_; }
    std::uint8_t interface_kind() const { return kind_; }
    std::uint8_t rts_mode() const { return rts_mode_; }
    std::uint8_t dtr_phase() const { return dtr_phase_; }
    // Set by a send with a data field: the master sent the response itself.
    bool master_response() const { return master_response_; }

    // Sends the request's header, and its data field when it has one, after telling the
    // receive side the answer length to wait for. Returns false when nothing was written.
    bool send_frame(const SendRequest& request);
    // The wake-up byte 0x80 alone, without a break.
    bool send_wakeup();

    // The byte input, called by the receive thread for every byte and every empty poll.
    void byte_input(std::uint8_t byte, bool no_byte, std::uint8_t error, std::int64_t time);

    RecordQueue& queue() { return queue_; }

    // Further readers of the trace (the schedule run, the diagnostic link): while subscribed,
    // a queue gets every entry the byte input makes, beside queue(). Either call may come
    // from any thread; a queue must be unsubscribed before it goes away.
    void subscribe(RecordQueue& queue);
    void unsubscribe(RecordQueue& queue);

    // The frame lengths a description file gives, for the headers from now on (all zero:
    // none known, the passive rule).
    void set_frame_lengths(const FrameLengths& lengths) { assembler_.set_frame_lengths(lengths); }

    // The expected response length the last send told the receive side (8 before any); it
    // counts for the answer to that send's header and for no other frame.
    std::uint8_t expected_length() const { return expected_length_.load(); }
    // Set by the dialogs before a send: the send-twice flag, held for the caller to read; the
    // dialog sends the second copy itself and each copy becomes a record of its own.
    void set_send_twice(std::uint8_t flag) { send_twice_.store(flag); }
    std::uint8_t send_twice() const { return send_twice_.load(); }

    // While set, the receive thread answers the headers of the responder's identifiers as a
    // slave node does; null stops answering. The responder must outlive its use here.
    void set_responder(SlaveResponder* responder) { responder_.store(responder); }

    // Stops the receive thread and closes the port; the destructor does the same.
    void close();
    // After close(): the frame still open in the byte input is finished into the queue, as
    // the end of the line would finish it, so that a stop loses no frame.
    void finish_open_frame();

  private:
    void detect_interface();
    void answer_header(std::uint8_t pid, std::int64_t time);

    PortSettings settings_;
    TransceiverEnvironment env_;
    HeaderBytes header_;
    std::uint8_t rts_mode_ = 1;
    std::uint8_t kind_ = interface_kind::plain;
    std::uint8_t dtr_phase_ = 0;
    bool master_response_ = false;
    std::atomic<std::uint8_t> expected_length_{8};
    std::atomic<std::uint8_t> send_twice_{0};
    std::atomic<bool> lost_{false};
    std::atomic<SlaveResponder*> responder_{nullptr};

    RecordQueue queue_;
    std::mutex subscribers_mutex_;
    std::vector<RecordQueue*> subscribers_;
    // The sending thread writes frames and the receive thread writes a slave's answer: one
    // writer at a time, so that the bytes of one never land inside the other's.
    std::mutex write_mutex_;
    FrameAssembler assembler_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<ReceiveThread> thread_;
};

// Builds the bytes written for a frame on an interface kind (without the break of kind 0,
// which is made on the line). Shared by the transceiver and the tools that show it.
std::vector<std::uint8_t> frame_wire_bytes(std::uint8_t kind, const HeaderBytes& header,
                                           const SendRequest& request);

} // namespace tarvek

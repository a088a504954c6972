#include "lin/transceiver_lin.h"

#include <algorithm>
#include <span>

#include "lin/lin_rules.h"

namespace tarvek {

namespace {
FrameAssembler::Config assembler_config(const PortSettings& settings, const Clock& clock) {
    // A time-out of 0 (an unreadable field) would leave the last frame of every burst open
    // until the next break: use 50 ms instead.
    const std::uint32_t ms = settings.timeout_ms == 0 ? 50 : settings.timeout_ms;
    FrameAssembler::Config config;
    config.port = settings.port_number;
    config.timeout_ticks = clock.ticks_from_seconds(ms / 1000.0);
    config.ticks_per_second = clock.frequency();
    config.baud_rate = settings.baud_rate ? settings.baud_rate : 19200;
    return config;
}
} // namespace

std::vector<std::uint8_t> frame_wire_bytes(std::uint8_t kind, const HeaderBytes& header,
                                           const SendRequest& request) {
    std::vector<std::uint8_t> bytes;
    if (kind == interface_kind::cts_with_dtr) {
        bytes.push_back(sync_byte);
        bytes.push_back(0xD5);
    } else if (kind == interface_kind::cts_at_once) {
        bytes.insert(bytes.end(), header.bytes.begin(), header.bytes.begin() + header.count);
    }
    const std::uint8_t pid = protected_id(request.id & 0x3F);
    bytes.push_back(sync_byte);
    bytes.push_back(pid);
    if (!request.data.empty()) {
        // A LIN data field holds at most eight bytes; a longer one is cut there.
        const auto data = request.data.first(std::min<std::size_t>(request.data.size(), 8));
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.push_back(request.model == ChecksumModel::enhanced ? enhanced_checksum(pid, data)
                                                                 : classic_checksum(data));
    }
    return bytes;
}

CTransceiver_Lin::CTransceiver_Lin(const PortSettings& settings, TransceiverEnvironment environment)
    : settings_(settings), env_(std::move(environment)),
      header_(compute_header_bytes(settings.break_bits, settings.delimiter_bits)),
      assembler_(assembler_config(settings, *env_.clock), [this](const TraceEntry& entry) {
          queue_.push(entry);
          {
              std::lock_guard lock(subscribers_mutex_);
              for (RecordQueue* q : subscribers_)
                  q->push(entry);
          }
          // Simulated nodes learn of each frame (a master request) on this thread.
          if (SlaveResponder* r = responder_.load()) r->frame_seen(entry.record);
      }) {
    if (header_.fell_back && env_.sink) env_.sink(header_bytes_error);
    settings_.break_bits = header_.break_bits;
    settings_.delimiter_bits = header_.delimiter_bits;
    rts_mode_ = tarvek::rts_mode(settings_.delimiter_bits);
    assembler_.set_header_seen(
        [this](std::uint8_t pid, std::int64_t time) { answer_header(pid, time); });
    assembler_.set_frame_lengths(env_.frame_lengths);

    if (!env_.opener) return;
    const DeviceRequest request{settings_.port_name, settings_.device, settings_.line()};
    device_ = env_.opener(request, env_.sink);
    if (!device_) return;
    detect_interface();
    device_->purge();
    if (settings_.open_flag == 1) {
        ReceiveThread::Options options;
        options.realtime = env_.realtime;
        thread_ = std::make_unique<ReceiveThread>(
            *device_, *env_.clock,
            [this](std::uint8_t byte, bool no_byte, std::uint8_t error, std::int64_t time) {
                byte_input(byte, no_byte, error, time);
            },
            env_.sink, options);
    }
}

CTransceiver_Lin::~CTransceiver_Lin() {
    close();
}

void CTransceiver_Lin::close() {
    if (thread_) thread_->stop();
    thread_.reset();
    device_.reset();
}

void CTransceiver_Lin::finish_open_frame() {
    if (thread_) return; // the byte input belongs to the receive thread while it runs
    assembler_.input(0, true, line_error::closed, env_.clock->now());
}

void CTransceiver_Lin::answer_header(std::uint8_t pid, std::int64_t time) {
    SlaveResponder* responder = responder_.load();
    if (responder == nullptr || !device_ || lost_.load()) return;
    std::array<std::uint8_t, 9> bytes;
    const std::size_t n = responder->answer(pid, bytes, time);
    if (n == 0) return;
    {
        std::lock_guard lock(write_mutex_);
        device_->write(std::span<const std::uint8_t>(bytes.data(), n));
    }
    responder->note_latency(pid, env_.clock->now() - time);
}

void CTransceiver_Lin::detect_interface() {
    if (device_->cts()) {
        kind_ = interface_kind::cts_at_once;
    } else {
        device_->set_dtr(true);
        kind_ = device_->cts() ? interface_kind::cts_with_dtr : interface_kind::plain;
        device_->set_dtr(false);
    }
    device_->set_rts(rts_mode_ == 1);
    if (kind_ == interface_kind::cts_at_once) {
        device_->set_dtr(rts_mode_ == 1);
        dtr_phase_ = rts_mode_;
    }
}

bool CTransceiver_Lin::send_wakeup() {
    if (!device_ || lost_.load()) return false;
    const std::uint8_t byte[] = {wakeup_byte};
    std::lock_guard lock(write_mutex_);
    return device_->write(byte);
}

bool CTransceiver_Lin::send_frame(const SendRequest& request) {
    if (!device_ || lost_.load()) return false;
    const std::vector<std::uint8_t> bytes = frame_wire_bytes(kind_, header_, request);

    master_response_ = !request.data.empty();
    expected_length_.store(request.expected_length);
    assembler_.announce(protected_id(request.id & 0x3F), request.expected_length,
                        env_.clock->now());
    if (kind_ == interface_kind::cts_at_once) {
        device_->set_dtr(rts_mode_ != 1);
        device_->set_dtr(rts_mode_ == 1);
    }
    if (kind_ != interface_kind::plain) {
        device_->set_dtr(dtr_phase_ == 0);
        dtr_phase_ ^= 1;
    } else {
        Clock& clock = *env_.clock;
        const double baud = settings_.baud_rate ? settings_.baud_rate : 19200.0;
        const std::int64_t start = clock.now();
        const std::int64_t break_end =
            start + clock.ticks_from_seconds(settings_.break_bits / baud);
        device_->set_break(true);
        // Sleep through most of the break and spin only its end: a break may run a little
        // long, never short, and the spin would otherwise cost most of a 10 ms slot's CPU.
        clock.sleep_until(break_end - clock.ticks_from_seconds(100e-6));
        clock.wait_until(break_end);
        device_->set_break(false);
        clock.wait_until(break_end + clock.ticks_from_seconds(settings_.delimiter_bits / baud));
    }
    std::lock_guard lock(write_mutex_);
    return device_->write(bytes);
}

void CTransceiver_Lin::subscribe(RecordQueue& queue) {
    std::lock_guard lock(subscribers_mutex_);
    if (std::find(subscribers_.begin(), subscribers_.end(), &queue) == subscribers_.end())
        subscribers_.push_back(&queue);
}

void CTransceiver_Lin::unsubscribe(RecordQueue& queue) {
    std::lock_guard lock(subscribers_mutex_);
    std::erase(subscribers_, &queue);
}

void CTransceiver_Lin::byte_input(std::uint8_t byte, bool no_byte, std::uint8_t error,
                                  std::int64_t time) {
    assembler_.input(byte, no_byte, error, time);
    if (no_byte && error == line_error::closed && !lost_.exchange(true) && env_.sink) {
        const std::string name = device_ ? device_->name() : settings_.port_name;
        env_.sink("Communication port '" + settings_.port_name + "' lost (" + name +
                  "): the interface was removed or closed");
    }
}

} // namespace tarvek

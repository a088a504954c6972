#include <csignal>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/record_json.h"
#include "export/record_writer.h"
#include "lin/transceiver_lin.h"
#include "serial/port_names.h"
#include "sim/open_device.h"

namespace tarvek::cli {

namespace {

// Set by SIGINT and SIGTERM; a lock-free atomic is safe to store from a handler.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int) { stop_requested.store(true); }

// Installs the handlers for the life of the command and puts the old ones back after.
class StopSignals {
public:
    StopSignals() {
        stop_requested.store(false);
        struct sigaction action{};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &old_int_);
        sigaction(SIGTERM, &action, &old_term_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction old_int_{};
    struct sigaction old_term_{};
};

// Messages can come from the receive thread (a lost device); they wait here until the main
// loop prints them after the records that came before.
class MessageBox {
public:
    MessageSink sink() {
        return [this](std::string_view text) {
            std::lock_guard lock(mutex_);
            pending_.emplace_back(text);
        };
    }
    void print(std::ostream& err) {
        std::vector<std::string> texts;
        {
            std::lock_guard lock(mutex_);
            texts.swap(pending_);
        }
        for (const std::string& t : texts) err << t << '\n';
    }

private:
    std::mutex mutex_;
    std::vector<std::string> pending_;
};

std::uint8_t parse_parity(const std::string& text) {
    const char* names[] = {"none", "odd", "even", "mark", "space"};
    for (std::uint8_t i = 0; i < 5; ++i)
        if (text == names[i]) return i;
    throw UsageError{"--parity must be none, odd, even, mark or space: " + text};
}

bool is_pcap_path(const std::string& path) {
    const auto ends = [&](std::string_view s) {
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".pcapng") || ends(".pcap");
}

} // namespace

int run_monitor(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    PortSettings settings;
    if (auto v = args.option("--baud"))
        settings.baud_rate = static_cast<std::uint32_t>(parse_c_number_in(*v, "--baud", 50, 4'000'000));
    if (auto v = args.option("--parity")) settings.parity = parse_parity(*v);
    if (auto v = args.option("--timeout"))
        settings.timeout_ms = static_cast<std::uint32_t>(parse_c_number_in(*v, "--timeout", 1, 3'600'000));
    long count = 0;
    if (auto v = args.option("--count")) count = parse_c_number_in(*v, "--count", 1, 1'000'000'000);
    const std::optional<std::string> csv = args.option("--csv");
    const std::optional<std::string> pcap = args.option("--pcap");
    const std::vector<std::string> rest = args.positional();
    if (rest.size() != 1) throw UsageError{"monitor: one DEVICE (a path, COM1..COM6 or virtual[:FILE])"};
    if (csv && is_pcap_path(*csv)) throw UsageError{"--csv: " + *csv + " names a pcapng file"};
    if (pcap && !is_pcap_path(*pcap)) throw UsageError{"--pcap: the file must end in .pcapng or .pcap"};

    const std::string& device = rest[0];
    if (const int number = port_number_of(device)) {
        settings.port_name = device;
        settings.port_number = static_cast<std::uint8_t>(number);
    } else {
        settings.device = device;
    }

    std::vector<std::unique_ptr<RecordWriter>> writers;
    for (const auto& path : {csv, pcap}) {
        if (!path) continue;
        std::string error;
        auto writer = open_record_writer(*path, error);
        if (!writer) {
            io.err << "tarvek-cli monitor: " << error << '\n';
            return exit_cannot_run;
        }
        writers.push_back(std::move(writer));
    }

    StopSignals signals;
    MessageBox messages;
    Clock& clock = SteadyClock::instance();
    TransceiverEnvironment env;
    env.clock = &clock;
    env.sink = messages.sink();
    // The failure's text, then the device path and the system's reason, then the rest.
    env.opener = [&clock](const DeviceRequest& request, const MessageSink& sink) {
        std::vector<std::string> texts;
        OpenFailure failure;
        auto opened = open_standard_device(
            request, [&texts](std::string_view t) { texts.emplace_back(t); }, clock, failure);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            sink(texts[i]);
            if (i == 0 && failure.text && failure.error_number != 0)
                sink(failure.path + ": " + std::strerror(failure.error_number));
        }
        return opened;
    };
    CTransceiver_Lin transceiver(settings, env);
    messages.print(io.err);
    if (!transceiver.port_open()) return exit_cannot_run;

    long printed = 0;
    bool have_first = false;
    std::int64_t first = 0;
    bool written = true;
    std::vector<LinFrameRecord> batch;
    // Prints what is queued; true once --count records are out.
    const auto drain = [&] {
        batch.clear();
        transceiver.queue().pop_batch(batch, 256);
        for (const LinFrameRecord& record : batch) {
            if (!have_first) {
                first = record.time_stamp;
                have_first = true;
            }
            const double seconds = clock.seconds(record.time_stamp - first);
            io.out << record_json(record, seconds) << '\n';
            for (auto& w : writers) written = w->write(record, seconds) && written;
            if (count > 0 && ++printed >= count) return true;
        }
        return false;
    };

    int code = exit_ok;
    for (;;) {
        if (drain()) break;
        messages.print(io.err);
        if (transceiver.device_lost()) {
            transceiver.close(); // the thread has told its message once it is joined
            while (!drain() && !batch.empty()) {
            }
            code = exit_input_errors;
            break;
        }
        if (stop_requested.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    transceiver.close();
    io.out.flush();
    messages.print(io.err);
    for (auto& w : writers) written = w->finish() && written;
    if (!written) {
        io.err << "tarvek-cli monitor: the records could not all be written\n";
        if (code == exit_ok) code = exit_input_errors;
    }
    return code;
}

} // namespace tarvek::cli

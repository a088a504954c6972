#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/record_json.h"
#include "lin/transceiver_lin.h"
#include "sender/test_sender.h"
#include "serial/scripted_device.h"

namespace tarvek::cli {

namespace {
ScriptedDevice::Cts cts_for_kind(long kind) {
    switch (kind) {
    case 1:
        return ScriptedDevice::Cts::with_dtr;
    case 2:
        return ScriptedDevice::Cts::always;
    default:
        return ScriptedDevice::Cts::never;
    }
}
} // namespace

// Runs a real transceiver over a device that records what it is asked to do, and prints
// that: "brk" for the break made on the line, then the bytes written.
int run_frame(std::vector<std::string> raw, Io io) {
    Args args(std::move(raw));
    PortSettings settings;
    settings.open_flag = 0;
    long kind = 0;
    if (auto v = args.option("--kind")) kind = parse_c_number_in(*v, "--kind", 0, 2);
    if (auto v = args.option("--break"))
        settings.break_bits = static_cast<std::uint32_t>(parse_c_number_in(*v, "--break", 0, 1000));
    if (auto v = args.option("--delimiter"))
        settings.delimiter_bits =
            static_cast<std::uint32_t>(parse_c_number_in(*v, "--delimiter", 0, 1000));
    const bool enhanced = args.flag("--enhanced");
    const bool wakeup = args.flag("--wakeup");
    const bool testframe = args.flag("--testframe");
    const bool sleep = args.flag("--sleep");
    const std::optional<std::string> data = args.option("--data");
    const std::optional<std::string> format_name = args.option("--format");
    const std::vector<std::string> rest = args.positional();

    const int fixed = int{wakeup} + int{testframe} + int{sleep};
    if (fixed > 1) throw UsageError{"one of --wakeup, --testframe and --sleep"};
    if (format_name && !data) throw UsageError{"--format goes with --data"};
    DataFormat format = DataFormat::hex_byte;
    if (format_name) {
        const auto f = data_format_from_name(*format_name);
        if (!f) throw UsageError{"--format must be hex, byte or int: " + *format_name};
        format = *f;
    }

    std::vector<std::uint8_t> buffer;
    int code = exit_ok;
    if (fixed == 0) {
        if (rest.empty()) throw UsageError{"missing identifier"};
        if (rest.size() > 9) throw UsageError{"at most 8 data bytes"};
        if (data && rest.size() > 1) throw UsageError{"data bytes or --data, not both"};
        buffer.push_back(
            static_cast<std::uint8_t>(parse_c_number_in(rest[0], "identifier", 0, 63)));
        for (std::size_t i = 1; i < rest.size(); ++i)
            buffer.push_back(
                static_cast<std::uint8_t>(parse_c_number_in(rest[i], "data byte", 0, 255)));
        if (data) {
            // Read as the test dialog reads its master data; the frame is what was read.
            std::array<std::uint8_t, 8> bytes{};
            const MasterDataRead read = read_master_data(*data, format, bytes);
            buffer.insert(buffer.end(), bytes.begin(), bytes.begin() + read.length);
            if (const std::string note = master_data_note(read); !note.empty()) {
                io.err << "tarvek-cli frame: --data: " << note << '\n';
                code = exit_input_errors;
            }
        }
    } else if (!rest.empty() || data) {
        throw UsageError{"a fixed frame takes no identifier or data"};
    }

    ScriptedDevice* device = nullptr;
    ManualClock clock;
    TransceiverEnvironment env;
    env.clock = &clock;
    env.sink = [&io](std::string_view text) { io.err << text << '\n'; };
    env.opener = [&](const DeviceRequest&, const MessageSink&) {
        auto owned = std::make_unique<ScriptedDevice>(cts_for_kind(kind));
        device = owned.get();
        return owned;
    };
    CTransceiver_Lin transceiver(settings, env);
    // A break or delimiter length it refused falls back to 13/1 with a message: the frame is
    // still shown, but the input had an error.
    if (transceiver.header_bytes().fell_back) code = exit_input_errors;
    const std::size_t before = device->events().size();
    TestSender sender;
    const ChecksumModel model = enhanced ? ChecksumModel::enhanced : ChecksumModel::classic;
    if (wakeup)
        sender.send_wakeup(&transceiver);
    else if (testframe)
        sender.send_testframe(&transceiver, model);
    else if (sleep)
        sender.send_sleep(&transceiver);
    else
        // Only the written bytes are shown: the answer length is the one a fresh port waits for.
        transceiver.send_frame(SendRequest::from_buffer(buffer, model, 8));

    std::string line;
    const auto events = device->events();
    for (std::size_t i = before; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e.kind == ScriptedDevice::Event::Kind::break_on) {
            line += line.empty() ? "brk" : " brk";
        } else if (e.kind == ScriptedDevice::Event::Kind::write && !e.bytes.empty()) {
            if (!line.empty()) line += ' ';
            line += hex_bytes(e.bytes);
        }
    }
    io.out << line << '\n';
    return code;
}

} // namespace tarvek::cli

#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/frame_args.h"
#include "cli/record_json.h"
#include "lin/header_bytes.h"
#include "lin/transceiver_lin.h"
#include "sender/test_sender.h"
#include "serial/scripted_device.h"

namespace tarvek::cli {

namespace {
constexpr Option frame_options[] = {
    number_option("--kind", "K", 0, 2, "interface kind (default 0)"),
    // The ranges the transceiver takes: a length outside them is a usage error here.
    number_option("--break", "N", min_break_bits, max_break_bits,
                  "break length in bits (default 13; 11..26)"),
    number_option("--delimiter", "N", min_delimiter_bits, max_delimiter_bits,
                  "break delimiter length in bits (default 1; 1..16, not 10;\n"
                  "with the break at most 27, and no multiple of 10)"),
    flag_option("--enhanced", "enhanced checksum (over the protected identifier and the data)"),
    flag_option("--wakeup", "the wake-up byte alone"),
    text_option("--data", "TEXT",
                "the data bytes as the test dialog's \"Master-Data\" field reads them;\n"
                "the length is what was read (text it cannot read: a note, exit 1)"),
    text_option("--format", "F",
                "how --data reads: hex (default) two-digit hex bytes \"11 22 33\";\n"
                "byte numbers as C reads them \"0x10 017 9\" (low byte kept);\n"
                "int 16-bit numbers, low byte first \"300 2\" (gives 2c 01 02 00)"),
    flag_option("--testframe", "the dialog's test frame: identifier 0x20, data 00 22 33 44"),
    flag_option("--sleep", "the go-to-sleep command: 0x3c with eight 00, always classic"),
};

constexpr std::string_view frame_usage =
    R"(usage: tarvek-cli frame [--kind 0|1|2] [--break N] [--delimiter N] [--enhanced] ID [BYTE...]
       tarvek-cli frame [--kind 0|1|2] [--enhanced] --data TEXT [--format hex|byte|int] ID
       tarvek-cli frame [--kind 0|1|2] --wakeup | --sleep | [--enhanced] --testframe

Prints, on one line, the bytes that the transceiver writes for a frame, in lower-case hex.
On interface kind 0 (a plain UART transceiver) the line starts with "brk" for the break
made on the line; kind 1 sends 55 d5 before the header; kind 2 sends the break and
delimiter as header bytes. ID is 0..63, each BYTE 0..255, read as C reads numbers (60, 0x3c).
With data bytes the checksum follows: classic, or enhanced with --enhanced.)";

constexpr std::string_view frame_examples =
    R"(examples:
  tarvek-cli frame --enhanced 0x10 1 2        prints: brk 55 50 01 02 ac
  tarvek-cli frame --data "1 2" --enhanced 0x10   the same
  tarvek-cli frame --data "300 2" --format int 0x32
  tarvek-cli frame --sleep                    prints: brk 55 3c 00 00 00 00 00 00 00 00 ff
  tarvek-cli frame --kind 2 0x10              header bytes, then 55 50)";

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

namespace {
// Runs a real transceiver over a device that records what it is asked to do, and prints
// that: "brk" for the break made on the line, then the bytes written.
int run_frame(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(frame_options, std::move(raw));
    PortSettings settings;
    settings.open_flag = 0;
    const long kind = args.number("--kind").value_or(0);
    if (auto v = args.number("--break")) settings.break_bits = static_cast<std::uint32_t>(*v);
    if (auto v = args.number("--delimiter"))
        settings.delimiter_bits = static_cast<std::uint32_t>(*v);
    // Within their ranges the two can still make a header the transceiver cannot lay out.
    if (!header_pair_valid(settings.break_bits, settings.delimiter_bits)) {
        if (settings.delimiter_bits == 10) throw UsageError{"--delimiter must not be 10"};
        throw UsageError{"--break and --delimiter must add up to at most " +
                         std::to_string(max_header_pair_bits) +
                         " bits and no multiple of 10: " + std::to_string(settings.break_bits) +
                         " + " + std::to_string(settings.delimiter_bits)};
    }
    const bool enhanced = args.flag("--enhanced");
    const bool wakeup = args.flag("--wakeup");
    const bool testframe = args.flag("--testframe");
    const bool sleep = args.flag("--sleep");
    const std::optional<std::string> data = args.text("--data");
    const std::optional<std::string> format_name = args.text("--format");
    const std::vector<std::string>& rest = args.positional();

    const int fixed = fixed_frame_count(wakeup, testframe, sleep);
    if (format_name && !data) throw UsageError{"--format goes with --data"};
    const DataFormat format = data_format_of(format_name);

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
} // namespace

const Command& frame_command() {
    static const Command command{"frame",
                                 "the bytes the transceiver writes for a frame",
                                 help_text(frame_usage, {frame_options}, frame_examples),
                                 run_frame,
                                 {{"", frame_options}}};
    return command;
}

} // namespace tarvek::cli

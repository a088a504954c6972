/*
 * Sends one diagnostic request to a node and prints the outcome as a JSON object. run_diag takes
 * timings, node identity, bus speed and frame lengths from the description file if one is given,
 * builds the request, opens the transceiver and the recording, and lets a DiagClient run the
 * exchange. Afterwards it moves the transceiver's queue into the recording and prints what
 * diag_exchange_json makes of the exchange. Arguments, request and output files are all dealt with
 * before anything is sent.
 */
#include <ostream>

#include "cli/args.h"
#include "cli/bus_recording.h"
#include "cli/commands.h"
#include "cli/device_args.h"
#include "cli/diag_json.h"
#include "cli/input_file.h"
#include "cli/record_json.h"
#include "cluster/ldf_convert.h"
#include "diag/diag_client.h"
#include "diag/ldf_nodes.h"
#include "diag/requests.h"
#include "diag/transceiver_link.h"
#include "ldf/ldf.h"

namespace tarvek::cli {

namespace {

// Two lines for each service, the word with its parameters and then the summary, made from
// diag::service_forms() so that the help follows that table. The space after the word is left out
// when there are no parameters.
std::string services_list() {
    std::string text;
    for (const diag::ServiceForm& f : diag::service_forms())
        text += "  " + std::string(f.word) + (f.params.empty() ? "" : " ") + std::string(f.params) +
                "\n      " + std::string(f.summary) + "\n";
    return text;
}

constexpr Option diag_options[] = {
    text_option("--ldf", "FILE",
                "the node with that NAD in FILE gives its P2_min, ST_min, N_As and\n"
                "N_Cr, its supplier and function id for node configuration, and\n"
                "FILE's LIN_speed the baud rate; without it the LIN defaults hold\n"
                "and node configuration uses the wildcards 0x7fff and 0xffff"),
    baud_option("the baud rate without --ldf (default 19200)"),
    number_option("--nad", "N", 1, 0x7F, "the node's address"),
    text_option("--csv", "FILE",
                "also write every record of the bus as CSV, as tarvek-cli monitor\n"
                "--csv writes it: the exchange's frames and whatever else came"),
    text_option("--pcap", "FILE", "the same as pcapng (LINKTYPE_LIN)"),
};

constexpr std::string_view diag_usage =
    R"(usage: tarvek-cli diag [--ldf FILE] [--baud N] [--csv FILE] [--pcap FILE] --nad N
                       DEVICE SERVICE [ARGS...]

Sends one diagnostic request to the node at NAD N through the master request frame
(0x3C) and polls slave response frames (0x3D) until its answer is whole, as the
transport layer says: single, first and consecutive frames, unused bytes 0xff,
P2_min before the first response header, ST_min between request frames, the N_As
and N_Cr time-outs. Prints the answer as one JSON object:

  {"nad":32,"sid":178,"positive":true,"data":"f2 5e 0a 01 02 03",
   "text":"product identification: supplier 0x0a5e, function 0x0201, variant 3"}

nad is the node that answered, sid the service asked, data the whole answer (empty
when none came) and text the answer in words, or why there was none.
Exit 0 on a positive response, 1 on a negative one or a time-out, 2 when it cannot
run. NAD 0x7f reaches every node, 0x7e every node without an answer.)";

constexpr std::string_view diag_examples =
    R"(examples:
  tarvek-cli diag --nad 0x20 virtual:examples/demo.ldf read-id 0
  tarvek-cli diag --ldf examples/demo.ldf --nad 0x11 virtual:examples/demo.ldf assign-nad 0x0a
  tarvek-cli diag --nad 0x20 virtual:examples/demo.ldf uds 22 f1 90
  tarvek-cli diag --nad 0x7f /dev/ttyUSB0 raw b2 00 ff 7f ff ff)";

} // namespace

// An incomplete exchange shows the NAD that was asked and empty data; a complete one shows the NAD
// that answered and its bytes. The sid is the first byte of the request, so a request starting
// with b2 gives 178, and an empty request gives 0. Stands outside the unnamed namespace, so other
// source files can call it.
std::string diag_exchange_json(const diag::DiagExchange& x) {
    const bool answered = x.complete;
    return "{\"nad\":" + std::to_string(answered ? x.response_nad : x.nad) +
           ",\"sid\":" + std::to_string(x.request.empty() ? 0 : x.request[0]) +
           ",\"positive\":" + (x.positive() ? "true" : "false") +
           ",\"data\":" + json_string(answered ? hex_bytes(x.response) : "") +
           ",\"text\":" + json_string(x.text()) + "}";
}

namespace {

int run_diag(std::vector<std::string> raw, Io io) {
    const ParsedOptions args = parse_options(diag_options, std::move(raw));
    const std::optional<std::string> ldf_path = args.text("--ldf");
    const std::optional<long> nad_number = args.number("--nad");
    const std::optional<std::uint32_t> baud = args.baud();
    const std::optional<std::string> csv = args.text("--csv");
    const std::optional<std::string> pcap = args.text("--pcap");
    std::vector<std::string> rest = args.positional();
    if (!nad_number) throw UsageError{"missing --nad N"};
    const auto nad = static_cast<std::uint8_t>(*nad_number);
    if (rest.size() < 2) throw UsageError{"DEVICE and SERVICE"};
    const std::string device = rest[0];
    const std::string service = rest[1];
    rest.erase(rest.begin(), rest.begin() + 2);
    std::vector<std::string> files;
    for (const auto& path : {csv, pcap})
        if (path) files.push_back(*path);
    refuse_outputs_over_inputs(files, {ldf_path.value_or(""), device_file(device)});

    diag::DiagTimings timings;
    diag::NodeIdentity identity;
    FrameLengths lengths{};
    std::uint32_t baud_rate = baud.value_or(19200);
    if (ldf_path) {
        if (baud) throw UsageError{"--baud goes without --ldf (the file gives the speed)"};
        const ldf::LDF file(*ldf_path, false);
        // Only a file that could not be read stops the command; errors found in a file that was
        // read are not looked at here.
        if (!file.file_read) {
            io.err << "tarvek-cli diag: " << *ldf_path << ": "
                   << (file.errors.empty() ? std::string_view("cannot read")
                                           : file.errors.front()->message())
                   << '\n';
            return exit_cannot_run;
        }
        const std::vector<diag::DiagNode> nodes = diag::diag_nodes(file);
        // When the file has no node with this NAD, the default timings and identity stay and the
        // request is still sent.
        if (const diag::DiagNode* node = diag::node_for_nad(nodes, nad)) {
            timings = node->timings;
            identity = node->identity;
        }
        // The speed is in kbit/s: 19.2 becomes 19200. The added half makes the cast round to the
        // nearest integer, where a float product just under a whole number would otherwise lose
        // one. A speed of zero or less leaves the 19200 set above.
        if (file.speed > 0) baud_rate = static_cast<std::uint32_t>(file.speed * 1000.0f + 0.5f);
        // The other frames on the bus, in the files beside the exchange, keep their lengths.
        lengths = frame_lengths(convert_ldf(file));
    }
    // Built before the device is opened, so a wrong service or argument ends as a usage error
    // without touching the bus.
    const diag::BuiltRequest request = diag::build_request(service, rest, identity);
    if (!request.error.empty()) throw UsageError{request.error};

    PortSettings settings = port_settings_for(device);
    settings.baud_rate = baud_rate;
    PendingMessages messages;
    const std::unique_ptr<CTransceiver_Lin> transceiver =
        open_transceiver(settings, messages, lengths);
    messages.print(io.err);
    if (!transceiver) return exit_cannot_run;
    BusRecording recording;
    // Opened ahead of the exchange: if an output file cannot be made, no request goes out.
    if (!recording.open("diag", csv, pcap, io.err)) return exit_cannot_run;

    diag::DiagExchange x;
    {
        // The block ends the client and the link, which work on the transceiver, before the
        // transceiver is closed; `x` is declared outside it to outlive them.
        diag::TransceiverLink link(*transceiver, SteadyClock::instance());
        diag::DiagClient client(link, SteadyClock::instance(), timings);
        x = client.transact(nad, request.message);
    }
    // The queue is read only after close() and finish_open_frame(), so that records added by these
    // two calls still reach the recording.
    transceiver->close();
    transceiver->finish_open_frame();
    recording.take(transceiver->queue(), SteadyClock::instance());
    messages.print(io.err);
    if (!recording.finish("diag", io.err)) return exit_cannot_run;
    io.out << diag_exchange_json(x) << '\n';
    if (!x.error.empty()) io.err << "tarvek-cli diag: " << x.error << '\n';
    // The exit code follows positive() alone; the error text is printed but does not change it.
    return x.positive() ? exit_ok : exit_input_errors;
}

} // namespace

const Command& diag_command() {
    static const Command command{
        "diag",
        "one diagnostic request to a node, its answer as JSON",
        help_text(diag_usage, {diag_options},
                  "services (numbers as C reads them, byte lists in hex):\n" + services_list() +
                      "\n" + std::string(diag_examples)),
        run_diag,
        {{"", diag_options}}};
    return command;
}

} // namespace tarvek::cli

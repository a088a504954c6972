#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/fd_output.h"
#include "cli/terminal_text.h"

namespace tarvek::cli {

namespace {
constexpr std::string_view frame_help =
    R"(usage: tarvek-cli frame [--kind 0|1|2] [--break N] [--delimiter N] [--enhanced] ID [BYTE...]
       tarvek-cli frame [--kind 0|1|2] [--enhanced] --data TEXT [--format hex|byte|int] ID
       tarvek-cli frame [--kind 0|1|2] --wakeup | --sleep | [--enhanced] --testframe

Prints, on one line, the bytes that the transceiver writes for a frame, in lower-case hex.
On interface kind 0 (a plain UART transceiver) the line starts with "brk" for the break
made on the line; kind 1 sends 55 d5 before the header; kind 2 sends the break and
delimiter as header bytes. ID is 0..63, each BYTE 0..255, read as C reads numbers (60, 0x3c).
With data bytes the checksum follows: classic, or enhanced with --enhanced.

  --kind K        interface kind (default 0)
  --break N       break length in bits (default 13; 11..26)
  --delimiter N   break delimiter length in bits (default 1; 1..16, not 10)
  --enhanced      enhanced checksum (over the protected identifier and the data)
  --wakeup        the wake-up byte alone
  --data TEXT     the data bytes as the test dialog's "Master-Data" field reads them;
                  the length is what was read (text it cannot read: a note, exit 1)
  --format F      how --data reads: hex (default) two-digit hex bytes "11 22 33";
                  byte numbers as C reads them "0x10 017 9" (low byte kept);
                  int 16-bit numbers, low byte first "300 2" (gives 2c 01 02 00)
  --testframe     the dialog's test frame: identifier 0x20, data 00 22 33 44
  --sleep         the go-to-sleep command: 0x3c with eight 00, always classic

examples:
  tarvek-cli frame --enhanced 0x10 1 2        prints: brk 55 50 01 02 ac
  tarvek-cli frame --data "1 2" --enhanced 0x10   the same
  tarvek-cli frame --data "300 2" --format int 0x32
  tarvek-cli frame --sleep                    prints: brk 55 3c 00 00 00 00 00 00 00 00 ff
  tarvek-cli frame --kind 2 0x10              header bytes, then 55 50)";

constexpr std::string_view send_help =
    R"(usage: tarvek-cli send [--format hex|byte|int] [--enhanced] [--twice] DEVICE ID [--data TEXT]
       tarvek-cli send DEVICE --wakeup | --sleep | [--enhanced] --testframe

Sends one frame through a transceiver on DEVICE as the LIN test dialog's buttons do, then
prints the trace records that come back (the echo, a slave's answer), one JSON object a
line as tarvek-cli decode prints them (time in seconds since the send), until the bus has
been quiet for --quiet MS (at most 2 s: a bus with a master of its own is never quiet). ID is 0..63 (60, 0x3c); without --data the header goes alone and
the slave that publishes ID answers. The expected answer length is the identifier's own
when --data has that many bytes, else the length of --data.

DEVICE: a tty path, COM1..COM6 (/dev/ttyS0..5), "virtual" (an empty virtual bus that
echoes what is sent), "virtual:FILE" (a virtual bus with the slaves of a bus file) or
"virtual:FILE.ldf[?master[=TABLE]]" (the slaves of a description file, and its master).

  --data TEXT     the data bytes, read as the dialog reads them (see tarvek-cli frame)
  --format F      hex (default), byte or int
  --enhanced      enhanced checksum
  --twice         send the same frame again 20 ms later
  --testframe     identifier 0x20 with data 00 22 33 44 (answer length 4)
  --wakeup        the wake-up byte 0x80 alone
  --sleep         the go-to-sleep command 0x3c with eight 00, classic checksum
  --baud N        bus rate in bit/s (default 19200)
  --quiet MS      how long the bus must be quiet before the command ends (default 300;
                  never less than the 200 ms time-out that ends a short frame, plus 100)

Exit 0 when sent, 1 when --data does not read whole (nothing is sent), 2 when the port
will not open or the arguments are wrong.

examples:
  tarvek-cli send virtual 0x10 --data "11 22 33"
  tarvek-cli send --twice --enhanced /dev/ttyUSB0 0x32 --data "1 2 3 4 5 6 7 8"
  tarvek-cli send virtual:examples/demo.bus 0x21      a slave's answer to a header
  tarvek-cli send COM2 --sleep)";

constexpr std::string_view decode_help =
    R"(usage: tarvek-cli decode [--timeout MS] [--port N] [--baud N] [--ldf FILE.ldf] [FILE]

Reads received bytes, one per line, and prints the trace records that the receive path
makes of them, one JSON object a line. Without FILE (or with -) it reads standard input.

input lines:  TIME_US HEX [break|framing|overrun]     '#' starts a comment
  TIME_US   the time the byte arrived, in microseconds; it drives the time-outs
  HEX       the byte, in hex
  break     the byte came with a break (a 00 with break starts a frame)

output keys: seq, time (seconds since the first byte), port, state, state_text, model,
model_text, header ("00 55 50"), data, checksum (null when the record has none), length;
the frame's timing from the byte times in bit times: frame_bits (break to checksum, with
the nominal 14 bits of break and delimiter), response_bits (response space),
interbyte_bits (longest inter-byte space), each null without a response; "too_long": true
beyond 1.4 x the nominal frame time; "wakes_bus": true on the first record after a bus
sleep. A lone 80 is a wake-up record ("event":"wakeup"); 4 s without a byte is a line
{"event":"sleep","time":T,"port":P}.

  --timeout MS    inter-byte time-out (default 200 ms, the main window's)
  --port N        port number written into the records (default 1)
  --baud N        bus rate in bit/s that the bit times are counted in (default 19200)
  --ldf FILE.ldf  decode each frame by the description file (keys below)

with --ldf each record also has:
  id        the identifier, 0..63 (null when the record ended in the header)
  frame     the frame's name, null when the file has none for the identifier
  signals   name -> the value as text, with its unit: {"RainIntensity":"12 %"}
  values    name -> {"raw": number or [bytes], "value": physical number or null,
            "unit": text, "logical": text or null,
            "kind": "logical"|"physical"|"raw"|"bytes"|"ascii"|"bcd"}
            a raw value that no range or logical value of its encoding covers shows
            marked, as 77 (raw), kind "raw"
  missing   the signals beyond the bytes received (short frames only)
  carried   event-triggered frames: the frame that answered (first data byte), or null
  diagnostic  0x3C/0x3D: {"nad","pci","pci_type" SF|FF|CF|other,"length","sequence",
            "sid","data","sleep","text"}, text naming the service, and no signals
The reader's errors go to stderr as ldf check prints them; the file is used all the same.

examples:
  printf '0 00 break\n520 55\n1040 50\n1560 01\n2080 02\n2600 ac\n' | tarvek-cli decode
  tarvek-cli decode --ldf examples/demo.ldf bytes.txt)";

constexpr std::string_view monitor_help =
    R"(usage: tarvek-cli monitor [--baud N] [--parity P] [--timeout MS] [--count N]
                          [--csv FILE] [--pcap FILE] [--ldf [PORT=]FILE.ldf]... DEVICE...

Opens DEVICE and prints every trace record as tarvek-cli decode does, one JSON object a
line (time in seconds since the first record), until Ctrl-C or --count records.

Several DEVICEs are watched at once as ports 1, 2, ... in their order (the "port" of each
record); their records come as one stream ordered by time, held back a moment while a
quiet port could still bring an earlier one. A pcapng file gets one interface per port,
named by its DEVICE text. Ctrl-C or a device that goes away ends every port.

DEVICE:
  /dev/ttyUSB0, /dev/serial/by-id/...   a serial LIN interface (port COM1 in the records)
  COM1 .. COM6                          that port, on /dev/ttyS0 .. /dev/ttyS5
  virtual                               the virtual bus, empty: it echoes what is sent
  virtual:FILE                          the virtual bus with the slaves, master schedule
                                        and faults of a bus file (examples/demo.bus)
  virtual:FILE.ldf                      the simulated slaves of a description file
  virtual:FILE.ldf?master[=TABLE]       ... and its simulated master running the first
                                        schedule table (or TABLE)

  --baud N        bus rate in bit/s (default 19200; any rate, 10400 included)
  --parity P      none (default), odd, even, mark or space
  --timeout MS    inter-byte time-out that ends a frame (default 200)
  --count N       stop after N records
  --csv FILE      also write the records as CSV
  --pcap FILE     also write them as pcapng (LINKTYPE_LIN); the option decides the
                  format, whatever FILE is called
  --ldf FILE.ldf  decode each frame by the description file: id, frame, signals, values
                  (see tarvek-cli decode --help); the file's schedules do not matter;
                  for every port
  --ldf N=FILE.ldf  the description file of port N alone (before one for every port)

Each record line is written as it comes; on Ctrl-C the frame still open and every record
still queued are written before the end.

Exit 0 when interrupted or done, 1 when the device went away (what came before it is
printed first) or records were dropped because the output fell behind, 2 when the port
would not open, an output could not be written or the arguments are wrong.

examples:
  tarvek-cli monitor /dev/ttyUSB0
  tarvek-cli monitor --baud 10400 --count 100 COM2
  tarvek-cli monitor --count 20 virtual:examples/demo.bus
  tarvek-cli monitor --pcap trace.pcapng virtual:examples/demo.bus    then: tshark -r trace.pcapng
  tarvek-cli monitor --ldf examples/demo.ldf "virtual:examples/demo.ldf?master"
  tarvek-cli monitor --pcap rig.pcapng --ldf 2=body.ldf /dev/ttyUSB0 /dev/ttyUSB1)";

constexpr std::string_view ldf_help = R"(usage: tarvek-cli ldf check FILE
       tarvek-cli ldf dump FILE
       tarvek-cli ldf format FILE [-o OUT]
       tarvek-cli ldf diff A B [--json]

Reads a LIN description file (LDF) the way the LDF monitor does: it never stops at an
error, and every error and hint carries the line it was found in.

check   prints every error and hint, in the order found, as compilers do:
          FILE:LINE: error: MESSAGE      FILE:LINE: hint: MESSAGE
        (FILE: error: MESSAGE for a record without a line). Exit 0 without errors
        (hints alone are fine), 1 with errors, 2 when the file cannot be read.
dump    prints the model as one JSON object (exit codes as for check):
          protocol_version, language_version   "2.0" (strings); protocol_text,
                        language_text as written ("2.2A", "J2602_3_1.0"), channel_name
          speed                                bit/s
          master        {name, timebase_ms, jitter_ms}
          slaves        [name, ...]
          signals       [{name, width, init_value (number, or a list for a byte array),
                          publisher, subscribers}]
          frames        [{name, id, publisher, length, signals [[offset, name], ...]}]
                        signals in offset order
          schedule_tables [{name, entries [{kind, frame | args, delay_ms}]}]
                        kind: frame, MasterReq, SlaveResp, AssignNAD, AssignFrameId,
                        UnassignFrameId, FreeFormat, and of LIN 2.1: AssignFrameIdRange,
                        ConditionalChangeNAD, DataDump, SaveConfiguration; args: names
                        as strings, numbers as integers
          event_triggered_frames [{name, id, frames}]   sporadic_frames [{name, frames}]
          encodings     [{name, logical [[value, text]],
                          physical [[min, max, scale, offset, unit]]}]
          representations [{encoding, signals}]
          node_attributes [{name, lin_protocol, configured_nad, product_id [3 numbers],
                          response_error, p2_min_ms, st_min_ms,
                          configurable_frames [[name, message_id or null]]}]
          errors        [{line, message, severity ("error" or "hint")}]
        Lists keep the order of the file. Values the file lacks are the standard ones
        (LIN 2.0, 19.2 kbit/s, master "Master", 10 ms, 0.1 ms), each with a hint.
format  writes the file in one layout: the sections in the order of its language
        version, two spaces a level, one statement a line, written from the model so that
        it reads back the same; each comment stands in front of the statement it stood in
        front of, the opening comment on top. To standard output, or with -o to OUT, which
        is replaced whole once complete (never the input). A file with errors is refused
        with them, in the form of check (exit 1); 2 when it cannot be read or written.
diff    what changed from A to B as the model sees it, one line a change, section by
        section and in the order of the files:
          SECTION: added NAME (FIELD VALUE, ...)
          SECTION: removed NAME (FIELD VALUE, ...)
          SECTION: changed NAME: FIELD OLD -> NEW     OLD or NEW is (none) where one side
                                                      lacks the field, "" where it is empty
        with --json one object a line, "field" only for a change:
          {"section":S,"change":"added"|"removed"|"changed","name":N,"field":F,
           "old":TEXT or null,"new":TEXT or null}
        Exit 0 when equal, 1 when they differ, 2 when a file cannot be read; the errors
        of a file go to stderr and what its model holds is compared.

examples:
  tarvek-cli ldf check door.ldf      lines such as  door.ldf:7: error: Expression 'ms' not found
  tarvek-cli ldf check car.ldf || echo "fix it"  exit 1 on errors, for CI
  tarvek-cli ldf dump car.ldf | jq '.frames[] | {name, id}'
  tarvek-cli ldf format car.ldf -o car-clean.ldf
  tarvek-cli ldf diff car-v1.ldf car-v2.ldf     lines such as
      Signals: changed Speed: width 8 -> 16
      Frames: changed Door_Frm: signal Speed 8 -> 16
      Frames: added Seat_Frm (id 0x12, publisher Seat, length 2, signal SeatPos 0)
      Schedule_tables: changed Normal: slot 2 Door_Frm delay 10 ms -> Door_Frm delay 20 ms
  tarvek-cli ldf diff --json car-v1.ldf car-v2.ldf   lines such as
      {"section":"Signals","change":"changed","name":"Speed","field":"width","old":"8","new":"16"})";
constexpr std::string_view run_help =
    R"(usage: tarvek-cli run [--schedule NAME] [--turns N] [--csv FILE] [--pcap FILE]
                      FILE.ldf DEVICE

Reads a LIN description file, converts it into runtime tables and runs one of its schedule
tables as bus master on DEVICE (a tty path, COM1..COM6, "virtual", or a virtual bus built
from a file: "virtual:FILE.ldf" answers every frame a slave publishes; a "?master" behind
it is left off, as the run is the master). The port runs at the file's LIN_speed. Each
slot is evaluated one slot later and printed as one JSON object a line:

  {"frame":"Rain_Status","id":48,"state":"ok","data":"0c c4 09 fe 00","time_ms":10.00,
   "signals":{"RainIntensity":"12 %","LightLevel":"5000 lx",...},
   "values":{"RainIntensity":{"raw":12,"value":12,"unit":"%","logical":null,
             "kind":"physical"},...}}

state is "ok", "No_Answer", "Checksum" or "WrongFrame"; time_ms is the time since the
previous evaluation; signals hold each signal of the frame through its encoding, values
the same as numbers (see tarvek-cli decode --help). The reader's errors go to stderr
before the run starts; signals the reader refused (a scalar wider than 16 bits, one that
overlaps another) are not sent: their bits stay 1, and they show as "refused".
It runs until interrupted (Ctrl-C), or for N turns of the table, or until the device goes
away (exit 1, after the message). A file whose tables cannot run is refused with
"Errors - no 'description-file' running" and its reasons, exit 1; a file that cannot be
read, a port that will not open or an output that cannot be written, exit 2.

  --schedule NAME   the schedule table to run (default: the first)
  --turns N         run the table N times, then stop
  --csv FILE        also write every record of the bus as CSV, as tarvek-cli monitor
                    --csv writes it: the run's frames and whatever else came
  --pcap FILE       the same as pcapng (LINKTYPE_LIN)

example:
  tarvek-cli run --turns 2 examples/demo.ldf virtual:examples/demo.ldf)";

constexpr std::string_view simulate_help =
    R"(usage: tarvek-cli simulate [--nodes A,B,...] [--set SIGNAL=VALUE]... [--count N] [--timeout MS]
                           FILE.ldf DEVICE

Plays slave nodes of a LIN description file on DEVICE: the receive thread answers each
header of a frame that a simulated node publishes at once, with the current values of its
signals and the checksum of the frame's model, and leaves every other frame alone. Without
--nodes every slave node of the file is simulated. Together with a real master this plays
the rest of a cluster around one ECU on the bench; with "tarvek-cli run" on the same
adapter it makes a whole cluster. The port runs at the file's LIN_speed.

Every frame seen on the bus (answered or not) is printed as tarvek-cli monitor prints it;
at the end one line per answered frame tells how often it answered and the time from the
identifier's arrival to the write of the response:

  {"answered":"DoorLeft_Status","id":32,"count":120,"latency_us":{"last":41.2,"max":95.0,"mean":48.3}}

An event-triggered frame answers once after a signal of one of its frames changed. The nodes
also answer node configuration and their few UDS services from their node attributes (the
slave response after a master request to one of them, not before its P2_min), as the virtual
bus's slaves do; a frame moved by AssignFrameId answers at its new identifier.

  --nodes A,B       the slave nodes to play (default: all of the file)
  --set SIGNAL=V    a signal's value, read as the run dialog reads an edited value: a logical
                    text, a physical value with or without unit (within the encoding's
                    ranges), a raw number in hex (0x12), or hex bytes for a byte array;
                    repeatable
  --count N         stop after N records (default: until Ctrl-C)
  --timeout MS      the inter-byte time-out that ends a frame (default 200)

Exit 0 when stopped, 1 when a --set value does not read or the device was lost, 2 when the
file, a node or the port is wrong.

examples:
  tarvek-cli simulate examples/demo.ldf /dev/ttyUSB0
  tarvek-cli simulate --nodes DoorLeft --set WindowPosLeft=40 examples/demo.ldf /dev/ttyUSB0)";
constexpr std::string_view plot_help =
    R"(usage: tarvek-cli plot [--ldf FILE] CAPTURE [--signal NAME]... [--byte ID:N]... [--bus]
                       [--from S] [--to S] [--cursor S] [--width W] [--height H] [--port N]
                       -o OUT.png|.svg

Draws signals of a capture over time, the same chart as the window's plot, without a window:
for reports and CI. Each signal gets a lane of its own with its value axis: physical values
with their unit, logical signals as steps with their texts. CAPTURE is a pcapng or pcap
(LINKTYPE_LIN), Tarvek's CSV, the JSON lines of monitor or decode, or an ASC log; time
runs in seconds from its first record. OUT.png is a picture, OUT.svg a vector drawing.

  --ldf FILE      the description file that names the signals
  --signal NAME   a signal of the file (repeatable)
  --byte ID:N     data byte N (0..7) of identifier ID (0..63), with or without a file
  --bus           the bus figures: bus load in %, frames/s and errors/s, per second
  --from S --to S the time shown (default: the whole capture)
  --cursor S      a cursor at S seconds; its value of each signal is also printed
  --width W       picture width (default 1200); --height H (default: by the lanes)
  --port N        of a capture of several buses, draw port N (default: the port of the
                  first record); the other ports' records are left out

Exit 0 when written, 1 when the capture broke off (what came before it is drawn), 2 when a
file cannot be read or written or a name is unknown.

examples:
  tarvek-cli plot --ldf examples/demo.ldf trace.pcapng --signal DoorLeftCounter \
      --signal DoorLockLeft -o door.png
  tarvek-cli plot trace.pcapng --bus -o load.svg)";

constexpr std::string_view export_help =
    R"(usage: tarvek-cli export --ldf FILE CAPTURE --signals [--port N] -o OUT.csv|OUT.jsonl

Writes every signal sample of a capture in long form, one row per signal of every frame
received whole, the form data tools (pandas, DuckDB, Spark) read directly:

  time_s,id,frame,signal,raw,value,unit,text
  0.010000,32,DoorLeft_Status,WindowPosLeft,80,40,%,40

raw is the raw value, a number (empty for a byte array, whose bytes show in hex as text);
value the physical value (empty when the signal has none); text what the log shows. With
OUT.jsonl each row is a JSON object of the same fields (raw and value as numbers or null)
and "bytes", a byte array's bytes in hex ("c4 09"), null for any other signal.

The description file is of one bus: of a capture of several, the records of port N
(--port N; default: the port of the first record) are exported, the others left out.

Exit 0 when written, 1 when the capture broke off (the rows before it are written), 2 when a
file cannot be read or written.

example:
  tarvek-cli export --ldf examples/demo.ldf trace.pcapng --signals -o samples.csv)";
} // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"frame", "the bytes the transceiver writes for a frame", frame_help, run_frame},
        {"send", "send a frame as the test dialog does, print what comes back", send_help,
         run_send},
        {"decode", "received bytes to trace records", decode_help, run_decode},
        {"monitor", "live trace records from a port or the virtual bus", monitor_help, run_monitor},
        {"ldf", "check, dump, format or compare LIN description files", ldf_help, run_ldf},
        {"run", "run a schedule table of a description file as bus master", run_help, run_run},
        {"simulate", "answer headers as the slave nodes of a description file", simulate_help,
         run_simulate},
        {"diag", "one diagnostic request to a node, its answer as JSON", diag_help(), run_diag},
        {"plot", "draw signals of a capture over time into a PNG or SVG", plot_help, run_plot},
        {"export", "every signal sample of a capture as CSV or JSON lines", export_help,
         run_export},
        {"convert", "convert a capture between pcapng, CSV, ASC and JSON lines", convert_help,
         run_convert},
        {"session", "a test bench driven by JSON lines: schedule, nodes, faults, waits",
         session_help, run_session},
        {"stats", "per-identifier and per-signal figures of a capture", stats_help, run_stats},
        {"replay", "send a capture's frames onto a bus with their timing", replay_help, run_replay},
        {"check", "check a capture or a live bus against its description file", check_help,
         run_check},
    };
    return table;
}

namespace {
void print_overview(std::ostream& out) {
    out << "usage: tarvek-cli COMMAND [OPTIONS] [ARGUMENTS]\n\n"
           "Tarvek's command-line side: the LIN core without a window.\n"
           "Exit codes: 0 success, 1 the input has errors, 2 the command could not run.\n\n"
           "commands:\n";
    for (const Command& c : commands()) {
        out << "  " << c.name << std::string(10 - std::min<std::size_t>(c.name.size(), 9), ' ')
            << c.summary << '\n';
    }
    out << "\n'tarvek-cli COMMAND --help' explains a command with examples.\n";
}
} // namespace

namespace {
// Runs one command behind the barrier that turns what the system refused (memory, a file, a
// thread) into a line and exit 2 instead of an abort.
int run_command(const Command& c, std::vector<std::string> args, Io io) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            io.out << c.help << '\n';
            return exit_ok;
        }
    }
    const std::string name = "tarvek-cli " + std::string(c.name) + ": ";
    try {
        return c.run(std::move(args), io);
    } catch (const UsageError& e) {
        io.err << name << e.message << '\n';
    } catch (const std::bad_alloc&) {
        io.err << name << "out of memory\n";
    } catch (const std::filesystem::filesystem_error& e) {
        io.err << name << e.what() << '\n';
    } catch (const std::system_error& e) {
        io.err << name << e.what() << '\n';
    }
    return exit_cannot_run;
}

int run_line(std::vector<std::string> args, Io io) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() >= 2) {
            for (const Command& c : commands())
                if (c.name == args[1]) {
                    io.out << c.help << '\n';
                    return exit_ok;
                }
        }
        print_overview(args.empty() ? io.err : io.out);
        return args.empty() ? exit_cannot_run : exit_ok;
    }
    for (const Command& c : commands()) {
        if (c.name != args[0]) continue;
        args.erase(args.begin());
        return run_command(c, std::move(args), io);
    }
    io.err << "tarvek-cli: unknown command '" << args[0] << "' (see tarvek-cli --help)\n";
    return exit_cannot_run;
}
} // namespace

int run_cli(std::vector<std::string> args, Io io) {
    PrintableBuf err_buffer(io.err);
    std::ostream err(&err_buffer);
    std::string name;
    for (const Command& c : commands())
        if (!args.empty() && c.name == args[0]) name = c.name;
    int code = run_line(std::move(args), {io.in, io.out, err});
    // What could not be written is a failure, whatever the command found.
    io.out.flush();
    if (!io.out) {
        const auto* fd = dynamic_cast<const FdOutput*>(io.out.rdbuf());
        const int error = fd ? fd->error() : 0;
        err << "tarvek-cli" << (name.empty() ? "" : " " + name)
            << ": cannot write the output: " << (error ? std::strerror(error) : "write error")
            << '\n';
        code = exit_cannot_run;
    }
    err.flush();
    return code;
}

} // namespace tarvek::cli

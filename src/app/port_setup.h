#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/transceiver_host.h"
#include "lin/port_settings.h"
#include "serial/message_sink.h"

namespace tarvek {

// The entries of the port setup dialog's lists and what they select by default.
namespace port_setup {
inline constexpr std::array<std::string_view, 1> port_number_entries{"Port 1"};
inline constexpr std::array<std::string_view, 6> com_port_entries{"COM1", "COM2", "COM3",
                                                                  "COM4", "COM5", "COM6"};
// 10417 is the rate of SAE J2602 buses.
inline constexpr std::array<std::string_view, 17> baudrate_entries{
    "110",   "300",   "600",   "1200",  "2400",  "4800",   "9600",   "10400", "10417",
    "14400", "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
inline constexpr std::array<std::uint32_t, 17> baud_rates{
    110,   300,   600,   1200,  2400,  4800,   9600,   10400, 10417,
    14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr std::array<std::string_view, 5> parity_entries{"None", "Odd", "Even", "Mark",
                                                                "Space"};
inline constexpr std::array<std::string_view, 4> data_bits_entries{"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 2> stop_bits_entries{"1", "2"};

inline constexpr int default_port_number = 0;
inline constexpr int default_com_port = 1; // "COM2"
inline constexpr int default_baudrate = 9; // "14400"
inline constexpr int default_parity = 0;
inline constexpr int default_data_bits = 3; // "8"
inline constexpr int default_stop_bits = 0;
inline constexpr int max_bits = 50; // the range of the SyncBreak and SynDel edits

// The entry that "virtual" devices are chosen by: the built-in LIN bus.
inline constexpr std::string_view virtual_bus = "virtual";
} // namespace port_setup

// What the dialog's controls hold. A combo index of -1 means no entry is selected.
struct PortSetupControls {
    int port_number = port_setup::default_port_number;
    int com_port = port_setup::default_com_port;
    std::string device; // the device the selected COM port maps to (editable)
    int baudrate = port_setup::default_baudrate;
    int parity = port_setup::default_parity;
    int data_bits = port_setup::default_data_bits;
    int stop_bits = port_setup::default_stop_bits;
    std::string timeout = "0"; // "500" once the dialog is initialised
    std::string sync_break = "0";
    std::string sync_delimiter = "0";
};

// The core of the port setup dialog: the dialog copies its controls in before each step and
// shows controls() afterwards.
class PortSetup {
  public:
    explicit PortSetup(TransceiverHost& host);

    const PortSetupControls& controls() const { return controls_; }
    // "Read the controls": the dialog hands over what its controls hold.
    void set_controls(const PortSetupControls& controls) { controls_ = controls; }

    // On opening: the default selections, time-out "500", then the running transceiver's
    // settings if there is one.
    void initialise();
    // Shows a port settings record in the controls, with `port_number` selected there.
    void show_current_settings(const PortSettings& settings, int port_number);
    // The "Port number" selection changed: remember it and show the current settings again.
    void port_number_changed(int index);
    // The "Com Port" selection changed: the device shown follows that port's mapping.
    void com_port_changed(int index);

    struct Collected {
        std::optional<PortSettings> settings;
        std::string message; // why OK is refused, when settings is empty
    };
    // "Collect the settings": the record OK builds, or the reason it cannot.
    Collected collect() const;

    // OK: collects, replaces the host's transceiver, and writes the profile once the new
    // port opened. Returns false (the dialog stays open) after telling the sink why; the
    // profile is then unchanged and the port that worked is open again.
    bool accept(const MessageSink& sink);

    // The device a COM port maps to: the profile's choice, else /dev/ttyS0 .. /dev/ttyS5.
    std::string mapped_device(std::string_view port_name) const;

  private:
    TransceiverHost& host_;
    PortSetupControls controls_;
    int port_number_selection_ = port_setup::default_port_number;
};

// A time-out text as a number of milliseconds: blanks around decimal digits; anything else
// (letters, a sign, a value beyond 32 bits) is not a number and gives 0.
std::uint32_t timeout_from_text(std::string_view text);
// A SyncBreak or SynDel text: a whole number 0..50, else nullopt.
std::optional<std::uint32_t> bits_from_text(std::string_view text);

// What the "Device" list offers: the serial devices present under `dev_root`
// (serial/by-id/*, ttyUSB*, ttyACM*, ttyS*, each in natural order), then the virtual bus.
std::vector<std::string> present_devices(const std::string& dev_root = "/dev");

} // namespace tarvek

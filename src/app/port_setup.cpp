#include "app/port_setup.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "app/profile.h"
#include "device/device_text.h"
#include "device/port_names.h"
#include "serial/open_failure.h"

namespace tarvek {

namespace {

// What a transceiver tells while its port opens is kept for the dialog; what it tells later
// (from its receive thread too) goes to the host as usual.
struct OpeningTexts {
    explicit OpeningTexts(MessageSink later) : later(std::move(later)) {}
    std::mutex mutex;
    bool opening = true;
    std::vector<std::string> texts;
    MessageSink later;
};

MessageSink kept_while_opening(const std::shared_ptr<OpeningTexts>& kept) {
    return [kept](std::string_view text) {
        {
            const std::lock_guard lock(kept->mutex);
            if (kept->opening) {
                kept->texts.emplace_back(text);
                return;
            }
        }
        if (kept->later) kept->later(text);
    };
}

std::vector<std::string> opening_done(OpeningTexts& kept) {
    const std::lock_guard lock(kept.mutex);
    kept.opening = false;
    return std::move(kept.texts);
}

// The reasons, and the port that would not open; the dialog to choose another is open.
std::string refused_text(const std::vector<std::string>& told, const std::string& port_name) {
    std::string text;
    for (const std::string& line : told)
        if (line != could_not_open_text(port_name)) text += line + "\n";
    return text + could_not_open_line(port_name) +
           "\nChoose another device or settings, or Cancel: the port that worked stays open.";
}

template <std::size_t N>
int index_of(const std::array<std::string_view, N>& entries, std::string_view text) {
    const auto it = std::find(entries.begin(), entries.end(), text);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

int index_if_in(int value, int count) {
    return value >= 0 && value < count ? value : -1;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::uint64_t> digits_value(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string choose_message(std::string_view label) {
    return "Please choose an entry from the \"" + std::string(label) + "\" list.";
}

std::string bits_message(std::string_view label) {
    return "Please enter a whole number from 0 to " + std::to_string(port_setup::max_bits) +
           " for \"" + std::string(label) + "\".";
}

// ttyS2 before ttyS10: names compared with their trailing numbers as numbers.
bool natural_less(const std::string& a, const std::string& b) {
    auto split = [](const std::string& s) {
        std::size_t end = s.size();
        while (end > 0 && s[end - 1] >= '0' && s[end - 1] <= '9')
            --end;
        const std::string digits = s.substr(end);
        return std::pair{s.substr(0, end), digits.empty() ? -1L : std::stol(digits.substr(0, 9))};
    };
    return split(a) < split(b);
}

} // namespace

std::uint32_t timeout_from_text(std::string_view text) {
    const auto value = digits_value(text);
    return value && *value <= UINT32_MAX ? static_cast<std::uint32_t>(*value) : 0;
}

std::optional<std::uint32_t> bits_from_text(std::string_view text) {
    const auto value = digits_value(text);
    if (!value || *value > static_cast<std::uint64_t>(port_setup::max_bits)) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::vector<std::string> present_devices(const std::string& dev_root) {
    namespace fs = std::filesystem;
    std::vector<std::string> devices;
    std::error_code ec;
    auto add_matching = [&](const fs::path& dir, std::string_view prefix) {
        std::vector<std::string> found;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) == 0) found.push_back(it->path().string());
        }
        ec.clear();
        std::sort(found.begin(), found.end(), natural_less);
        devices.insert(devices.end(), found.begin(), found.end());
    };
    add_matching(fs::path(dev_root) / "serial" / "by-id", "");
    add_matching(dev_root, "ttyUSB");
    add_matching(dev_root, "ttyACM");
    add_matching(dev_root, "ttyS");
    devices.emplace_back(port_setup::virtual_bus);
    return devices;
}

PortSetup::PortSetup(TransceiverHost& host) : host_(host) {}

std::string PortSetup::mapped_device(std::string_view port_name) const {
    return resolve_port_device(port_name,
                               host_.profile().get_string(device_section, port_name, ""));
}

void PortSetup::initialise() {
    PortSetupControls fresh;
    fresh.timeout = "500";
    fresh.sync_break = controls_.sync_break;
    fresh.sync_delimiter = controls_.sync_delimiter;
    fresh.port_number = port_number_selection_;
    fresh.device = mapped_device(port_setup::com_port_entries[port_setup::default_com_port]);
    controls_ = fresh;
    if (CTransceiver_Lin* t = host_.transceiver())
        show_current_settings(t->settings(), port_number_selection_);
}

void PortSetup::show_current_settings(const PortSettings& settings, int port_number) {
    using namespace port_setup;
    controls_.baudrate = index_of(baudrate_entries, std::to_string(settings.baud_rate));
    controls_.parity = index_if_in(settings.parity, static_cast<int>(parity_entries.size()));
    controls_.data_bits =
        index_if_in(settings.data_bits - 5, static_cast<int>(data_bits_entries.size()));
    controls_.stop_bits =
        index_if_in(settings.stop_bits, static_cast<int>(stop_bits_entries.size()));
    controls_.port_number = port_number;
    controls_.com_port = index_of(com_port_entries, settings.port_name);
    controls_.device =
        settings.device.empty() ? mapped_device(settings.port_name) : settings.device;
    if (settings.timeout_ms != 0) controls_.timeout = std::to_string(settings.timeout_ms);
    controls_.sync_break = std::to_string(settings.break_bits);
    controls_.sync_delimiter = std::to_string(settings.delimiter_bits);
}

void PortSetup::port_number_changed(int index) {
    port_number_selection_ = index;
    controls_.port_number = index;
    if (CTransceiver_Lin* t = host_.transceiver()) show_current_settings(t->settings(), index);
}

void PortSetup::com_port_changed(int index) {
    controls_.com_port = index;
    if (index >= 0 && index < static_cast<int>(port_setup::com_port_entries.size()))
        controls_.device =
            mapped_device(port_setup::com_port_entries[static_cast<std::size_t>(index)]);
}

PortSetup::Collected PortSetup::collect() const {
    using namespace port_setup;
    const PortSetupControls& c = controls_;
    // Every list lookup needs a selection; a rate stored outside the list leaves none.
    if (c.com_port < 0 || c.com_port >= static_cast<int>(com_port_entries.size()))
        return {std::nullopt, choose_message("Com Port")};
    if (c.baudrate < 0 || c.baudrate >= static_cast<int>(baud_rates.size()))
        return {std::nullopt, "Please choose a baud rate from the \"Baudrate\" list."};
    if (c.parity < 0 || c.parity >= static_cast<int>(parity_entries.size()))
        return {std::nullopt, choose_message("Parity")};
    if (c.data_bits < 0 || c.data_bits >= static_cast<int>(data_bits_entries.size()))
        return {std::nullopt, choose_message("Data Bits")};
    if (c.stop_bits < 0 || c.stop_bits >= static_cast<int>(stop_bits_entries.size()))
        return {std::nullopt, choose_message("Stop Bits")};
    const auto break_bits = bits_from_text(c.sync_break);
    if (!break_bits) return {std::nullopt, bits_message("SyncBreak")};
    const auto delimiter_bits = bits_from_text(c.sync_delimiter);
    if (!delimiter_bits) return {std::nullopt, bits_message("SynDel")};

    const std::string port_name(com_port_entries[static_cast<std::size_t>(c.com_port)]);
    std::string device = resolve_port_device(port_name, std::string(trimmed(c.device)));
    if (const ParsedDevice parsed = parse_device_text(device); !parsed.named)
        return {std::nullopt, "\"Device\": " + parsed.error};

    PortSettings s;
    s.open_flag = 1;
    s.port_name = port_name;
    s.port_number = static_cast<std::uint8_t>(c.com_port + 1);
    s.baud_rate = baud_rates[static_cast<std::size_t>(c.baudrate)];
    s.parity = static_cast<std::uint8_t>(c.parity);
    s.stop_bits = static_cast<std::uint8_t>(c.stop_bits);
    s.data_bits = static_cast<std::uint8_t>(c.data_bits + 5);
    s.break_bits = *break_bits;
    s.delimiter_bits = *delimiter_bits;
    s.timeout_ms = timeout_from_text(c.timeout);
    s.device = std::move(device);
    return {s, {}};
}

bool PortSetup::accept(const MessageSink& sink) {
    const Collected collected = collect();
    if (!collected.settings) {
        if (sink) sink(collected.message);
        return false;
    }
    const PortSettings& s = *collected.settings;
    const bool had_port = host_.transceiver() && host_.transceiver()->port_open();
    const PortSettings working = host_.main_settings();
    // The old transceiver goes first: it holds the port, which opens exclusively.
    host_.set_transceiver(nullptr);
    auto kept = std::make_shared<OpeningTexts>(host_.message_sink());
    auto next = host_.make_transceiver_telling(s, kept_while_opening(kept));
    const std::vector<std::string> told = opening_done(*kept);
    if (!next->port_open()) {
        next.reset();
        if (had_port) {
            // It opened before: it is the user's bus until a new one opens once.
            auto quiet = std::make_shared<OpeningTexts>(host_.message_sink());
            host_.set_transceiver(
                host_.make_transceiver_telling(working, kept_while_opening(quiet)));
            opening_done(*quiet);
        }
        if (sink) sink(refused_text(told, s.port_name));
        return false;
    }
    Profile& profile = host_.profile();
    profile.set_int(profile_section, key_baudrate, static_cast<int>(s.baud_rate));
    profile.set_string(profile_section, key_port, s.port_name);
    profile.set_int(profile_section, key_break, static_cast<int>(s.break_bits));
    profile.set_int(profile_section, key_delimiter, static_cast<int>(s.delimiter_bits));
    profile.set_string(device_section, s.port_name, s.device);
    host_.set_transceiver(std::move(next));
    return true;
}

} // namespace tarvek

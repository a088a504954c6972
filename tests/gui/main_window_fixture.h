#pragma once

// The main window on a profile of its own, with its devices kept visible to the test: the
// fixture of the main window's tests.

#include <gtest/gtest.h>

#include "gui_app.h"

#include <QAction>
#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "gui/monitor_models.h"
#include "gui/tarvek_dlg.h"
#include "lin/lin_rules.h"
#include "monitor/view_columns.h"
#include "serial/scripted_device.h"

namespace tarvek::test {

namespace fs = std::filesystem;

inline QApplication& app() {
    return tarvek::test::gui_app();
}

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The device a port opens, kept visible to the test after the transceiver took it.
struct Devices {
    std::vector<tarvek::DeviceRequest> requests;
    tarvek::ScriptedDevice* last = nullptr;
    int destroyed = 0;
};

class TrackedDevice final : public tarvek::Device {
  public:
    explicit TrackedDevice(Devices& devices) : devices_(devices) { devices.last = &inner_; }
    ~TrackedDevice() override {
        ++devices_.destroyed;
        devices_.last = nullptr;
    }
    tarvek::ReadStatus read(std::vector<tarvek::RxByte>& out, int ms) override {
        return inner_.read(out, ms);
    }
    bool write(std::span<const std::uint8_t> bytes) override { return inner_.write(bytes); }
    void set_break(bool on) override { inner_.set_break(on); }
    bool has_modem_lines() const override { return inner_.has_modem_lines(); }
    bool cts() override { return inner_.cts(); }
    void set_dtr(bool on) override { inner_.set_dtr(on); }
    void set_rts(bool on) override { inner_.set_rts(on); }
    void purge() override { inner_.purge(); }
    tarvek::LineSettings line_settings() const override { return inner_.line_settings(); }
    std::string name() const override { return "tracked"; }

  private:
    Devices& devices_;
    tarvek::ScriptedDevice inner_;
};

inline LinFrameRecord frame(std::uint8_t id, std::vector<std::uint8_t> data, std::int64_t stamp) {
    LinFrameRecord r;
    r.port = 1;
    r.header[1] = 0x55;
    r.header[2] = tarvek::protected_id(id);
    r.data_length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), r.data);
    r.data[data.size()] = tarvek::classic_checksum(data);
    r.checksum_model = tarvek::ChecksumModel::classic;
    r.time_stamp = stamp;
    return r;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("tarvek-gui-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_cwd = fs::current_path();
        fs::current_path(dir); // each test in a folder of its own
    }
    void TearDown() override {
        window.reset();
        profile.reset();
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }

    // Starts the window on a profile with `ini` as its text; the About dialog, message
    // boxes and the question about an unsaved log (answered Discard) are replaced by counters
    // so nothing modal opens.
    // `opener` replaces the scripted device (the virtual bus of the programs, for one).
    CTarvekDlg& start(const std::string& ini = "", tarvek::DeviceOpener opener = {}) {
        if (!ini.empty()) put(dir / "tarvek.ini", ini);
        profile = std::make_unique<tarvek::Profile>((dir / "tarvek.ini").string());
        if (!opener)
            opener = [this](const tarvek::DeviceRequest& request, const tarvek::MessageSink&) {
                devices.requests.push_back(request);
                return std::make_unique<TrackedDevice>(devices);
            };
        window = std::make_unique<CTarvekDlg>(*profile, std::move(opener));
        window->set_message_presenter([this](const QString& text) { messages << text; });
        window->set_about_opener([this] { ++about_opened; });
        window->set_unsaved_asker([this] {
            ++unsaved_asked;
            return CTarvekDlg::UnsavedAnswer{CTarvekDlg::UnsavedChoice::discard, {}};
        });
        window->initialise();
        QCoreApplication::processEvents();
        return *window;
    }

    // A cell of the log view by its column's name.
    QString log_text(int row, const char* column) const {
        return window->log_model()->index(row, tarvek::view_column_index(column)).data().toString();
    }
    QString table_text(int row, const char* column) const {
        return window->table_model()
            ->index(row, tarvek::view_column_index(column))
            .data()
            .toString();
    }
    // One monitor tick and one view tick, without waiting for the timers.
    void pump() {
        window->drain_queue();
        window->sync_views();
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }

    fs::path dir;
    fs::path old_cwd;
    Devices devices;
    std::unique_ptr<tarvek::Profile> profile;
    std::unique_ptr<CTarvekDlg> window;
    QStringList messages;
    int about_opened = 0;
    int unsaved_asked = 0;
};

} // namespace tarvek::test

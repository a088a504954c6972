#include "gui/tarvek_app.h"

#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>

#include <unistd.h>

#include "app/app_options.h"
#include "app/boot_loader.h"
#include "app/demo_profile.h"
#include "app/examples_dir.h"
#include "app/startup_settings.h"
#include "device/open_device.h"
#include "gui/app_icon.h"
#include "gui/boot_loader_run.h"
#include "gui/tarvek_dlg.h"
#include "gui/window_start.h"

namespace {
constexpr const char* demo_bus_file = "demo.ldf";

// Ctrl+C or a kill ends the program as the window's close does (port closed, demo profile
// removed): the handler only writes a byte, the event loop does the rest.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signal_pipe[1], &byte, 1);
}

void quit_on_signals(QApplication& app, bool& quit_requested) {
    if (::pipe(signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&quit_requested] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signal_pipe[0], &byte, 1);
        // Ends a message box's loop too; run() checks the flag before its own loop starts.
        quit_requested = true;
        QApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
} // namespace

CTarvekApp::CTarvekApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarvek"));
    setWindowIcon(tarvek_icon());
    quit_on_signals(*this, quit_requested_);
}

CTarvekApp::~CTarvekApp() {
    boot_.reset(); // a loader still running is stopped
    window_.reset();
    profile_.reset();
    if (demo_dir_) {
        std::error_code ec;
        std::filesystem::remove_all(*demo_dir_, ec);
    }
}

void CTarvekApp::tell(const QString& text) {
    if (window_) {
        window_->message_sink()(text.toStdString());
        return;
    }
    // Before the window exists (a profile that cannot be read): shown once it is up.
    early_messages_.push_back(text);
}

int CTarvekApp::run() {
    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdString());
    tarvek::AppOptions options = tarvek::parse_app_options(args);
    if (!options.error.empty() || options.help) {
        if (!options.error.empty()) std::cerr << "tarvek: " << options.error << '\n';
        std::cerr << tarvek::app_usage;
        return options.help ? 0 : 2;
    }

    std::string profile_path = options.profile.value_or(tarvek::Profile::default_path());
    if (options.demo) {
        std::string error;
        std::error_code ec;
        const auto demo = tarvek::prepare_demo(
            tarvek::examples_candidates(applicationDirPath().toStdString(), TARVEK_SOURCE_DIR),
            demo_bus_file, std::filesystem::current_path(ec), error);
        if (!demo) {
            std::cerr << "tarvek: " << error << '\n';
            QMessageBox::critical(nullptr, QStringLiteral("Tarvek"),
                                  QString::fromStdString("The demo cannot start: " + error));
            return 1;
        }
        demo_dir_ = demo->dir;
        profile_path = demo->profile.string();
        options = tarvek::demo_options(std::move(options), *demo);
    }

    profile_ = std::make_unique<tarvek::Profile>(profile_path, [this](std::string_view text) {
        tell(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    window_ = std::make_unique<CTarvekDlg>(*profile_, tarvek::standard_device_opener());
    window_->show();
    for (const QString& text : early_messages_)
        window_->message_sink()(text.toStdString());
    early_messages_.clear();
    open_start_files(*window_, options);
    start_window();
    return quit_requested_ ? 0 : exec();
}

void CTarvekApp::start_window() {
    // The loader talks to the board on the port the profile names (COM1 for any other name);
    // the transceiver opens that port only once the loader is done with it.
    const std::uint8_t port =
        tarvek::com_port_number(profile_->get_string(tarvek::profile_section, tarvek::key_port, ""))
            .value_or(1);
    auto loader = tarvek::BootLoaderProcess::start(
        tarvek::boot_loader_folder(*profile_, applicationDirPath().toStdString()), port,
        window_->message_sink(), tarvek::SteadyClock::instance());
    if (!loader) {
        window_->initialise();
        return;
    }
    boot_ = std::make_unique<BootLoaderRun>(*window_, std::move(loader),
                                            [this] { window_->initialise(); });
}

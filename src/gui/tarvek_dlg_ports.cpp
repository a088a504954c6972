// The ports beside the main one: their transceivers, the menu that turns them on and off,
// and the description file each port's frames are read through.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QSignalBlocker>

#include "device/port_names.h"
#include "gui/filter_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/plot_window.h"
#include "gui/signal_view_model.h"
#include "gui/tarvek_dlg.h"
#include "lin/lin_rules.h"

std::vector<tarvek::TransceiverHost::OpenPort> CTarvekDlg::open_ports() {
    return live_ports();
}

std::vector<tarvek::TransceiverHost::OpenPort> CTarvekDlg::live_ports() const {
    std::vector<OpenPort> ports{{settings_.port.port_number, settings_.port.port_name}};
    for (const auto& [number, further] : further_)
        ports.push_back({number, further->settings().port_name});
    return ports;
}

bool CTarvekDlg::several_ports() const {
    return offline() ? capture_ports_.size() > 1 : !further_.empty();
}

std::vector<tarvek::TransceiverHost::OpenPort> CTarvekDlg::shown_ports() const {
    std::vector<OpenPort> ports;
    if (offline() && several_ports()) {
        for (const std::uint8_t number : capture_ports_)
            ports.push_back({number, tarvek::com_port_name(number)});
        return ports;
    }
    ports = live_ports();
    std::sort(ports.begin(), ports.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    return ports;
}

void CTarvekDlg::learn_capture_ports(std::span<const tarvek::TraceEntry> entries) {
    const bool were_several = several_ports();
    bool fresh = false;
    for (const tarvek::TraceEntry& entry : entries) {
        const std::uint8_t port = entry.record.port;
        // Port 0 is no bus of its own: the filter's "all ports".
        if (port == 0 || capture_seen_[port]) continue;
        capture_seen_.set(port);
        capture_ports_.insert(std::upper_bound(capture_ports_.begin(), capture_ports_.end(), port),
                              port);
        fresh = true;
    }
    // One bus is read as it always was, through the main file alone.
    if (!fresh || !several_ports()) return;
    // The plot lets go of the decodings before any is replaced; ports_changed() hands them back.
    // From the second bus on every bus has its decoding; later only the new ones need one.
    detach_plot();
    for (const std::uint8_t port : capture_ports_)
        if (port != settings_.port.port_number && (!were_several || !port_decodings_.own(port)))
            open_capture_port(port);
    ports_reread();
}

void CTarvekDlg::open_capture_port(std::uint8_t port) {
    const std::string own = tarvek::port_description_file(profile_, tarvek::com_port_name(port));
    if (!own.empty()) {
        const QString file = QString::fromStdString(own);
        if (auto tables = read_tables(file)) {
            capture_own_file_.set(port);
            port_decodings_.open(port, std::move(tables),
                                 QFileInfo(file).absoluteFilePath().toStdString(), views_.log());
            return;
        }
    }
    // Without a file of its own (or one that will not read, which has told why) the port is
    // read through the main file.
    read_through_main_file(port);
}

void CTarvekDlg::read_through_main_file(std::uint8_t port) {
    capture_own_file_.reset(port);
    // A copy of the main file's tables: the port counts its own figures.
    port_decodings_.open(port,
                         decoding_.has_file()
                             ? std::make_unique<tarvek::RuntimeTables>(decoding_.tables())
                             : nullptr,
                         decoding_.path(), views_.log());
}

void CTarvekDlg::follow_main_file() {
    if (!offline() || !several_ports()) return;
    detach_plot();
    for (const std::uint8_t port : capture_ports_)
        if (port != settings_.port.port_number && !capture_own_file_[port])
            read_through_main_file(port);
}

void CTarvekDlg::forget_capture_ports() {
    if (capture_ports_.empty()) return;
    detach_plot();
    port_decodings_.close_all();
    capture_ports_.clear();
    capture_seen_.reset();
    capture_own_file_.reset();
}

tarvek::CTransceiver_Lin* CTarvekDlg::transceiver_on(std::uint8_t port) {
    if (port == settings_.port.port_number) return transceiver_.get();
    const auto it = further_.find(port);
    return it == further_.end() ? nullptr : it->second.get();
}

void CTarvekDlg::set_transceiver_on(std::uint8_t port,
                                    std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) {
    if (port == settings_.port.port_number) {
        set_transceiver(std::move(transceiver));
        return;
    }
    if (transceiver) leave_offline();
    close_further_port(port);
    if (transceiver) further_[port] = std::move(transceiver);
    ports_changed();
    apply_frame_lengths();
    update_status();
}

void CTarvekDlg::close_further_port(std::uint8_t port) {
    const auto it = further_.find(port);
    if (it == further_.end()) return;
    Q_EMIT port_closing(port);
    retire(std::move(it->second));
    further_.erase(it);
}

void CTarvekDlg::retire(std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) {
    // Its thread ends and its port closes first; what it still queued is shown, not lost.
    transceiver->close();
    port_drain_.flush(views_, batch_, tap_);
    lost_before_ += transceiver->queue().lost();
    // The drain lets go of the queue that goes with it: a second port retired before
    // ports_changed() sets the drain anew flushes the others alone. Nothing is held after the
    // flush, so the merge's window does not matter until then.
    std::vector<tarvek::RecordQueue*> rest = port_drain_.queues();
    std::erase(rest, &transceiver->queue());
    port_drain_.set_queues(std::move(rest), 0);
    transceiver.reset();
}

void CTarvekDlg::ports_changed() {
    std::vector<tarvek::RecordQueue*> queues;
    std::uint32_t longest_timeout_ms = 0;
    if (transceiver_) {
        queues.push_back(&transceiver_->queue());
        longest_timeout_ms = transceiver_->settings().timeout_ms;
    }
    for (const auto& [number, further] : further_) {
        // Each further port counts its own figures, through a file of its own or none.
        if (!port_decodings_.own(number)) port_decodings_.open(number, nullptr, {}, views_.log());
        queues.push_back(&further->queue());
        longest_timeout_ms = std::max(longest_timeout_ms, further->settings().timeout_ms);
    }
    port_drain_.set_queues(std::move(queues),
                           tarvek::reorder_window_ticks(longest_timeout_ms, clock_.frequency()));
    // With several buses the main port's figures are its own; with one it counts everything.
    decoding_.set_port(several_ports() ? std::optional(settings_.port.port_number) : std::nullopt,
                       views_.log());
    std::vector<FilterBar::PortEntry> choices;
    if (several_ports())
        for (const OpenPort& port : shown_ports())
            choices.push_back({port.number, QString::fromStdString(port.name)});
    filter_bar_->set_ports(choices);
    fill_ports_menu();
    update_connect_action();
    // The plot's tree is built anew only when its buses change: its choices stay otherwise.
    std::vector<std::uint8_t> plotted;
    for (const auto& choice : choices)
        plotted.push_back(choice.number);
    if (plotted != plotted_ports_) update_plot_ports(plot_baud());
    if (plotted != signal_model_->ports()) signal_model_->set_ports(std::move(plotted));
}

void CTarvekDlg::detach_plot() {
    plotted_ports_.clear();
    if (plot_) plot_->set_tables(nullptr);
}

bool CTarvekDlg::open_further_port(const tarvek::FurtherPort& port) {
    const std::uint8_t number = port.settings.port_number;
    if (further_.count(number) || number == settings_.port.port_number) return true;
    // A port that will not open has told why; it stays closed and the others go on.
    auto transceiver = make_transceiver(port.settings);
    if (!transceiver->port_open()) return false;
    std::unique_ptr<tarvek::RuntimeTables> tables;
    std::string path;
    if (!port.description_file.empty()) {
        const QString file = QString::fromStdString(port.description_file);
        tables = read_tables(file);
        if (tables) path = QFileInfo(file).absoluteFilePath().toStdString();
    }
    // The plot lets go of a decoding this replaces: ports_changed() gives it the new one.
    detach_plot();
    port_decodings_.open(number, std::move(tables), path, views_.log());
    further_[number] = std::move(transceiver);
    return true;
}

void CTarvekDlg::open_further_ports() {
    for (const tarvek::FurtherPort& port : tarvek::further_ports(profile_, settings_.port))
        open_further_port(port);
    ports_reread();
}

void CTarvekDlg::ports_reread() {
    ports_changed();
    apply_frame_lengths();
    update_status();
    // A new decoding may bring the decoded columns, or read the rows held otherwise.
    log_model_->reset();
    table_model_->reset();
    signal_model_->reset();
    log_view_->follow();
    update_detail();
}

void CTarvekDlg::close_further_ports() {
    if (further_.empty()) return;
    while (!further_.empty()) {
        Q_EMIT port_closing(further_.begin()->first);
        retire(std::move(further_.begin()->second));
        further_.erase(further_.begin());
        ports_changed();
    }
    update_status();
}

bool CTarvekDlg::set_port_on(std::uint8_t port, bool on) {
    if (port < 1 || port > tarvek::port_count || port == settings_.port.port_number) return false;
    const std::string name = tarvek::com_port_name(port);
    if (!on) {
        close_further_port(port);
        tarvek::set_port_on(profile_, name, false);
        ports_changed();
        update_status();
        return true;
    }
    // Without a live bus the port opens with the others at the next Connect.
    const bool live = !offline() && (transceiver_ || several_ports());
    if (live && !open_further_port({tarvek::further_port_settings(profile_, settings_.port, port),
                                    tarvek::port_description_file(profile_, name)})) {
        fill_ports_menu();
        return false;
    }
    tarvek::set_port_on(profile_, name, true);
    ports_reread();
    return true;
}

bool CTarvekDlg::open_port_description_file(std::uint8_t port, const QString& path) {
    if (port == settings_.port.port_number) {
        if (!path.isEmpty()) return open_description_file(path);
        close_description_file();
        return true;
    }
    std::unique_ptr<tarvek::RuntimeTables> tables;
    QString absolute;
    if (!path.isEmpty()) {
        tables = read_tables(path);
        if (!tables) return false;
        absolute = QFileInfo(path).absoluteFilePath();
    }
    detach_plot();
    // A bus of a capture without a file of its own reads through the main file again.
    if (!tables && offline() && several_ports() && capture_seen_[port]) {
        read_through_main_file(port);
    } else {
        capture_own_file_[port] = tables != nullptr;
        port_decodings_.open(port, std::move(tables), absolute.toStdString(), views_.log());
    }
    update_plot_ports(plot_baud());
    tarvek::set_port_description_file(profile_, tarvek::com_port_name(port),
                                      absolute.toStdString());
    ports_reread();
    return true;
}

const tarvek::MonitorDecoding& CTarvekDlg::decoding_for(std::uint8_t port) const {
    return port_decodings_.for_port(port, decoding_);
}

std::vector<std::string> CTarvekDlg::interface_names() const {
    // One port writes the file it always wrote; a capture's ports get their interfaces
    // as their records come, as when it was shown offline with one bus.
    if (!several_ports() || offline()) return {};
    std::vector<std::string> names;
    const auto name = [&names](const tarvek::PortSettings& port) {
        if (port.port_number == 0) return;
        if (names.size() < port.port_number) names.resize(port.port_number);
        names[port.port_number - 1u] = tarvek::resolve_port_device(port.port_name, port.device);
    };
    name(settings_.port);
    for (const auto& [number, further] : further_)
        name(further->settings());
    return names;
}

void CTarvekDlg::build_ports_menu(QMenu* option) {
    ports_menu_ = option->addMenu(QStringLiteral("&Ports"));
    ports_menu_->setObjectName("menu_ports");
    for (int n = 1; n <= tarvek::port_count; ++n) {
        const auto number = static_cast<std::uint8_t>(n);
        QAction* action =
            ports_menu_->addAction(QString::fromStdString(tarvek::com_port_name(number)));
        action->setObjectName(QStringLiteral("action_port_%1").arg(n));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, number](bool checked) {
            set_port_on(number, checked);
            fill_ports_menu();
        });
    }
    ports_menu_->addSeparator();
    QAction* file = ports_menu_->addAction(QStringLiteral("Description file of a port..."));
    file->setObjectName("action_port_ldf");
    connect(file, &QAction::triggered, this, [this] {
        QStringList names;
        std::vector<std::uint8_t> numbers;
        for (const OpenPort& port : shown_ports()) {
            names << QString::fromStdString(port.name);
            numbers.push_back(port.number);
        }
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("Description file"),
                                                     QStringLiteral("Port:"), names, 0, false, &ok);
        if (!ok) return;
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QString(),
            QStringLiteral("LIN description files (*.ldf);;All files (*)"));
        if (!path.isEmpty())
            open_port_description_file(numbers[static_cast<std::size_t>(names.indexOf(chosen))],
                                       path);
    });
    fill_ports_menu();
}

void CTarvekDlg::fill_ports_menu() {
    if (!ports_menu_) return;
    for (int n = 1; n <= tarvek::port_count; ++n) {
        auto* action = ports_menu_->findChild<QAction*>(QStringLiteral("action_port_%1").arg(n));
        if (!action) continue;
        const auto number = static_cast<std::uint8_t>(n);
        const bool main = number == settings_.port.port_number;
        const QSignalBlocker block(action);
        // The main port is the profile's "Port": Setup Port changes it.
        action->setEnabled(!main);
        action->setChecked(
            main || further_.count(number) ||
            (!bus_connected() && tarvek::port_on(profile_, tarvek::com_port_name(number))));
    }
}

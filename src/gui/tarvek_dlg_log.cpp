// The log side of the main window: the monitor and view ticks, the status bar, saving and
// recording the log, and the window state.
#include "gui/tarvek_dlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>

#include "device/port_names.h"
#include "gui/capture_open.h"
#include "gui/filter_bar.h"
#include "gui/header_columns.h"
#include "gui/marker_panel.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/plot_window.h"
#include "gui/recorder.h"
#include "gui/signal_view_model.h"
#include "gui/state_colours.h"
#include "lin/lin_rules.h"
#include "monitor/status_text.h"

void CTarvekDlg::drain_queue() {
    // Several ports: an entry waits until no other port can still bring an earlier one.
    const std::int64_t now = clock_.now();
    port_drain_.drain(views_, batch_, tap_, now);
}

void CTarvekDlg::take(std::span<const tarvek::TraceEntry> batch) {
    tap_(batch);
    views_.commit(batch);
}

void CTarvekDlg::refresh_views() {
    ++view_ticks_;
    // A log scrolled up shows rows that do not change: it learns of new ones (for its
    // scroll bar and the "N new" note) once a second instead of at every tick.
    if (log_view_->following() || view_ticks_ % slow_view_ticks == 0)
        sync_views();
    else if (!paused())
        table_model_->sync();
    if (!paused()) {
        signal_model_->sync();
        if (plot_) plot_->refresh();
    }
    // The figures are per second: a few updates a second are plenty.
    if (view_ticks_ % figure_ticks == 1) update_figures();
    markers_->sync();
}

void CTarvekDlg::sync_views() {
    if (paused()) return;
    const MonitorLogModel::Change change = log_model_->sync();
    log_view_->rows_changed(change.removed, change.inserted);
    table_model_->sync();
}

void CTarvekDlg::clear_window() {
    views_.clear();
    wall_clock_noted_ = false;
    log_unsaved_ = false;
    lost_before_ = 0;
    if (transceiver_) transceiver_->queue().reset_lost();
    for (const auto& [number, further] : further_)
        further->queue().reset_lost();
    port_decodings_.clear();
    table_model_->reset();
    log_model_->reset();
    log_view_->follow();
    markers_->clear();
    decoding_.clear();
    signal_model_->sync();
    if (plot_) plot_->clear();
    update_detail();
    update_status();
}

void CTarvekDlg::set_paused(bool paused) {
    if (pause_action_->isChecked() != paused) pause_action_->setChecked(paused);
    // Resuming shows at once everything that came meanwhile.
    if (!paused) sync_views();
    if (plot_) plot_->set_paused(paused);
    update_figures();
}

bool CTarvekDlg::paused() const {
    return pause_action_->isChecked();
}

void CTarvekDlg::set_filter(const tarvek::ViewFilter& filter) {
    if (filter == views_.filter()) return;
    views_.set_filter(filter);
    log_model_->reset();
    table_model_->reset();
    log_view_->follow();
    update_detail();
    update_status();
}

bool CTarvekDlg::bus_connected() const {
    if (transceiver_ && transceiver_->port_open()) return true;
    for (const auto& [number, further] : further_)
        if (further->port_open()) return true;
    return false;
}

std::uint64_t CTarvekDlg::lost_count() const {
    std::uint64_t lost = lost_before_ + (transceiver_ ? transceiver_->queue().lost() : 0);
    for (const auto& [number, further] : further_)
        lost += further->queue().lost();
    return lost;
}

void CTarvekDlg::set_table_shown(bool shown) {
    if (table_action_->isChecked() != shown) table_action_->setChecked(shown);
    if (shown && signals_shown()) signals_action_->setChecked(false);
    show_current_view();
}

bool CTarvekDlg::table_shown() const {
    return table_action_->isChecked();
}

QString CTarvekDlg::ask_capture_path(const QString& caption, tarvek::ExportType preferred) {
    static const QString csv_type = QStringLiteral("CSV (*.csv)");
    static const QString pcapng_type = QStringLiteral("pcapng, LINKTYPE_LIN (*.pcapng *.pcap)");
    const bool pcapng_first = preferred == tarvek::ExportType::pcapng;
    QString chosen = pcapng_first ? pcapng_type : csv_type;
    const QString types =
        pcapng_first ? pcapng_type + ";;" + csv_type : csv_type + ";;" + pcapng_type;
    const QString path = QFileDialog::getSaveFileName(this, caption, QString(), types, &chosen);
    if (path.isEmpty()) return {};
    const auto type = chosen == pcapng_type ? tarvek::ExportType::pcapng : tarvek::ExportType::csv;
    return QString::fromStdString(tarvek::export_path(path.toStdString(), type));
}

void CTarvekDlg::save_as() {
    const QString path = ask_capture_path(QStringLiteral("Save As"), tarvek::ExportType::csv);
    if (!path.isEmpty()) save_log(path);
}

void CTarvekDlg::record_as() {
    // A recording is for the capture tools first: pcapng is offered first.
    const QString path = ask_capture_path(QStringLiteral("Record"), tarvek::ExportType::pcapng);
    if (!path.isEmpty()) start_recording(path);
}

bool CTarvekDlg::start_recording(const QString& path) {
    // What is still queued belongs to the time before the recording.
    drain_queue();
    std::string error;
    if (!recorder_->start(path.toStdString(), error, interface_names())) {
        message_sink()("Could not record: " + error);
        return false;
    }
    record_action_->setEnabled(false);
    stop_recording_action_->setEnabled(true);
    update_figures();
    return true;
}

void CTarvekDlg::stop_recording() {
    if (recorder_->active()) {
        // Everything received until now goes into the file before it is closed, the entries
        // a merge of several ports still holds back too.
        port_drain_.flush(views_, batch_, tap_);
        if (!recorder_->stop()) message_sink()("Recording incomplete: " + recorder_->error());
    }
    record_action_->setEnabled(true);
    stop_recording_action_->setEnabled(false);
    update_figures();
}

bool CTarvekDlg::save_log(const QString& path) {
    std::string error;
    if (tarvek::write_log(views_.log(), views_.first_wall_time_us(), path.toStdString(), error,
                          interface_names())) {
        log_unsaved_ = false;
        return true;
    }
    message_sink()("Could not save the log: " + error);
    return false;
}

void CTarvekDlg::show_trace_records() {
    if (trace_records_.empty()) return;
    // Each traced slot came through the log live, from the wire: it is counted, not doubled.
    const std::size_t count = trace_records_.size();
    trace_records_.clear();
    statusBar()->showMessage(QStringLiteral("%1 trace records of the schedule run").arg(count),
                             10000);
}

// Entries from outside the bus (an opened capture): into the views as if they had just come,
// but not into a recording under way, which holds what the bus carried.
void CTarvekDlg::append_records(std::span<const tarvek::TraceEntry> entries) {
    count_batch(entries);
    views_.commit(entries);
    sync_views();
    note_wall_clock();
    update_status();
}

CaptureTarget CTarvekDlg::capture_target() {
    CaptureTarget target;
    target.parent = this;
    target.clock = &clock_;
    target.clear = [this] { clear_window(); };
    target.append = [this](std::span<const tarvek::TraceEntry> entries) {
        append_records(entries);
    };
    target.fault = message_sink();
    target.status = [this](const std::string& message) {
        statusBar()->showMessage(QString::fromStdString(message), 10000);
    };
    return target;
}

void CTarvekDlg::update_status() {
    const tarvek::PortSettings& port = transceiver_ ? transceiver_->settings() : settings_.port;
    // Several buses carry the bits of all of them: the load is over their capacity together.
    std::uint32_t capacity = port.baud_rate;
    for (const auto& [number, further] : further_)
        capacity += further->settings().baud_rate;
    views_.figures().set_line(capacity, port.break_bits, port.delimiter_bits);
    // The tooltip is the legend of the error colours, after what the figures cover.
    const QString tip =
        (several_ports() ? QStringLiteral("<p>Frames, errors and load of all %1 ports</p>")
                               .arg(shown_ports().size())
                         : QString()) +
        error_legend_html();
    if (figures_label_->toolTip() != tip) figures_label_->setToolTip(tip);
    if (offline()) {
        QString text = QStringLiteral("offline: %1").arg(offline_path_);
        // A capture of several buses names them, as the live ports are named.
        if (several_ports()) {
            QStringList names;
            for (const OpenPort& shown : shown_ports())
                names << QString::fromStdString(shown.name);
            text += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
        }
        port_label_->setText(text);
        update_figures();
        return;
    }
    QString text = QStringLiteral("%1, %2 baud")
                       .arg(QString::fromStdString(port.port_name))
                       .arg(port.baud_rate);
    if (!port.device.empty()) {
        std::error_code ec;
        const std::string device =
            tarvek::device_display(port.device, std::filesystem::current_path(ec));
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(device));
    }
    if (!transceiver_)
        text += QStringLiteral(": disconnected");
    else if (!transceiver_->port_open())
        text += QStringLiteral(": port not open");
    for (const auto& [number, further] : further_) {
        const tarvek::PortSettings& more = further->settings();
        std::error_code ec;
        text += QStringLiteral("; %1 (%2)")
                    .arg(QString::fromStdString(more.port_name))
                    .arg(QString::fromStdString(tarvek::device_display(
                        tarvek::resolve_port_device(more.port_name, more.device),
                        std::filesystem::current_path(ec))));
    }
    port_label_->setText(text);
    update_figures();
}

void CTarvekDlg::update_figures() {
    // The last second as it is; no figures at all when no bus is there to measure.
    figures_label_->setText(QString::fromStdString(
        bus_connected() ? tarvek::rates_text(views_.figures().rates(clock_.now()))
                        : tarvek::no_bus_rates_text));
    const tarvek::LogStore& log = views_.log();
    store_label_->setText(
        QString::fromStdString(tarvek::store_text(log.size(), log.dropped(), lost_count())));
    QString state;
    if (paused()) state = QStringLiteral("Paused");
    if (recorder_->active()) {
        if (!state.isEmpty()) state += QStringLiteral(", ");
        state += QStringLiteral("Recording %1 (%2)")
                     .arg(QString::fromStdString(recorder_->path()))
                     .arg(recorder_->written());
    }
    state_label_->setText(state);
    new_rows_label_->setText(QString::fromStdString(
        tarvek::new_rows_text(static_cast<std::uint64_t>(log_view_->new_rows()))));
    std::string filter = tarvek::id_filter_display(views_.filter().ids, views_.hidden_count());
    if (views_.filter().errors_only)
        filter = (filter.empty()
                      ? "errors only, " + std::to_string(views_.hidden_count()) + " frames hidden"
                      : filter + ", errors only");
    if (views_.filter().port != 0) {
        const std::string port = tarvek::com_port_name(views_.filter().port) + " only";
        filter = filter.empty() ? port : filter + ", " + port;
    }
    filter_label_->setText(QString::fromStdString(filter));
}

void CTarvekDlg::shut_down() {
    if (timer_.isActive()) save_window_state();
    // The tools work on the transceiver and call back into the window: they go first.
    close_tools();
    timer_.stop();
    view_timer_.stop();
    // The transceiver goes first: its thread ends and its port closes; what it queued last
    // still goes into a recording, which is then closed complete.
    if (transceiver_) transceiver_->close();
    for (const auto& [number, further] : further_)
        further->close();
    stop_recording();
    port_drain_.set_queues({}, 0);
    transceiver_.reset();
    further_.clear();
}

void CTarvekDlg::restore_window_state() {
    const auto get = [this](const char* key) {
        return profile_.get_string(tarvek::tarvek_section, key, "");
    };
    const std::string geometry = get(tarvek::key_window_geometry);
    if (!geometry.empty())
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    log_view_->set_column_widths(tarvek::parse_widths(get(tarvek::key_log_columns)));
    table_view_->set_column_widths(tarvek::parse_widths(get(tarvek::key_table_columns)));
    log_columns_->read(get(tarvek::key_log_columns_shown));
    table_columns_->read(get(tarvek::key_table_columns_shown));
    set_wall_clock_shown(get(tarvek::key_wall_clock) == "1");
    set_table_shown(get(tarvek::key_last_view) == "table");
}

void CTarvekDlg::save_window_state() {
    const auto set = [this](const char* key, const std::string& value) {
        if (profile_.get_string(tarvek::tarvek_section, key, "") != value)
            profile_.set_string(tarvek::tarvek_section, key, value);
    };
    set(tarvek::key_window_geometry, saveGeometry().toBase64().toStdString());
    set(tarvek::key_log_columns, tarvek::widths_text(log_view_->column_widths()));
    set(tarvek::key_table_columns, tarvek::widths_text(table_view_->column_widths()));
    set(tarvek::key_log_columns_shown, log_columns_->text());
    set(tarvek::key_table_columns_shown, table_columns_->text());
    set(tarvek::key_last_view, table_shown() ? "table" : "log");
    // A filter typed but never left (the window closed with the field focused) is kept too.
    store_id_filter(filter_bar_->ids_text());
}

void CTarvekDlg::closeEvent(QCloseEvent* event) {
    // A live log not yet saved is offered first, as before a capture replaces it.
    if (!offer_to_save()) {
        event->ignore();
        return;
    }
    // Answered once: a later close (the application quitting) does not ask again.
    log_unsaved_ = false;
    shut_down();
    event->accept();
}

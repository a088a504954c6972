#include "gui/tarvek_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

#include "app/recent_files.h"
#include "capture/log_export.h"
#include "cluster/ldf_convert.h"
#include "gui/about_dlg.h"
#include "gui/capture_open.h"
#include "gui/changed_bits_delegate.h"
#include "gui/checks_window.h"
#include "gui/detail_pane.h"
#include "gui/diag_dlg.h"
#include "gui/filter_bar.h"
#include "gui/find_bar.h"
#include "gui/lin_bus_test.h"
#include "gui/lin_file_dlg.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/plot_window.h"
#include "gui/recent_menu.h"
#include "gui/recorder.h"
#include "gui/replay_dlg.h"
#include "gui/serial_port_setup.h"
#include "gui/show_file_dlg.h"
#include "gui/signal_view_model.h"
#include "gui/simulate_dlg.h"
#include "ldf/ldf.h"
#include "ldf/ldf_writer.h"
#include "monitor/log_find.h"
#include "monitor/statistics_columns.h"
#include "monitor/status_text.h"
#include "monitor/view_columns.h"

// Lives in the window's thread; a text sent from any thread is shown there.
class MessageRelay final : public QObject {
  public:
    explicit MessageRelay(std::function<void(const QString&)> show) : show_(std::move(show)) {}
    void deliver(const QString& text) {
        if (QThread::currentThread() == thread()) {
            show_(text);
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, text] { show_(text); }, Qt::QueuedConnection);
    }

  private:
    std::function<void(const QString&)> show_;
};

CTarvekDlg::CTarvekDlg(tarvek::Profile& profile, tarvek::DeviceOpener opener, tarvek::Clock& clock,
                       QWidget* parent)
    : QMainWindow(parent), profile_(profile), opener_(std::move(opener)), clock_(clock),
      views_(clock.frequency()), recorder_(std::make_unique<Recorder>(clock.frequency())) {
    setObjectName("tarvek_dlg");
    setWindowTitle(QStringLiteral("Tarvek"));
    relay_ = new MessageRelay([this](const QString& text) { present(text); });
    relay_->setParent(this);

    log_model_ = new MonitorLogModel(views_, this);
    table_model_ = new MonitorTableModel(views_, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The views fill the client area from (1, 1) and follow every resize.
    layout->setContentsMargins(1, 1, 0, 0);
    log_model_->set_decoding(&decoding_);
    table_model_->set_decoding(&decoding_);
    signal_model_ = new SignalViewModel(decoding_, this);
    // The log and, under it, the selected row's signals.
    log_split_ = new QSplitter(Qt::Vertical, central);
    log_split_->setObjectName("log_split");
    log_view_ = new monitor_List_box(log_split_);
    log_view_->setObjectName("log_view");
    log_view_->set_monitor_model(log_model_);
    detail_pane_ = new DetailPane(log_split_);
    log_split_->addWidget(log_view_);
    log_split_->addWidget(detail_pane_);
    log_split_->setStretchFactor(0, 4);
    log_split_->setStretchFactor(1, 1);
    connect(log_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CTarvekDlg::update_detail);
    table_view_ = new monitor_List_box(central);
    table_view_->setObjectName("table_view");
    table_view_->set_monitor_model(table_model_);
    table_view_->hide();
    signal_view_ = new monitor_List_box(central);
    signal_view_->setObjectName("signal_view");
    signal_view_->setModel(signal_model_);
    signal_view_->hide();
    {
        const int ch = fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const auto signal_columns = tarvek::signal_columns();
        for (std::size_t c = 0; c < signal_columns.size(); ++c)
            signal_view_->setColumnWidth(static_cast<int>(c),
                                         signal_columns[c].width_chars * ch + 12);
        const int base = static_cast<int>(tarvek::view_columns().size());
        table_view_->setColumnWidth(base, 20 * ch + 12);
        const auto id_columns = tarvek::identifier_columns();
        for (std::size_t c = 0; c < id_columns.size(); ++c)
            table_view_->setColumnWidth(base + 1 + static_cast<int>(c),
                                        id_columns[c].width_chars * ch + 12);
        table_view_->setItemDelegateForColumn(base + 1 +
                                                  tarvek::identifier_column_index("Data bits"),
                                              new ChangedBitsDelegate(table_view_));
    }
    find_bar_ = new FindBar(central);
    connect(find_bar_, &FindBar::find_requested, this, &CTarvekDlg::find_in_log);
    connect(find_bar_, &FindBar::closed, this,
            [this] { log_view_->setFocus(Qt::ShortcutFocusReason); });
    layout->addWidget(find_bar_);
    layout->addWidget(log_split_);
    layout->addWidget(table_view_);
    layout->addWidget(signal_view_);
    setCentralWidget(central);

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    port_label_ = label("port_label");
    figures_label_ = label("figures_label");
    store_label_ = label("store_label");
    new_rows_label_ = label("new_rows_label");
    state_label_ = label("state_label");
    filter_label_ = label("filter_label");
    statusBar()->addWidget(port_label_);
    statusBar()->addWidget(figures_label_);
    statusBar()->addWidget(store_label_);
    statusBar()->addPermanentWidget(new_rows_label_);
    statusBar()->addPermanentWidget(state_label_);
    statusBar()->addPermanentWidget(filter_label_);
    // Back to following clears the note at once; counting up shows with the figures.
    connect(log_view_, &monitor_List_box::new_rows_changed, this, [this](int count) {
        if (count == 0) new_rows_label_->clear();
    });

    tap_ = [this](std::span<const tarvek::TraceEntry> batch) {
        if (!batch.empty()) log_unsaved_ = true;
        count_batch(batch);
        if (recorder_->active() && !recorder_->write(batch)) {
            // The failed write closed the file: stopping only resets the menu, no drain
            // runs inside this one.
            stop_recording();
            message_sink()("Recording stopped: " + recorder_->error());
        }
    };

    build_menu();
    build_tool_bar();
    connect(&timer_, &QTimer::timeout, this, &CTarvekDlg::drain_queue);
    connect(&view_timer_, &QTimer::timeout, this, &CTarvekDlg::refresh_views);
    resize(1120, 640);
}

CTarvekDlg::~CTarvekDlg() {
    shut_down();
}

void CTarvekDlg::build_menu() {
    auto add = [this](QMenu* menu, const QString& text, const char* name,
                      const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    build_description_menu(file);
    connect(add(file, QStringLiteral("Open ca&pture..."), "action_open_capture",
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, [this] {
                if (const QString path = ask_capture_to_open(this); !path.isEmpty())
                    open_capture(path);
            });
    recent_capture_menu_ = file->addMenu(QStringLiteral("Recent capt&ures"));
    recent_capture_menu_->setObjectName("menu_recent_capture");
    fill_recent_capture_menu();
    connect_action_ = add(file, QStringLiteral("Co&nnect"), "action_connect");
    connect(connect_action_, &QAction::triggered, this, [this] {
        if (transceiver_)
            disconnect_bus();
        else
            connect_bus();
    });
    file->addSeparator();
    connect(add(file, QStringLiteral("Save &As"), "action_save_as", QKeySequence::Save),
            &QAction::triggered, this, &CTarvekDlg::save_as);
    record_action_ = add(file, QStringLiteral("&Record..."), "action_record");
    connect(record_action_, &QAction::triggered, this, &CTarvekDlg::record_as);
    stop_recording_action_ = add(file, QStringLiteral("Stop Recording"), "action_stop_recording");
    stop_recording_action_->setEnabled(false);
    connect(stop_recording_action_, &QAction::triggered, this, &CTarvekDlg::stop_recording);
    file->addSeparator();
    connect(add(file, QStringLiteral("E&xit"), "action_exit", QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &QWidget::close);

    // The "View" menu itself does nothing; its items do.
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->menuAction()->setObjectName("action_view");
    pause_action_ = add(view, QStringLiteral("Pause"), "action_pause", QKeySequence(Qt::Key_Space));
    pause_action_->setCheckable(true);
    connect(pause_action_, &QAction::toggled, this, &CTarvekDlg::set_paused);
    table_action_ =
        add(view, QStringLiteral("Table"), "action_table", QKeySequence(Qt::CTRL | Qt::Key_T));
    table_action_->setCheckable(true);
    connect(table_action_, &QAction::toggled, this, &CTarvekDlg::set_table_shown);
    signals_action_ =
        add(view, QStringLiteral("Signals"), "action_signals", QKeySequence(Qt::CTRL | Qt::Key_G));
    signals_action_->setCheckable(true);
    connect(signals_action_, &QAction::toggled, this, &CTarvekDlg::set_signals_shown);
    connect(add(view, QStringLiteral("Plot"), "action_plot"), &QAction::triggered, this,
            &CTarvekDlg::open_plot);
    connect(add(view, QStringLiteral("Checks"), "action_checks"), &QAction::triggered, this,
            &CTarvekDlg::open_checks);
    connect(add(view, QStringLiteral("Clear Window"), "action_clear_window",
                QKeySequence(Qt::CTRL | Qt::Key_L)),
            &QAction::triggered, this, &CTarvekDlg::clear_window);
    connect(add(view, QStringLiteral("Filter"), "action_filter", QKeySequence::Find),
            &QAction::triggered, this, [this] { filter_bar_->focus_ids(); });
    connect(add(view, QStringLiteral("&Find..."), "action_find",
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)),
            &QAction::triggered, this, [this] { find_bar_->open(); });
    connect(add(view, QStringLiteral("Find &next"), "action_find_next", QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, [this] { find_in_log(true); });
    connect(add(view, QStringLiteral("Find pre&vious"), "action_find_previous",
                QKeySequence(Qt::SHIFT | Qt::Key_F3)),
            &QAction::triggered, this, [this] { find_in_log(false); });

    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    setup_port_action_ = add(option, QStringLiteral("&Setup Port"), "action_setup_port");
    connect(setup_port_action_, &QAction::triggered, this, [this] {
        Serial_Port_Setup dialog(*this, this);
        dialog.exec();
    });
    QMenu* lin = menuBar()->addMenu(QStringLiteral("&LIN"));
    test_action_ = add(lin, QStringLiteral("&Test"), "action_test");
    connect(test_action_, &QAction::triggered, this, &CTarvekDlg::open_test);
    run_action_ = add(lin, QStringLiteral("&Run"), "action_run");
    connect(run_action_, &QAction::triggered, this, [this] {
        {
            // The open description file is the one to run; another is opened first (File >
            // Open), and the file dialog comes only when none is open.
            LinFileDlg::Hooks hooks = LinFileDlg::standard_hooks();
            if (decoding_.has_file())
                hooks.choose_file = [open = QString::fromStdString(decoding_.path())](QWidget*) {
                    return open;
                };
            LinFileDlg dialog(*this, trace_records_, std::move(hooks), this);
            dialog.exec();
        }
        // The run's records join the log once the bus is the main window's again.
        show_trace_records();
    });
    connect(add(lin, QStringLiteral("Replay..."), "action_replay"), &QAction::triggered, this,
            [this] {
                // One replay at a time: an open one is raised, no file asked for.
                const QString path = replay_dlg_ ? QString() : ask_replay_capture(this);
                if (replay_dlg_ || !path.isEmpty()) open_replay(path);
            });
    connect(add(lin, QStringLiteral("Simulate nodes..."), "action_simulate"), &QAction::triggered,
            this, [this] {
                // One simulation at a time: an open one is raised, no file asked for.
                const QString path =
                    simulate_dlg_
                        ? QString()
                        : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                       QStringLiteral("LIN description files "
                                                                      "(*.ldf);;All files (*)"));
                if (simulate_dlg_ || !path.isEmpty()) open_simulate(path);
            });

    connect(add(lin, QStringLiteral("Diagnostics..."), "action_diagnostics"), &QAction::triggered,
            this, &CTarvekDlg::open_diagnostics);

    // Linux has no system menu to extend: its About item stands beside "&About".
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(add(help, QStringLiteral("&About"), "action_about", QKeySequence::HelpContents),
            &QAction::triggered, this, &CTarvekDlg::open_about);
    help->addSeparator();
    connect(add(help, QString::fromUtf8("Inf&o über Busmonitor..."), "action_info"),
            &QAction::triggered, this, &CTarvekDlg::open_about);
}

void CTarvekDlg::build_tool_bar() {
    tool_bar_ = addToolBar(QStringLiteral("Monitor"));
    tool_bar_->setObjectName("monitor_tool_bar");
    tool_bar_->setMovable(false);
    tool_bar_->addAction(connect_action_);
    tool_bar_->addAction(pause_action_);
    tool_bar_->addSeparator();
    filter_bar_ = new FilterBar(tool_bar_);
    tool_bar_->addWidget(filter_bar_);
    connect(filter_bar_, &FilterBar::filter_changed, this, &CTarvekDlg::set_filter);
    connect(filter_bar_, &FilterBar::ids_committed, this, &CTarvekDlg::store_id_filter);
    // Escape gives the keys (Space, End) back to the view shown.
    connect(filter_bar_, &FilterBar::escaped, this, [this] {
        QWidget* shown = table_view_->isVisible()    ? table_view_
                         : signal_view_->isVisible() ? signal_view_
                                                     : log_view_;
        shown->setFocus(Qt::ShortcutFocusReason);
    });
}

void CTarvekDlg::store_id_filter(const QString& text) {
    const std::string ids = text.toStdString();
    if (ids == settings_.id_filter) return;
    settings_.id_filter = ids;
    profile_.set_string(tarvek::profile_section, tarvek::key_id_filter, ids);
}

void CTarvekDlg::initialise() {
    settings_ = tarvek::read_startup_settings(profile_);
    const int log_limit = tarvek::read_log_limit(profile_);
    views_.set_log_capacity(static_cast<std::size_t>(log_limit));
    const tarvek::ParsedIdFilter filter = tarvek::parse_id_filter(settings_.id_filter);
    filter_bar_->set_ids_text(QString::fromStdString(settings_.id_filter));
    set_filter(filter_bar_->filter());
    tarvek::stamp_port(trace_records_, settings_.port.port_number);
    restore_window_state();

    const tarvek::MessageSink sink = message_sink();
    if (const std::string notice = tarvek::id_filter_notice(filter); !notice.empty()) sink(notice);
    if (const std::string notice = tarvek::log_limit_notice(log_limit); !notice.empty())
        sink(notice);

    // A capture asked for on the command line is shown offline: no bus then.
    if (!offline()) set_transceiver(make_transceiver(settings_.port));
    timer_.start(monitor_period_ms);
    view_timer_.start(view_period_ms);
    update_status();
    if (settings_.show_about()) QTimer::singleShot(0, this, &CTarvekDlg::open_about);
}

void CTarvekDlg::set_transceiver(std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) {
    if (transceiver_) Q_EMIT bus_replaced();
    if (transceiver) leave_offline();
    if (transceiver_) {
        // Its thread ends and its port closes first; what it still queued is shown, not lost.
        transceiver_->close();
        drain_queue();
        lost_before_ += transceiver_->queue().lost();
        transceiver_.reset();
    }
    transceiver_ = std::move(transceiver);
    // The settings of the port in use are what an LDF run restores when it ends.
    if (transceiver_) settings_.port = transceiver_->settings();
    apply_frame_lengths();
    update_connect_action();
    update_status();
}

void CTarvekDlg::apply_frame_lengths() {
    // With a description file open each frame is read with the length the file gives it.
    if (transceiver_)
        transceiver_->set_frame_lengths(decoding_.has_file()
                                            ? tarvek::frame_lengths(decoding_.tables())
                                            : tarvek::FrameLengths{});
}

std::unique_ptr<tarvek::CTransceiver_Lin>
CTarvekDlg::make_transceiver(const tarvek::PortSettings& settings) {
    return make_transceiver_telling(settings, message_sink());
}

std::unique_ptr<tarvek::CTransceiver_Lin>
CTarvekDlg::make_transceiver_telling(const tarvek::PortSettings& settings,
                                     tarvek::MessageSink sink) {
    return std::make_unique<tarvek::CTransceiver_Lin>(
        settings, tarvek::TransceiverEnvironment{opener_, &clock_, std::move(sink)});
}

tarvek::MessageSink CTarvekDlg::message_sink() {
    // The relay outlives every transceiver: they are destroyed before the window's children.
    MessageRelay* relay = relay_;
    return [relay](std::string_view text) {
        relay->deliver(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
}

void CTarvekDlg::set_message_presenter(std::function<void(const QString&)> presenter) {
    presenter_ = std::move(presenter);
}

void CTarvekDlg::present(const QString& text) {
    if (presenter_) {
        presenter_(text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
}

void CTarvekDlg::open_about() {
    if (about_opener_) {
        about_opener_();
        return;
    }
    CAboutDlg dialog(profile_, this);
    dialog.exec();
}

void CTarvekDlg::drain_queue() {
    if (!transceiver_) return;
    tarvek::drain_queue(transceiver_->queue(), views_, batch_, tap_);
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
}

void CTarvekDlg::sync_views() {
    if (paused()) return;
    const MonitorLogModel::Change change = log_model_->sync();
    log_view_->rows_changed(change.removed, change.inserted);
    table_model_->sync();
}

void CTarvekDlg::clear_window() {
    views_.clear();
    log_unsaved_ = false;
    lost_before_ = 0;
    if (transceiver_) transceiver_->queue().reset_lost();
    table_model_->reset();
    log_model_->reset();
    log_view_->follow();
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
    return transceiver_ && transceiver_->port_open();
}

std::uint64_t CTarvekDlg::lost_count() const {
    return lost_before_ + (transceiver_ ? transceiver_->queue().lost() : 0);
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
    if (!recorder_->start(path.toStdString(), error)) {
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
        // Everything received until now goes into the file before it is closed.
        drain_queue();
        if (!recorder_->stop()) message_sink()("Recording incomplete: " + recorder_->error());
    }
    record_action_->setEnabled(true);
    stop_recording_action_->setEnabled(false);
    update_figures();
}

bool CTarvekDlg::save_log(const QString& path) {
    std::string error;
    if (tarvek::write_log(views_.log(), views_.first_wall_time_us(), path.toStdString(), error)) {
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
    views_.figures().set_line(port.baud_rate, port.break_bits, port.delimiter_bits);
    if (offline()) {
        port_label_->setText(QStringLiteral("offline: %1").arg(offline_path_));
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
    stop_recording();
    transceiver_.reset();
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
    set(tarvek::key_last_view, table_shown() ? "table" : "log");
    // A filter typed but never left (the window closed with the field focused) is kept too.
    store_id_filter(filter_bar_->ids_text());
}

void CTarvekDlg::closeEvent(QCloseEvent* event) {
    shut_down();
    event->accept();
}

void CTarvekDlg::build_description_menu(QMenu* file) {
    QAction* open = file->addAction(QStringLiteral("&Open description file..."));
    open->setObjectName("action_open_ldf");
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Open"), QString(),
            QStringLiteral("LIN description files (*.ldf);;All files (*)"));
        if (!path.isEmpty()) open_description_file(path);
    });
    recent_menu_ = file->addMenu(QStringLiteral("R&ecent description files"));
    recent_menu_->setObjectName("menu_recent_ldf");
    close_file_action_ = file->addAction(QStringLiteral("Close description file"));
    close_file_action_->setObjectName("action_close_ldf");
    close_file_action_->setEnabled(false);
    connect(close_file_action_, &QAction::triggered, this, &CTarvekDlg::close_description_file);
    save_file_action_ = file->addAction(QStringLiteral("Save description file as..."));
    save_file_action_->setObjectName("action_save_ldf_as");
    save_file_action_->setEnabled(false);
    connect(save_file_action_, &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save description file as"), QString(),
            QStringLiteral("LIN description files (*.ldf);;All files (*)"));
        if (!path.isEmpty()) save_description_file(path);
    });
    file->addSeparator();
    fill_recent_menu();
}

void CTarvekDlg::fill_recent_menu() {
    fill_recent_list(recent_menu_, tarvek::read_recent_files(profile_),
                     [this](const QString& file) { open_description_file(file); });
}

bool CTarvekDlg::open_description_file(const QString& path) {
    const tarvek::ldf::LDF file(QFile::encodeName(path).toStdString(), false);
    if (!file.file_read) {
        const std::string reason =
            file.errors.empty() ? "" : ": " + std::string(file.errors.front()->message());
        message_sink()("Could not read the description file " + path.toStdString() + reason);
        return false;
    }
    auto tables = std::make_unique<tarvek::RuntimeTables>(tarvek::convert_ldf(file));
    bool errors = !tables->schedule_errors.empty();
    for (const auto& error : file.errors)
        errors = errors || !error->is_hint();
    if (errors) {
        if (file_shower_) {
            file_shower_(*tables, file);
        } else {
            ShowFileDlg dialog(*tables, file, this);
            dialog.exec();
        }
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    use_tables(std::move(tables), absolute);
    tarvek::add_recent_file(profile_, absolute.toStdString());
    fill_recent_menu();
    return true;
}

void CTarvekDlg::close_description_file() {
    use_tables(nullptr, {});
}

bool CTarvekDlg::save_description_file(const QString& path) {
    // The window keeps the tables, not the model: the file is read again as it is now.
    const tarvek::ldf::LDF file(decoding_.path(), false);
    const std::string problem =
        !file.file_read ? std::string(file.errors.front()->message())
                        : tarvek::ldf::save_ldf(file, QFile::encodeName(path).toStdString());
    if (problem.empty()) return true;
    message_sink()("Could not save the description file " + path.toStdString() + ": " + problem);
    return false;
}

void CTarvekDlg::use_tables(std::unique_ptr<tarvek::RuntimeTables> tables, const QString& path) {
    // The plot holds the old tables: it lets go of them before they go.
    if (plot_) plot_->set_tables(nullptr);
    decoding_.set_tables(std::move(tables), path.toStdString(), views_.log());
    apply_frame_lengths();
    if (plot_)
        plot_->set_tables(decoding_.has_file() ? &decoding_.tables() : nullptr,
                          decoding_.tables().baud_rate());
    signal_model_->reset();
    log_model_->reset();
    table_model_->reset();
    if (decoding_.has_file()) {
        const int base = static_cast<int>(tarvek::view_columns().size());
        log_view_->setColumnWidth(base, 20 * fontMetrics().horizontalAdvance(QLatin1Char('0')));
    }
    log_view_->follow();
    close_file_action_->setEnabled(decoding_.has_file());
    save_file_action_->setEnabled(decoding_.has_file());
    setWindowTitle(decoding_.has_file()
                       ? QStringLiteral("Tarvek - %1").arg(QFileInfo(path).fileName())
                       : QStringLiteral("Tarvek"));
    update_detail();
}

void CTarvekDlg::set_signals_shown(bool shown) {
    if (signals_action_->isChecked() != shown) signals_action_->setChecked(shown);
    if (shown && table_shown()) table_action_->setChecked(false);
    show_current_view();
}

bool CTarvekDlg::signals_shown() const {
    return signals_action_ && signals_action_->isChecked();
}

void CTarvekDlg::show_current_view() {
    const bool table = table_shown() && !signals_shown();
    table_view_->setVisible(table);
    signal_view_->setVisible(signals_shown());
    log_split_->setVisible(!table && !signals_shown());
    log_view_->setVisible(!table && !signals_shown());
}

void CTarvekDlg::find_in_log(bool forward) {
    if (find_bar_->text().isEmpty()) {
        find_bar_->open();
        return;
    }
    find_bar_->show();
    const tarvek::ParsedFind parsed = tarvek::parse_find(
        find_bar_->text().toStdString(), decoding_.has_file() ? &decoding_.tables() : nullptr);
    if (!parsed.query) {
        find_bar_->set_note(QString::fromStdString(parsed.error));
        return;
    }
    // The rows the filter shows, from the selected one; the log is what is searched.
    if (table_action_->isChecked()) table_action_->setChecked(false);
    if (signals_action_->isChecked()) signals_action_->setChecked(false);
    // From the selected row; with none (the view makes a row current on focus without
    // selecting it) from the oldest.
    const QModelIndex current = log_view_->currentIndex();
    const bool selected =
        current.isValid() && log_view_->selectionModel()->isRowSelected(current.row());
    const std::optional<std::size_t> from =
        selected ? std::optional<std::size_t>(current.row()) : std::nullopt;
    const tarvek::LogStore& log = views_.log();
    const auto found = tarvek::find_wrapping(
        static_cast<std::size_t>(log_model_->rowCount()), from, forward, [&](std::size_t r) {
            const auto row = log_model_->log_row(static_cast<int>(r));
            return row && parsed.query->matches(log, *row);
        });
    if (!found) {
        find_bar_->set_note(QStringLiteral("not found"));
        return;
    }
    find_bar_->set_note({});
    log_view_->show_row(static_cast<int>(*found));
}

void CTarvekDlg::update_detail() {
    const QModelIndex current = log_view_->currentIndex();
    const auto row = current.isValid() ? log_model_->log_row(current.row()) : std::nullopt;
    const bool frame = row && !views_.log().is_bus_sleep(*row);
    detail_pane_->show_record(decoding_, frame ? &views_.log().record(*row) : nullptr);
}

PlotWindow* CTarvekDlg::open_plot() {
    if (!plot_) {
        plot_ = new PlotWindow(this);
        plot_->set_history([this](const PlotWindow::Visitor& visit) {
            const tarvek::LogStore& log = views_.log();
            for (std::size_t row = 0; row < log.size(); ++row)
                if (!log.is_bus_sleep(row)) visit(log.record(row), log.seconds(row));
        });
        plot_->set_tables(decoding_.has_file() ? &decoding_.tables() : nullptr,
                          decoding_.has_file() ? decoding_.tables().baud_rate()
                                               : settings_.port.baud_rate);
        plot_->set_paused(paused());
    }
    plot_->show();
    plot_->raise();
    return plot_;
}

ChecksWindow* CTarvekDlg::open_checks() {
    if (!checks_) checks_ = new ChecksWindow(*this);
    checks_->show();
    checks_->raise();
    return checks_;
}

void CTarvekDlg::count_batch(std::span<const tarvek::TraceEntry> batch) {
    // Counted once as they come, on the log's time scale, as the views will show them.
    decoding_.take(batch, views_.log());
    if (checks_) checks_->add(batch);
    if (!plot_ || batch.empty()) return;
    const std::int64_t base = batch.front().record.time_stamp;
    for (const tarvek::TraceEntry& entry : batch)
        if (entry.is_record())
            plot_->add(entry.record,
                       tarvek::log_seconds(views_.log(), base, entry.record.time_stamp));
}

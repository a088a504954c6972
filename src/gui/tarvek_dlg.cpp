#include "gui/tarvek_dlg.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/about_dlg.h"
#include "gui/capture_open.h"
#include "gui/changed_bits_delegate.h"
#include "gui/detail_pane.h"
#include "gui/filter_bar.h"
#include "gui/find_bar.h"
#include "gui/lin_file_dlg.h"
#include "gui/marker_panel.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/recorder.h"
#include "gui/replay_dlg.h"
#include "gui/serial_port_setup.h"
#include "gui/signal_view_model.h"
#include "gui/simulate_dlg.h"
#include "monitor/statistics_columns.h"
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
    log_model_->set_port_decodings(&port_decodings_);
    table_model_->set_port_decodings(&port_decodings_);
    signal_model_ = new SignalViewModel(decoding_, port_decodings_, this);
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

    markers_ = new MarkerPanel(*this);
    build_menu();
    build_tool_bar();
    install_view_menus();
    connect(&timer_, &QTimer::timeout, this, &CTarvekDlg::drain_queue);
    connect(&view_timer_, &QTimer::timeout, this, &CTarvekDlg::refresh_views);
    resize(1120, 640);
}

CTarvekDlg::~CTarvekDlg() {
    shut_down();
    // The child widgets outlive this part of the window: hiding them on the way out moves the
    // focus (a filter field then applies its text), which must reach no slot of a window whose
    // members are already gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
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
        if (live())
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
    add_view_options(view);
    markers_->add_actions(view);

    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    setup_port_action_ = add(option, QStringLiteral("&Setup Port"), "action_setup_port");
    connect(setup_port_action_, &QAction::triggered, this, [this] {
        Serial_Port_Setup dialog(*this, this);
        dialog.exec();
    });
    build_ports_menu(option);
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
    if (!offline()) {
        set_transceiver(make_transceiver(settings_.port));
        open_further_ports();
    }
    timer_.start(monitor_period_ms);
    view_timer_.start(view_period_ms);
    update_status();
    if (settings_.show_about()) QTimer::singleShot(0, this, &CTarvekDlg::open_about);
}

void CTarvekDlg::set_transceiver(std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) {
    if (transceiver_) Q_EMIT bus_replaced();
    if (transceiver) leave_offline();
    if (transceiver_) retire(std::move(transceiver_));
    transceiver_ = std::move(transceiver);
    // The settings of the port in use are what an LDF run restores when it ends.
    if (transceiver_) settings_.port = transceiver_->settings();
    // A further port that became the main one is open once, as the main port.
    if (const auto same = further_.find(settings_.port.port_number); same != further_.end()) {
        retire(std::move(same->second));
        further_.erase(same);
    }
    ports_changed();
    apply_frame_lengths();
    update_connect_action();
    update_status();
}

void CTarvekDlg::apply_frame_lengths() {
    // With a description file open each frame is read with the length the file gives it.
    const auto lengths = [](const tarvek::MonitorDecoding& decoding) {
        return decoding.has_file() ? tarvek::frame_lengths(decoding.tables())
                                   : tarvek::FrameLengths{};
    };
    if (transceiver_) transceiver_->set_frame_lengths(lengths(decoding_));
    for (const auto& [number, further] : further_)
        further->set_frame_lengths(lengths(decoding_for(number)));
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

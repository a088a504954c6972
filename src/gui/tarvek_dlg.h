#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "app/id_filter_text.h"
#include "app/port_list.h"
#include "app/startup_settings.h"
#include "app/transceiver_host.h"
#include "capture/log_export.h"
#include "monitor/monitor_decoding.h"
#include "monitor/monitor_views.h"
#include "monitor/port_decodings.h"
#include "monitor/port_drain.h"
#include "monitor/queue_drain.h"

class QAction;
class QMenu;
class QSplitter;
class DetailPane;
class PlotWindow;
class ChecksWindow;
class SignalViewModel;
class QLabel;
class QToolBar;
class FilterBar;
class FindBar;
class MonitorLogModel;
class MonitorTableModel;
class monitor_List_box;
class MessageRelay;
class Recorder;
struct CaptureTarget;
class CaptureOpen;
class QDialog;
class LinBusTest;
class DiagDlg;
class SimulateDlg;
class ReplayDlg;
class HeaderColumns;
class MarkerPanel;
namespace tarvek::ldf {
class LDF;
}

// The main window: the log and the table of the bus traffic, the menu, and the one
// transceiver the dialogs share through TransceiverHost.
//
// Two timers: the 5 ms monitor tick takes every waiting record into the core (and into a
// recording), and the slower view tick tells the views what changed, so the window repaints
// at most 20 times a second whatever the traffic. Pause stops the views' updates only.
//
// Filter: the filter bar (identifiers as the profile's "ID-Filter" reads them, see
// app/id_filter_text.h, and all states or errors only) limits both views at once, over what
// is held and what comes; the status bar then names the identifiers and counts the frames
// held back, so a quiet view is never mistaken for a quiet bus.
//
// The tools (the schedule run, the test dialog, diagnostics, simulation, replay) work on this
// window's transceiver, so what they put on the bus is in the log and a recording like any
// other traffic. The schedule run's "Trace" fills trace_records() with its evaluated slots;
// when it closes, show_trace_records() says in the status bar how many and empties the list.
class CTarvekDlg final : public QMainWindow, public tarvek::TransceiverHost {
    Q_OBJECT
  public:
    static constexpr int monitor_period_ms = 5;
    static constexpr int view_period_ms = 50;
    // View ticks between two updates of the status figures, and of a log scrolled up.
    static constexpr int figure_ticks = 5;
    static constexpr int slow_view_ticks = 20;

    CTarvekDlg(tarvek::Profile& profile, tarvek::DeviceOpener opener,
               tarvek::Clock& clock = tarvek::SteadyClock::instance(), QWidget* parent = nullptr);
    ~CTarvekDlg() override;

    // Start-up: settings from the profile, transceiver, monitor timer, and the About dialog
    // when the welcome flag asks for it (after the window is up). The application object runs
    // the boot loader first, when there is one.
    void initialise();

    // TransceiverHost
    tarvek::CTransceiver_Lin* transceiver() override { return transceiver_.get(); }
    void set_transceiver(std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) override;
    std::unique_ptr<tarvek::CTransceiver_Lin>
    make_transceiver(const tarvek::PortSettings& settings) override;
    std::unique_ptr<tarvek::CTransceiver_Lin>
    make_transceiver_telling(const tarvek::PortSettings& settings,
                             tarvek::MessageSink sink) override;
    const tarvek::PortSettings& main_settings() const override { return settings_.port; }
    tarvek::Profile& profile() override { return profile_; }
    std::vector<OpenPort> open_ports() override;
    tarvek::CTransceiver_Lin* transceiver_on(std::uint8_t port) override;
    void set_transceiver_on(std::uint8_t port,
                            std::unique_ptr<tarvek::CTransceiver_Lin> transceiver) override;

    // Several ports: beside the main one, each COMn the profile turns on ("Ports" section,
    // app/port_list.h) has a transceiver of its own; their entries come into the one log
    // ordered by time, each with its port, and each port is read through its own description
    // file. Option > "Ports" turns one on or off now and in the profile; false when it would
    // not open (its message told, the profile unchanged) or is the main port.
    bool set_port_on(std::uint8_t port, bool on);
    // Live, the ports open beside the main one; offline, the buses the capture holds.
    bool several_ports() const;
    // The ports the views show, ascending: offline with several buses the capture's, learnt
    // as its entries come; else the open ones (open_ports()).
    std::vector<OpenPort> shown_ports() const;
    // The description file a further port's frames are read through, kept in the profile;
    // an empty path closes it. False, with a message, when it cannot be read.
    bool open_port_description_file(std::uint8_t port, const QString& path);
    // The decoding that reads a port's frames: its own, else the main port's.
    const tarvek::MonitorDecoding& decoding_for(std::uint8_t port) const;

    // Where the core's texts go: a message box, handed to the window's thread when called
    // from another (a transceiver calls it from its receive thread).
    tarvek::MessageSink message_sink() override;
    // Replaces the message box (tests capture the texts instead).
    void set_message_presenter(std::function<void(const QString&)> presenter);

    // Opens the About dialog modally; a test may put something else in its place.
    void open_about();
    void set_about_opener(std::function<void()> opener) { about_opener_ = std::move(opener); }

    // The monitor tick: takes every waiting record into the core, in bounded batches.
    void drain_queue();
    // The view tick: tells the views what the core added and dropped, updates the status.
    void refresh_views();
    // Tells both views now, whether or not the log follows (not while paused).
    void sync_views();
    void clear_window();
    void set_paused(bool paused);
    bool paused() const;
    void set_filter(const tarvek::ViewFilter& filter);
    // File > "Record..." after the file dialog; stop closes the file complete.
    bool start_recording(const QString& path);
    void stop_recording();
    const Recorder& recorder() const { return *recorder_; }
    void set_table_shown(bool shown);
    bool table_shown() const;
    // "Save As" after the file dialog: CSV or pcapng by the file's extension.
    bool save_log(const QString& path);

    // File > "Open description file...": reads the file, shows its errors in the errors
    // dialog of the run when it has any, then the views read the bus through it (a file whose
    // schedules would refuse a run still serves). False, with a message, when it cannot be read.
    bool open_description_file(const QString& path);
    void close_description_file();
    // File > "Save description file as..." after the file dialog: the open file, read again,
    // written in the canonical layout. False, with a message, when it cannot be.
    bool save_description_file(const QString& path);
    const tarvek::MonitorDecoding& decoding() const { return decoding_; }
    // Replaces the errors dialog (tests look at what it was given instead).
    using FileShower = std::function<void(const tarvek::RuntimeTables&, const tarvek::ldf::LDF&)>;
    void set_file_shower(FileShower shower) { file_shower_ = std::move(shower); }
    QMenu* recent_menu() const { return recent_menu_; }

    // View > "Signals": one row per signal of the file, in place of the log or the table; with
    // several buses each port's signals, named by port and counted from its frames alone.
    void set_signals_shown(bool shown);
    bool signals_shown() const;
    SignalViewModel* signal_model() const { return signal_model_; }
    monitor_List_box* signal_view() const { return signal_view_; }
    DetailPane* detail_pane() const { return detail_pane_; }
    // View > "Plot": opens (or raises) the plot window, fed by this window from now on.
    PlotWindow* open_plot();
    PlotWindow* plot_window() const { return plot_; }
    // View > "Checks": opens (or raises) the findings of the open description file's checks;
    // with several buses each port is checked against its own file.
    ChecksWindow* open_checks();
    ChecksWindow* checks_window() const { return checks_; }

    // Offline and online are two modes. Offline, a capture is shown alone with its own
    // times and no bus is connected; Connect goes back to the live bus with a new log.
    // Opens a capture offline (File > "Open capture...", the recent captures, --capture): the
    // bus is let go, a recording closed, and a live log not yet saved is offered for saving
    // first. Null when the file will not open or the user cancelled; the views are then as
    // they were.
    CaptureOpen* open_capture(const QString& path);
    bool offline() const { return !offline_path_.isEmpty(); }
    // File > "Connect" / "Disconnect": a new live log on the port of the profile, or the bus
    // let go with the log kept. Connecting from a live log not yet saved offers it first.
    void connect_bus();
    void disconnect_bus();
    // Live entries came since the log was last saved or cleared.
    bool log_unsaved() const { return log_unsaved_; }
    enum class UnsavedChoice { save, discard, cancel };
    struct UnsavedAnswer {
        UnsavedChoice choice = UnsavedChoice::cancel;
        QString path; // where Save writes, when chosen
    };
    // Replaces the question and its file dialog (tests answer it).
    void set_unsaved_asker(std::function<UnsavedAnswer()> asker) {
        unsaved_asker_ = std::move(asker);
    }
    QMenu* recent_capture_menu() const { return recent_capture_menu_; }

    std::vector<tarvek::LinFrameRecord>& trace_records() { return trace_records_; }
    void show_trace_records();
    // Entries from elsewhere (an opened capture) into the views, as if they had just come.
    void append_records(std::span<const tarvek::TraceEntry> entries);
    // The views, clock and messages a capture opened from the File menu reads into.
    CaptureTarget capture_target();
    tarvek::Clock& clock() const { return clock_; }

    const tarvek::MonitorViews& monitor() const { return views_; }
    monitor_List_box* log_view() const { return log_view_; }
    monitor_List_box* table_view() const { return table_view_; }
    MonitorLogModel* log_model() const { return log_model_; }
    MonitorTableModel* table_model() const { return table_model_; }
    FilterBar* filter_bar() const { return filter_bar_; }
    FindBar* find_bar() const { return find_bar_; }
    // The next (or previous) log row the find bar's text matches, selected with following
    // stopped; the bar notes when none does or what the text lacks. With several buses a
    // name is looked up in the file of each row's port, and "COM2:TEXT" looks on COM2 alone.
    void find_in_log(bool forward);
    // Right-click on a row of the log or the table: copy, filter this identifier, plot this
    // frame's signals, show in the table (the log's only). Deleted when closed.
    QMenu* row_menu(monitor_List_box* view, int row);
    // The columns each view shows, chosen on its header and kept in the profile.
    HeaderColumns* log_columns() const { return log_columns_; }
    HeaderColumns* table_columns() const { return table_columns_; }
    // View > "Wall clock time": the Time column as the date and time of day.
    void set_wall_clock_shown(bool shown);
    bool wall_clock_shown() const;
    // The markers of the log rows and their list (View > "Markers").
    MarkerPanel* markers() const { return markers_; }
    bool monitor_running() const { return timer_.isActive(); }
    // A port is open and its frames come into the views.
    bool bus_connected() const;
    // Records the receive queues refused since the last Clear Window.
    std::uint64_t lost_count() const;

    // The menu commands that open the dialogs.
    QAction* setup_port_action() const { return setup_port_action_; }
    QAction* test_action() const { return test_action_; }
    QAction* run_action() const { return run_action_; }

    // The tools beside the log: non-modal, one of each, working on the bus while the log goes
    // on (Pause, the filter and the menus stay usable). Opening one that is open raises it;
    // Simulate and Replay take their file only when they are made.
    LinBusTest* open_test();
    DiagDlg* open_diagnostics();
    SimulateDlg* open_simulate(const QString& ldf_path);
    ReplayDlg* open_replay(const QString& capture_path);

  Q_SIGNALS:
    // The transceiver is about to be replaced or let go: a tool working on it stops first.
    void bus_replaced();
    // A further port is about to close: a tool working on that port stops first.
    void port_closing(std::uint8_t port);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_menu();
    void show_tool(QDialog* tool);
    void close_tools();
    void build_tool_bar();
    // The file dialog of Save As and Record: CSV or pcapng, the extension by the chosen type.
    QString ask_capture_path(const QString& caption, tarvek::ExportType preferred);
    void save_as();
    void record_as();
    void shut_down();
    void update_status();
    void update_figures();
    void restore_window_state();
    void save_window_state();
    // The identifier part of the filter, written back to "ID-Filter" when it changed.
    void store_id_filter(const QString& text);
    void take(std::span<const tarvek::TraceEntry> batch);
    // The figures and the plot take each batch before the views do.
    void count_batch(std::span<const tarvek::TraceEntry> batch);
    void build_description_menu(QMenu* file);
    void fill_recent_menu();
    void use_tables(std::unique_ptr<tarvek::RuntimeTables> tables, const QString& path);
    void apply_frame_lengths();
    void show_current_view();
    void update_detail();
    void present(const QString& text);
    // The live log not yet saved: saved, dropped or kept (false: the user cancelled).
    bool offer_to_save();
    // A transceiver given while offline (a schedule run ended, a new port set up) brings the
    // live bus back: the capture goes, the log starts anew.
    void leave_offline();
    UnsavedAnswer ask_unsaved();
    void fill_recent_capture_menu();
    void update_connect_action();
    // The views' menus and the wall clock (tarvek_dlg_views.cpp).
    void install_view_menus();
    void add_view_options(QMenu* view);
    void apply_wall_clock(bool shown);
    void filter_identifier(std::uint8_t pid);
    void show_in_table(std::uint8_t pid);
    QStringList frame_signal_names(std::uint8_t pid) const;
    // Says once per log that a capture without a wall-clock time shows relative times.
    void note_wall_clock();
    // A port or the main one has a transceiver: Connect reads as Disconnect.
    bool live() const { return transceiver_ || !further_.empty(); }
    // The main port and the further ones, as open_ports() gives them.
    std::vector<OpenPort> live_ports() const;
    // Offline: the ports of a batch of the capture not seen before. From the second bus on,
    // each is read through its own file of the profile, else through the main file.
    void learn_capture_ports(std::span<const tarvek::TraceEntry> entries);
    void open_capture_port(std::uint8_t port);
    // A capture's bus without a file of its own: a copy of the main file's tables, or none.
    void read_through_main_file(std::uint8_t port);
    // After the main file changed: those buses follow it.
    void follow_main_file();
    // The capture's ports let go, their decodings with them (the caller calls ports_changed).
    void forget_capture_ports();
    // The further ports of the profile, each opened now; one that will not open has told why
    // and stays closed, the others go on.
    void open_further_ports();
    bool open_further_port(const tarvek::FurtherPort& port);
    void close_further_ports();
    void close_further_port(std::uint8_t port);
    // After a port came or its file changed: the drain, the frame lengths, the status and the
    // views read anew.
    void ports_reread();
    // Lets one transceiver go: its thread ended, everything it queued into the views.
    void retire(std::unique_ptr<tarvek::CTransceiver_Lin> transceiver);
    // After any port came or went: the drain, the main decoding's share, the port choices.
    void ports_changed();
    // A pcapng file names one interface per port (its device text) once several are open.
    std::vector<std::string> interface_names() const;
    void build_ports_menu(QMenu* option);
    void fill_ports_menu();
    std::unique_ptr<tarvek::RuntimeTables> read_tables(const QString& path);
    // The plot reads each open port through its decoding; call before a decoding goes.
    void update_plot_ports(double baud);
    void detach_plot();
    double plot_baud() const;

    tarvek::Profile& profile_;
    tarvek::DeviceOpener opener_;
    tarvek::Clock& clock_;
    tarvek::StartupSettings settings_;
    tarvek::MonitorViews views_;
    std::unique_ptr<tarvek::CTransceiver_Lin> transceiver_;
    std::vector<tarvek::LinFrameRecord> trace_records_;
    std::vector<tarvek::TraceEntry> batch_;
    QTimer timer_;
    QTimer view_timer_;
    int view_ticks_ = 0;
    std::unique_ptr<Recorder> recorder_;
    tarvek::BatchTap tap_;
    std::map<std::uint8_t, std::unique_ptr<tarvek::CTransceiver_Lin>> further_;
    tarvek::PortDrain port_drain_;
    tarvek::PortDecodings port_decodings_;
    std::vector<std::uint8_t> capture_ports_; // offline: the ports seen so far, ascending
    std::bitset<256> capture_seen_;
    std::bitset<256> capture_own_file_; // read through a file of its own, not the main one
    QMenu* ports_menu_ = nullptr;
    std::vector<std::uint8_t> plotted_ports_; // the plot's buses when several, else empty
    std::uint64_t lost_before_ = 0; // refused by the queues of transceivers already replaced
    bool state_restored_ = false;

    tarvek::MonitorDecoding decoding_;
    FileShower file_shower_;
    MonitorLogModel* log_model_ = nullptr;
    SignalViewModel* signal_model_ = nullptr;
    monitor_List_box* signal_view_ = nullptr;
    QSplitter* log_split_ = nullptr;
    DetailPane* detail_pane_ = nullptr;
    PlotWindow* plot_ = nullptr;
    ChecksWindow* checks_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    QMenu* recent_capture_menu_ = nullptr;
    QAction* connect_action_ = nullptr;
    HeaderColumns* log_columns_ = nullptr;
    HeaderColumns* table_columns_ = nullptr;
    QAction* wall_clock_action_ = nullptr;
    bool wall_clock_noted_ = false;
    QString offline_path_;
    QPointer<CaptureOpen> capture_reading_;
    QPointer<LinBusTest> test_dlg_;
    QPointer<DiagDlg> diag_dlg_;
    QPointer<SimulateDlg> simulate_dlg_;
    QPointer<ReplayDlg> replay_dlg_;
    bool log_unsaved_ = false;
    std::function<UnsavedAnswer()> unsaved_asker_;
    QAction* close_file_action_ = nullptr;
    QAction* save_file_action_ = nullptr;
    QAction* signals_action_ = nullptr;
    MonitorTableModel* table_model_ = nullptr;
    monitor_List_box* log_view_ = nullptr;
    monitor_List_box* table_view_ = nullptr;
    FilterBar* filter_bar_ = nullptr;
    FindBar* find_bar_ = nullptr;
    MarkerPanel* markers_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QLabel* port_label_ = nullptr;
    QLabel* figures_label_ = nullptr;
    QLabel* store_label_ = nullptr;
    QLabel* new_rows_label_ = nullptr;
    QLabel* state_label_ = nullptr;
    QLabel* filter_label_ = nullptr;
    QAction* pause_action_ = nullptr;
    QAction* record_action_ = nullptr;
    QAction* stop_recording_action_ = nullptr;
    QAction* table_action_ = nullptr;
    QAction* setup_port_action_ = nullptr;
    QAction* test_action_ = nullptr;
    QAction* run_action_ = nullptr;
    MessageRelay* relay_ = nullptr;
    std::function<void(const QString&)> presenter_;
    std::function<void()> about_opener_;
};

// The description-file side of the main window: open, close and save it, the signal view,
// find in the log, the plot and the checks fed from each batch.
#include "gui/tarvek_dlg.h"

#include <QFileDialog>
#include <QMenuBar>
#include <QSplitter>

#include "app/recent_files.h"
#include "cluster/ldf_convert.h"
#include "gui/checks_window.h"
#include "gui/detail_pane.h"
#include "gui/find_bar.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/plot_window.h"
#include "gui/recent_menu.h"
#include "gui/show_file_dlg.h"
#include "gui/signal_view_model.h"
#include "ldf/ldf_writer.h"
#include "monitor/log_find.h"
#include "monitor/view_columns.h"

// Opening a description file, from the menu or the recent list, parses it in read_tables and hands
// the tables to use_tables; closing takes the same road with nothing to hand over. use_tables puts
// them into decoding_, the state that the search, the detail pane, the plot and saving read from,
// and then refreshes what depends on it. The plot works on raw pointers into those tables, so
// replacing them has to go through use_tables, which detaches the plot first. Batches arrive
// separately through count_batch, which feeds the decodings and, once they have been opened, the
// checks and the plot.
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
    // Close and save start disabled as no file is loaded yet; use_tables sets both from
    // decoding_.has_file().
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
    // Needs recent_menu_, created above.
    fill_recent_menu();
}

// The list is read from the profile at each call, so it has to be called again after
// add_recent_file for a new entry to appear.
void CTarvekDlg::fill_recent_menu() {
    fill_recent_list(recent_menu_, tarvek::read_recent_files(profile_),
                     [this](const QString& file) { open_description_file(file); });
}

// Returns null only when the file cannot be read. A file with errors still gives tables, after the
// errors were shown, and the window itself is left unchanged here.
std::unique_ptr<tarvek::RuntimeTables> CTarvekDlg::read_tables(const QString& path) {
    const tarvek::ldf::LDF file(QFile::encodeName(path).toStdString(), false);
    if (!file.file_read) {
        const std::string reason =
            file.errors.empty() ? "" : ": " + std::string(file.errors.front()->message());
        message_sink()("Could not read the description file " + path.toStdString() + reason);
        return nullptr;
    }
    auto tables = std::make_unique<tarvek::RuntimeTables>(tarvek::convert_ldf(file));
    // Hints alone do not bring up the dialog: with no schedule errors and two hints this stays
    // false, while one error that is no hint makes it true.
    bool errors = !tables->schedule_errors.empty();
    for (const auto& error : file.errors)
        errors = errors || !error->is_hint();
    if (errors) {
        // A file_shower_, when set, takes the place of the modal dialog. exec() returns only when
        // the dialog is closed, so the tables and the local file outlive it.
        if (file_shower_) {
            file_shower_(*tables, file);
        } else {
            ShowFileDlg dialog(*tables, file, this);
            dialog.exec();
        }
    }
    return tables;
}

// On false the file in use before stays in use, and the recent list does not get the unreadable
// one.
bool CTarvekDlg::open_description_file(const QString& path) {
    auto tables = read_tables(path);
    if (!tables) return false;
    // Made absolute because the path is used again later, by saving and by the recent list, when
    // the working directory may be another.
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
    // An empty problem means success. The writer runs only if the file could be read again, so a
    // source file that has since gone ends in the message below.
    const std::string problem =
        !file.file_read ? std::string(file.errors.front()->message())
                        : tarvek::ldf::save_ldf(file, QFile::encodeName(path).toStdString());
    if (problem.empty()) return true;
    message_sink()("Could not save the description file " + path.toStdString() + ": " + problem);
    return false;
}

// Takes ownership of the tables; null means no file. The order matters: decoding_ is changed
// before the models, actions and title are refreshed, since these follow what it holds.
void CTarvekDlg::use_tables(std::unique_ptr<tarvek::RuntimeTables> tables, const QString& path) {
    // The plot holds the old tables: it lets go of them before they go.
    if (plot_) plot_->set_tables(nullptr);
    decoding_.set_tables(std::move(tables), path.toStdString(), views_.log());
    follow_main_file();
    apply_frame_lengths();
    // Gives the plot its table pointers back after they were taken away above.
    update_plot_ports(decoding_.tables().baud_rate());
    signal_model_->reset();
    log_model_->reset();
    table_model_->reset();
    if (decoding_.has_file()) {
        // The column after the fixed ones: with 8 fixed columns, numbered 0 to 7, base is 8. It is
        // made twenty digits wide in the window's font.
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

// The signal view and the table exclude each other, so showing one unticks the other. The last
// call applies the ticks even if neither changed.
void CTarvekDlg::set_signals_shown(bool shown) {
    if (signals_action_->isChecked() != shown) signals_action_->setChecked(shown);
    if (shown && table_shown()) table_action_->setChecked(false);
    show_current_view();
}

bool CTarvekDlg::signals_shown() const {
    // The null test lets this be asked before the action exists; the answer is then false.
    return signals_action_ && signals_action_->isChecked();
}

void CTarvekDlg::show_current_view() {
    // Signals win if both are ticked: table is then false and the log is hidden too, so one view
    // is visible in every combination.
    const bool table = table_shown() && !signals_shown();
    table_view_->setVisible(table);
    signal_view_->setVisible(signals_shown());
    log_split_->setVisible(!table && !signals_shown());
    log_view_->setVisible(!table && !signals_shown());
}

// Turns the text into a test for one log row and runs it over the rows of the log view. Empty text
// only opens the bar; text that does not parse, or no hit, leaves a note there.
void CTarvekDlg::find_in_log(bool forward) {
    if (find_bar_->text().isEmpty()) {
        find_bar_->open();
        return;
    }
    find_bar_->show();
    const std::string text = find_bar_->text().toStdString();
    const auto file_of = [](const tarvek::MonitorDecoding& decoding) {
        return decoding.has_file() ? &decoding.tables() : nullptr;
    };
    // With several buses each row is read through its own port's file, as the log shows it.
    std::function<bool(const tarvek::LogStore&, std::size_t)> matches;
    std::string error;
    // Generic so that it serves both parsers' results. The query is moved into the closure, which
    // keeps it alive after parsed is gone; matches stays empty when parsing failed, and error then
    // holds the reason.
    const auto take = [&](auto parsed) {
        if (parsed.query)
            matches = [query = std::move(*parsed.query)](const tarvek::LogStore& log,
                                                         std::size_t row) {
                return query.matches(log, row);
            };
        error = std::move(parsed.error);
    };
    if (several_ports()) {
        std::vector<tarvek::FindPort> ports;
        for (const OpenPort& port : shown_ports())
            ports.push_back({port.number, file_of(decoding_for(port.number))});
        take(tarvek::parse_port_find(text, ports));
    } else {
        take(tarvek::parse_find(text, file_of(decoding_)));
    }
    if (!matches) {
        find_bar_->set_note(QString::fromStdString(error));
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
            // r counts rows of the view, while matches wants a row of the log. If the filter shows
            // log rows 3, 7 and 9, r = 1 tests row 7. The hit is a view row again, as show_row
            // below expects.
            const auto row = log_model_->log_row(static_cast<int>(r));
            return row && matches(log, *row);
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
    // A bus sleep entry is not shown as a frame: like a missing current row it leaves record null,
    // and decoding_ then stands in for a port's own decoding.
    const bool frame = row && !views_.log().is_bus_sleep(*row);
    const tarvek::LinFrameRecord* record = frame ? &views_.log().record(*row) : nullptr;
    detail_pane_->show_record(record ? decoding_for(record->port) : decoding_, record);
}

PlotWindow* CTarvekDlg::open_plot() {
    if (!plot_) {
        plot_ = new PlotWindow(this);
        // Reads the log when the plot calls it, not now, so the plot can fetch rows that came
        // before it was opened.
        plot_->set_history([this](const PlotWindow::Visitor& visit) {
            const tarvek::LogStore& log = views_.log();
            for (std::size_t row = 0; row < log.size(); ++row)
                if (!log.is_bus_sleep(row)) visit(log.record(row), log.seconds(row));
        });
        // Only possible once plot_ is set, as update_plot_ports returns early without it. The
        // pause state is handed over too, since set_paused reaches only a plot that exists.
        update_plot_ports(plot_baud());
        plot_->set_paused(paused());
    }
    plot_->show();
    plot_->raise();
    return plot_;
}

double CTarvekDlg::plot_baud() const {
    return decoding_.has_file() ? decoding_.tables().baud_rate() : settings_.port.baud_rate;
}

void CTarvekDlg::update_plot_ports(double baud) {
    // Cleared even without a plot, and filled again only for several ports, so it is empty
    // whenever the plot runs on the single main file.
    plotted_ports_.clear();
    if (!plot_) return;
    if (!several_ports()) {
        plot_->set_tables(decoding_.has_file() ? &decoding_.tables() : nullptr, baud);
        return;
    }
    // Each bus through its own file, its signals named by its port.
    std::vector<PlotWindow::Port> ports;
    for (const OpenPort& port : shown_ports()) {
        const tarvek::MonitorDecoding& decoding = decoding_for(port.number);
        ports.push_back({port.number, QString::fromStdString(port.name),
                         decoding.has_file() ? &decoding.tables() : nullptr});
        plotted_ports_.push_back(port.number);
    }
    plot_->set_ports(std::move(ports), baud);
}

ChecksWindow* CTarvekDlg::open_checks() {
    // Created at the first opening and kept; count_batch passes it batches from then on.
    if (!checks_) checks_ = new ChecksWindow(*this);
    checks_->show();
    checks_->raise();
    return checks_;
}

// append_records calls this before it commits the batch to the views, so the times are worked out
// from the batch and the log together.
void CTarvekDlg::count_batch(std::span<const tarvek::TraceEntry> batch) {
    // Counted once as they come, on the log's time scale, as the views will show them.
    decoding_.take(batch, views_.log());
    port_decodings_.take(batch, views_.log());
    if (checks_) checks_->add(batch);
    // The empty test also guards front() below.
    if (!plot_ || batch.empty()) return;
    // The base is the first entry's time stamp even when that entry is no record and is itself
    // skipped in the loop.
    const std::int64_t base = batch.front().record.time_stamp;
    for (const tarvek::TraceEntry& entry : batch)
        if (entry.is_record())
            plot_->add(entry.record,
                       tarvek::log_seconds(views_.log(), base, entry.record.time_stamp));
}

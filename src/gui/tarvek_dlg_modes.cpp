// The main window's two modes: online on the live bus, offline on a capture shown alone.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "app/recent_files.h"
#include "capture/capture_reader.h"
#include "gui/capture_open.h"
#include "gui/recent_menu.h"
#include "gui/tarvek_dlg.h"

CaptureOpen* CTarvekDlg::open_capture(const QString& path) {
    const std::string file = QFile::encodeName(path).toStdString();
    std::string error;
    // Opened before anything goes: a file that will not open loses nothing.
    auto reader = tarvek::open_capture(file, tarvek::CaptureFormat::unknown, error);
    if (!reader) {
        message_sink()("Could not open the capture: " + error);
        return nullptr;
    }
    if (!offline() && !offer_to_save()) return nullptr;
    if (capture_reading_) capture_reading_->cancel();
    // The bus is let go: no live frame mixes into the capture, and a recording closes whole.
    if (transceiver_) set_transceiver(nullptr);
    close_further_ports();
    detach_plot();
    port_decodings_.close_all();
    forget_capture_ports();
    update_plot_ports(plot_baud());
    stop_recording();
    offline_path_ = path;
    // The ports of the last capture go; this one's are learnt as its entries come.
    ports_changed();
    clear_window();
    CaptureOpen::Append append = [this](std::span<const tarvek::TraceEntry> entries) {
        // The capture's own wall clock, or none, before its first record is in.
        if (views_.log().empty() && capture_reading_)
            views_.set_wall_time_base(capture_reading_->start_unix_us());
        learn_capture_ports(entries);
        append_records(entries);
    };
    // The count read goes under "offline: FILE", which a passing status message would hide.
    CaptureOpen::Done done = [this](const std::string& message, bool fault) {
        if (fault) message_sink()(message);
        port_label_->setToolTip(QString::fromStdString(message));
    };
    // The capture's own times: its first record at 0, never on the live clock.
    CaptureOpen* open =
        CaptureOpen::start(this, std::move(reader), file, clock_.frequency(), 0, append, done);
    capture_reading_ = open;
    tarvek::add_recent_capture(profile_, QFileInfo(path).absoluteFilePath().toStdString());
    fill_recent_capture_menu();
    update_status();
    return open;
}

void CTarvekDlg::connect_bus() {
    if (live()) return;
    if (!offline() && !offer_to_save()) return;
    // A new log: nothing of the capture or of the last connection stays in it.
    if (capture_reading_) capture_reading_->cancel();
    offline_path_.clear();
    forget_capture_ports();
    clear_window();
    set_transceiver(make_transceiver(settings_.port));
    open_further_ports();
}

void CTarvekDlg::disconnect_bus() {
    if (!live()) return;
    set_transceiver(nullptr);
    close_further_ports();
    stop_recording();
}

void CTarvekDlg::leave_offline() {
    if (!offline()) return;
    if (capture_reading_) capture_reading_->cancel();
    offline_path_.clear();
    forget_capture_ports();
    clear_window();
}

bool CTarvekDlg::offer_to_save() {
    // What is still queued belongs to the log that is offered.
    drain_queue();
    if (!log_unsaved_ || views_.log().size() == 0) return true;
    const UnsavedAnswer answer = unsaved_asker_ ? unsaved_asker_() : ask_unsaved();
    switch (answer.choice) {
    case UnsavedChoice::save:
        return !answer.path.isEmpty() && save_log(answer.path);
    case UnsavedChoice::discard:
        return true;
    case UnsavedChoice::cancel:
        break;
    }
    return false;
}

CTarvekDlg::UnsavedAnswer CTarvekDlg::ask_unsaved() {
    const auto button = QMessageBox::question(
        this, windowTitle(),
        QStringLiteral("The live log holds %1 records that are not saved. Save them first?")
            .arg(views_.log().size()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (button == QMessageBox::Discard) return {UnsavedChoice::discard, {}};
    if (button != QMessageBox::Save) return {};
    const QString path = ask_capture_path(QStringLiteral("Save As"), tarvek::ExportType::csv);
    if (path.isEmpty()) return {};
    return {UnsavedChoice::save, path};
}

void CTarvekDlg::fill_recent_capture_menu() {
    fill_recent_list(recent_capture_menu_, tarvek::read_recent_captures(profile_),
                     [this](const QString& file) { open_capture(file); });
}

void CTarvekDlg::update_connect_action() {
    if (!connect_action_) return;
    connect_action_->setText(live() ? QStringLiteral("Disco&nnect") : QStringLiteral("Co&nnect"));
}

#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "capture/capture_feed.h"

class QProgressDialog;
class QWidget;

// File > "Open capture...": reads a capture into the views a batch per tick, as if its
// records had just arrived, with a progress dialog whose Cancel stops the reading (what was
// read stays). The capture is read through a fixed window, never whole. Its first record
// lands on `base`, so the views show the capture's own times.
class CaptureOpen final : public QObject {
    Q_OBJECT
  public:
    using Append = std::function<void(std::span<const tarvek::TraceEntry>)>;
    // The text for the status bar, or (`fault`) the reader's fault after the records
    // before it were shown.
    using Done = std::function<void(const std::string& message, bool fault)>;

    // Null with the reason in `error` when the file cannot be opened.
    static CaptureOpen* start(QWidget* parent, const std::string& path, std::int64_t frequency,
                              std::int64_t base, Append append, Done done, std::string& error);

    // One tick: a batch into the views; false once the capture is in or cancelled.
    bool step();
    bool finished() const { return finished_; }
    // Stops the reading as Cancel does.
    void cancel() { finish(true); }
    QProgressDialog* progress() const { return progress_; }

    static constexpr std::size_t batch_records = 16384;

  private:
    CaptureOpen(QWidget* parent, std::unique_ptr<tarvek::CaptureReader> reader,
                std::int64_t frequency, std::int64_t base, Append append, Done done);
    void finish(bool cancelled);

    tarvek::CaptureFeed feed_;
    Append append_;
    Done done_;
    std::string path_;
    std::vector<tarvek::TraceEntry> batch_;
    QProgressDialog* progress_;
    QTimer timer_;
    bool finished_ = false;
};

class CTarvekDlg;

// Asks for a file, then opens it offline in the window (CTarvekDlg::open_capture).
void ask_and_open_capture(CTarvekDlg& window);
// The same without the file dialog; null when the file cannot be opened (the window is told)
// or the user kept the live log.
CaptureOpen* open_capture_into(CTarvekDlg& window, const std::string& path);

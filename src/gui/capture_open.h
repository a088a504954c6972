#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "capture/capture_feed.h"
#include "serial/clock.h"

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

    // Reads from `reader`, opened on `path`, with times from `base` on.
    static CaptureOpen* start(QWidget* parent, std::unique_ptr<tarvek::CaptureReader> reader,
                              const std::string& path, std::int64_t frequency, std::int64_t base,
                              Append append, Done done);

    // One tick: a batch into the views; false once the capture is in or cancelled.
    bool step();
    bool finished() const { return finished_; }
    // The wall-clock time of the capture's first record, once read, where the file has one.
    std::optional<std::int64_t> start_unix_us() const { return feed_.start_unix_us(); }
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

// What reading a capture into a window needs of that window.
struct CaptureTarget {
    QWidget* parent = nullptr;      // of the file and progress dialogs
    tarvek::Clock* clock = nullptr; // the records' times go on it from the opening on
    std::function<void()> clear;    // empties the views
    CaptureOpen::Append append;     // a batch of records into the views
    std::function<void(const std::string&)> fault;  // a fault the user must read
    std::function<void(const std::string&)> status; // a passing note
};

// Asks for a capture to open; empty when the user cancelled.
QString ask_capture_to_open(QWidget* parent);
// Empties the target's views and reads the capture into them; null when the file cannot be
// opened (the target is told and its views are left as they were).
CaptureOpen* open_capture_into(const CaptureTarget& target, const std::string& path);

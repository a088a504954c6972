#include "gui/capture_open.h"

#include <QFileDialog>
#include <QProgressDialog>

using namespace tarvek;

CaptureOpen* CaptureOpen::start(QWidget* parent, std::unique_ptr<CaptureReader> reader,
                                const std::string& path, std::int64_t frequency, std::int64_t base,
                                Append append, Done done) {
    auto* open = new CaptureOpen(parent, std::move(reader), frequency, base, std::move(append),
                                 std::move(done));
    open->path_ = path;
    return open;
}

CaptureOpen::CaptureOpen(QWidget* parent, std::unique_ptr<CaptureReader> reader,
                         std::int64_t frequency, std::int64_t base, Append append, Done done)
    : QObject(parent), feed_(std::move(reader), frequency, base), append_(std::move(append)),
      done_(std::move(done)) {
    progress_ = new QProgressDialog(QStringLiteral("Reading the capture..."),
                                    QStringLiteral("Cancel"), 0, 1000, parent);
    progress_->setObjectName("progress_open_capture");
    progress_->setWindowTitle(QStringLiteral("Open capture"));
    progress_->setMinimumDuration(300); // a small file opens without a flash of the dialog
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] { finish(true); });
    connect(&timer_, &QTimer::timeout, this, &CaptureOpen::step);
    timer_.start(0);
}

bool CaptureOpen::step() {
    if (finished_) return false;
    if (progress_->wasCanceled()) {
        finish(true);
        return false;
    }
    batch_.clear();
    feed_.read(batch_, batch_records);
    if (!batch_.empty()) append_(batch_);
    progress_->setValue(static_cast<int>(feed_.progress() * 1000));
    if (feed_.done()) finish(false);
    return !finished_;
}

void CaptureOpen::finish(bool cancelled) {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    progress_->hide();
    const std::string& fault = feed_.reader().error();
    std::string message;
    if (!fault.empty())
        message = "Could not read the whole capture '" + path_ + "': " + fault + " (" +
                  std::to_string(feed_.records()) + " records before it are shown)";
    else
        message = std::to_string(feed_.records()) + " records from " + path_ +
                  (cancelled ? " (cancelled)" : "");
    done_(message, !fault.empty());
    progress_->deleteLater();
    deleteLater();
}

CaptureOpen* open_capture_into(const CaptureTarget& target, const std::string& path) {
    std::string error;
    // Opened before the views are emptied: a file that will not open loses nothing.
    auto reader = open_capture(path, CaptureFormat::unknown, error);
    if (!reader) {
        target.fault("Could not open the capture: " + error);
        return nullptr;
    }
    target.clear();
    CaptureOpen::Done done = [fault = target.fault,
                              status = target.status](const std::string& message, bool is_fault) {
        (is_fault ? fault : status)(message);
    };
    // Times on the target's clock from now, so live frames after it keep their order.
    return CaptureOpen::start(target.parent, std::move(reader), path, target.clock->frequency(),
                              target.clock->now(), target.append, std::move(done));
}

QString ask_capture_to_open(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Open capture"), QString(),
        QStringLiteral("Captures (*.pcapng *.pcap *.csv *.jsonl *.json *.asc);;All files (*)"));
}

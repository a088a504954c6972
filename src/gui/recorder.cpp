#include "gui/recorder.h"

bool Recorder::start(const std::string& path, std::string& error) {
    stop();
    writer_ = tarvek::open_record_writer(path, error);
    if (!writer_) return false;
    path_ = path;
    first_.reset();
    written_ = 0;
    error_.clear();
    return true;
}

bool Recorder::write(std::span<const tarvek::LinFrameRecord> batch) {
    if (!writer_) return false;
    for (const tarvek::LinFrameRecord& record : batch) {
        if (!first_) first_ = record.time_stamp;
        const double seconds =
            static_cast<double>(record.time_stamp - *first_) / static_cast<double>(frequency_);
        if (!writer_->write(record, seconds)) {
            writer_->finish();
            writer_.reset();
            error_ = "writing '" + path_ + "' failed (disk full?)";
            return false;
        }
        ++written_;
    }
    // A batch at a time reaches the file whole, so a killed window leaves a readable one.
    if (writer_->flush()) return true;
    writer_->finish();
    writer_.reset();
    error_ = "writing '" + path_ + "' failed (disk full?)";
    return false;
}

bool Recorder::stop() {
    if (!writer_) return true;
    const bool ok = writer_->finish();
    writer_.reset();
    if (!ok) error_ = "writing '" + path_ + "' failed (disk full?)";
    return ok;
}

#include "gui/recorder.h"

bool Recorder::start(const std::string& path, std::string& error,
                     const std::vector<std::string>& interface_names) {
    stop();
    writer_ = tarvek::open_record_writer(path, error, std::nullopt, interface_names);
    if (!writer_) return false;
    path_ = path;
    first_.reset();
    written_ = 0;
    error_.clear();
    return true;
}

bool Recorder::write(std::span<const tarvek::TraceEntry> batch) {
    if (!writer_) return false;
    for (const tarvek::TraceEntry& entry : batch) {
        const std::int64_t stamp = entry.record.time_stamp;
        if (!first_) first_ = stamp;
        const double seconds =
            static_cast<double>(stamp - *first_) / static_cast<double>(frequency_);
        if (!writer_->write_entry(entry, seconds)) {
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

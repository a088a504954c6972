#include "capture/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace tarvek {

namespace {

// The temporaries being written, where a signal handler can reach them without a lock.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX]{};
};
std::array<Slot, 16> slots;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr std::array<int, 3> caught_signals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, caught_signals.size()> old_actions{};
std::array<std::atomic<bool>, caught_signals.size()> handled{};
std::mutex slots_mutex; // claiming and freeing slots; never taken in the handler
int slots_used = 0;

extern "C" void remove_temporaries(int signal_number) {
    const int saved = errno;
    for (Slot& slot : slots)
        if (slot.used.load()) ::unlink(slot.path);
    // The signal then does what it did before: blocked in here, it arrives again on return.
    for (std::size_t i = 0; i < caught_signals.size(); ++i)
        if (caught_signals[i] == signal_number && handled[i]) {
            ::sigaction(signal_number, &old_actions[i], nullptr);
            handled[i] = false;
        }
    ::raise(signal_number);
    errno = saved;
}

int claim_slot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    std::lock_guard lock(slots_mutex);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used.load()) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used.store(true);
        if (slots_used++ == 0) {
            for (std::size_t s = 0; s < caught_signals.size(); ++s) {
                struct sigaction old {};
                ::sigaction(caught_signals[s], nullptr, &old);
                // An ignored signal (nohup) stays ignored: it ends nothing.
                handled[s] = old.sa_handler != SIG_IGN;
                if (!handled[s]) continue;
                old_actions[s] = old;
                struct sigaction action {};
                action.sa_handler = remove_temporaries;
                sigemptyset(&action.sa_mask);
                for (int other : caught_signals)
                    sigaddset(&action.sa_mask, other);
                ::sigaction(caught_signals[s], &action, nullptr);
            }
        }
        return static_cast<int>(i);
    }
    return -1; // more than the slots at once: written all the same, without the signal clean-up
}

void free_slot(int slot) {
    if (slot < 0) return;
    std::lock_guard lock(slots_mutex);
    slots[static_cast<std::size_t>(slot)].used.store(false);
    if (--slots_used == 0) {
        for (std::size_t s = 0; s < caught_signals.size(); ++s)
            if (handled[s]) {
                ::sigaction(caught_signals[s], &old_actions[s], nullptr);
                handled[s] = false;
            }
    }
}

// ".NAME.XXXXXX" beside the target: hidden, and never taken for a capture of its own.
std::string temporary_name(const std::string& target) {
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex random_mutex;
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'x');
    {
        std::lock_guard lock(random_mutex);
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
    }
    return folder + "." + name + "." + suffix;
}

} // namespace

WholeFile::~WholeFile() {
    discard();
}

std::string WholeFile::fail(int error_number) {
    errno_ = error_number;
    return "cannot write '" + target_ + "': " + std::strerror(error_number);
}

bool WholeFile::open(const std::string& path, std::string& error) {
    discard();
    target_ = path;
    errno_ = 0;
    std::string place = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe or a device has no folder to put a whole file in: it is written as it goes.
        stream_ = std::fopen(path.c_str(), "wb");
        if (!stream_) {
            error = fail(errno);
            return false;
        }
        owns_stream_ = true;
        return true;
    }
    // A link to a file: its target is replaced, not the link.
    if (char* real = ::realpath(path.c_str(), nullptr); real && exists) {
        place = real;
        std::free(real);
    } else {
        std::free(real);
    }
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = temporary_name(place);
        // Known to the signal handler before it exists, so that no signal can leave it.
        slot_ = claim_slot(temporary_);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        const int saved = errno;
        free_slot(slot_);
        slot_ = -1;
        errno = saved;
        if (errno != EEXIST) break;
    }
    if (fd < 0) {
        error = fail(errno);
        temporary_.clear();
        return false;
    }
    // A replaced file keeps its permissions, and its owner and group where the system lets
    // it (else the new file is the writer's own, as a copy would be); a new one gets what
    // the umask gave.
    if (exists) {
        ::fchmod(fd, st.st_mode & 07777);
        [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
    }
    sync_fd_ = ::dup(fd);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_ || sync_fd_ < 0) {
        error = fail(errno);
        if (!stream_) ::close(fd);
        discard();
        return false;
    }
    owns_stream_ = true;
    destination_ = place;
    return true;
}

std::FILE* WholeFile::release() {
    owns_stream_ = false;
    return stream_;
}

bool WholeFile::write(const void* data, std::size_t size) {
    if (!stream_ || !owns_stream_ || errno_ != 0) return false;
    if (std::fwrite(data, 1, size, stream_) != size) errno_ = errno != 0 ? errno : EIO;
    unsynced_ += size;
    start_writeback(stream_, unsynced_);
    return errno_ == 0;
}

bool WholeFile::commit(std::string& error, int failed_errno) {
    int problem = failed_errno != 0 ? failed_errno : errno_;
    if (owns_stream_ && stream_) {
        if (std::fflush(stream_) != 0 && problem == 0) problem = errno;
        if (std::fclose(stream_) != 0 && problem == 0) problem = errno;
    }
    stream_ = nullptr;
    owns_stream_ = false;
    if (!temporary_.empty()) {
        if (problem == 0 && ::fsync(sync_fd_) != 0) problem = errno;
        if (problem == 0 && ::rename(temporary_.c_str(), destination_.c_str()) != 0)
            problem = errno;
        if (problem == 0) temporary_.clear();
    }
    if (problem != 0) {
        error = fail(problem);
        discard();
        return false;
    }
    discard();
    return true;
}

void WholeFile::discard() {
    if (stream_ && owns_stream_) std::fclose(stream_);
    stream_ = nullptr;
    owns_stream_ = false;
    if (sync_fd_ >= 0) ::close(sync_fd_);
    sync_fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    free_slot(slot_);
    slot_ = -1;
}

bool write_whole_file(const std::string& path, const void* data, std::size_t size,
                      std::string& error) {
    WholeFile file;
    return file.open(path, error) && file.write(data, size) && file.commit(error);
}

namespace {
// The format's writer on the temporary's stream; finish() puts the file in place.
class WholeFileWriter final : public RecordWriter {
  public:
    WholeFileWriter(std::unique_ptr<WholeFile> file, std::unique_ptr<RecordWriter> inner)
        : file_(std::move(file)), inner_(std::move(inner)) {}

    bool write_entry(const TraceEntry& entry, double seconds) override {
        return inner_->write_entry(entry, seconds);
    }
    bool finish() override {
        const bool written = inner_->finish();
        const int failed = written ? 0 : inner_->error_number() != 0 ? inner_->error_number() : EIO;
        std::string error;
        return file_->commit(error, failed);
    }
    int error_number() const override {
        return file_->error_number() != 0 ? file_->error_number() : inner_->error_number();
    }

  private:
    // Declared first so that the format's writer closes its stream before the file goes.
    std::unique_ptr<WholeFile> file_;
    std::unique_ptr<RecordWriter> inner_;
};
} // namespace

std::unique_ptr<RecordWriter>
open_whole_file_writer(const std::string& path, std::string& error,
                       const std::function<std::unique_ptr<RecordWriter>(std::FILE*)>& make) {
    auto file = std::make_unique<WholeFile>();
    if (!file->open(path, error)) return nullptr;
    error.clear();
    std::unique_ptr<RecordWriter> inner = make(file->release());
    return std::make_unique<WholeFileWriter>(std::move(file), std::move(inner));
}

} // namespace tarvek

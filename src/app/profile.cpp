#include "app/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/profile_text.h"

namespace tarvek {

namespace fs = std::filesystem;

struct Profile::Impl {
    ProfileText text;
    MessageSink sink;
    // A file that exists but was refused is never overwritten: what it holds would be lost.
    // The program runs on its defaults and says so once.
    bool writable = true;
    bool told_write_failure = false;
};

namespace {
// Reads the whole file, refusing what is no profile; empty `reason` when it was read.
std::string read_profile(const std::string& path, bool& missing, std::string& reason) {
    missing = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A dangling name is a new profile; a loop of links or a bad folder is an error.
        if (errno == ENOENT)
            missing = true;
        else
            reason = std::strerror(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return {};
    }
    if (static_cast<std::uintmax_t>(st.st_size) > ProfileText::max_bytes) {
        reason =
            "it is larger than " + std::to_string(ProfileText::max_bytes / (1024 * 1024)) + " MB";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::strerror(errno);
        return {};
    }
    // One byte past the limit tells a file that grew since the stat.
    std::string data(ProfileText::max_bytes + 1, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.bad()) {
        reason = "read error";
        return {};
    }
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// The file a write replaces, or false with the reason it must not be written. A link is
// followed (so a linked profile stays linked) only to a regular file of the user's own: a
// link must not make the program replace someone else's file or a device. A read-only
// profile stays as the user made it, even for root.
bool write_target(const fs::path& path, fs::path& target, std::string& reason) {
    target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true; // a new profile
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        target = fs::canonical(path, ec);
        if (ec || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            reason = "it is a link, and not to a regular file of yours";
            return false;
        }
    }
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        reason = "it is read-only";
        return false;
    }
    return true;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes to a new file beside the old one and renames it over the old one, so that the old
// profile stays whole whatever fails (a full disk, a killed program).
bool replace_file(const fs::path& target, const std::string& data, std::string& reason) {
    std::error_code ec;
    const fs::path parent = target.parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The new file takes the old one's mode, owner and group.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        struct stat made {};
        const bool kept =
            ::fchmod(fd, old.st_mode & 07777) == 0 &&
            (::fchown(fd, old.st_uid, old.st_gid) == 0 ||
             (::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid));
        if (!kept) {
            reason = "its owner and group cannot be kept";
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
    }
    const bool written = write_all(fd, data);
    const int saved = errno;
    const bool synced = written && ::fsync(fd) == 0;
    const int sync_errno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed) {
        reason = std::strerror(!written ? saved : !synced ? sync_errno : errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
} // namespace

Profile::Profile(std::string path, MessageSink sink) : impl_(new Impl), path_(std::move(path)) {
    impl_->sink = std::move(sink);
    bool missing = false;
    std::string reason;
    const std::string data = read_profile(path_, missing, reason);
    if (missing) return;
    ProfileText::ReadError error;
    if (reason.empty() && !impl_->text.read(data, error))
        reason = error.reason + (error.line ? ", line " + std::to_string(error.line) : "");
    if (reason.empty()) return;
    impl_->text.read({}, error);
    impl_->writable = false;
    if (impl_->sink)
        impl_->sink("The profile '" + path_ + "' could not be read (" + reason +
                    "); the default settings are used and nothing is saved to it.");
}

Profile::~Profile() {
    delete impl_;
}

std::string Profile::get_string(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    return impl_->text.value(section, key).value_or(std::string(fallback));
}

int Profile::get_int(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> value = impl_->text.value(section, key);
    if (!value) return fallback;
    // An optional sign, then digits; anything else reads as 0, the way the Windows profile
    // reads a key that holds no number.
    const char* p = value->c_str();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return 0;
    return static_cast<int>(n);
}

bool Profile::set_string(std::string_view section, std::string_view key, std::string_view value) {
    if (!impl_->writable) return false;
    switch (impl_->text.set(section, key, value)) {
    case ProfileText::Set::unchanged:
        return true;
    case ProfileText::Set::refused:
        if (impl_->sink)
            impl_->sink("The profile '" + path_ + "' cannot hold the value of '" +
                        std::string(key) + "': it has a line break or a control character.");
        return false;
    case ProfileText::Set::changed:
        break;
    }
    std::string reason;
    fs::path target;
    const std::string text = impl_->text.text();
    // The reader refuses a larger file at the next start: never write one.
    if (text.size() > ProfileText::max_bytes)
        reason =
            "it would grow past " + std::to_string(ProfileText::max_bytes / (1024 * 1024)) + " MB";
    else if (write_target(path_, target, reason) && replace_file(target, text, reason))
        return true;
    if (!impl_->told_write_failure && impl_->sink) {
        impl_->told_write_failure = true;
        impl_->sink("The profile '" + path_ + "' could not be written (" + reason +
                    "); the file is left as it was.");
    }
    return false;
}

bool Profile::set_int(std::string_view section, std::string_view key, int value) {
    return set_string(section, key, std::to_string(value));
}

std::string Profile::default_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        base = fs::path(home) / ".config";
    }
    return (base / "tarvek" / "tarvek.ini").string();
}

} // namespace tarvek

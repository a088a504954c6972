/*
 * Saves a model to disk so that the target holds either its old or its new contents. save_ldf()
 * refuses a model with errors, then passes the written text to save_text_file(), which fills a
 * temporary file and renames it over the target. An empty result means success; any other text is
 * the reason for the failure.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "ldf/ldf.h"
#include "ldf/ldf_writer.h"

namespace tarvek::ldf {

std::string save_text_file(const std::string& link_or_path, const std::string& text) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    std::filesystem::path target(link_or_path);
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec))
        if (auto resolved = std::filesystem::canonical(target, ec); !ec) target = resolved;
    const std::string path = target.string();
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The temporary file stands in the target's own folder, since rename() cannot cross file
    // systems.
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return std::strerror(errno);
    const auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temp.c_str());
        return std::string(std::strerror(code));
    };
    // A file written over keeps its permissions; a new one gets those the umask leaves.
    struct stat status {};
    mode_t mode = 0666;
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            ::unlink(temp.c_str());
            return "not a regular file";
        }
        mode = status.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is put back at once. 0666 under a mask
        // of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (::fchmod(fd, mode) != 0) return fail(errno);
    // write() may take just a part of the text, so the loop goes on behind what was taken.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename makes it the target.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        // Kept first, because unlink() may change errno.
        const int code = errno;
        ::unlink(temp.c_str());
        return std::strerror(code);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return std::strerror(code);
    }
    return {};
}

std::string save_ldf(const LDF& file, const std::string& path) {
    // Hints do not stop a save; the first real error is quoted.
    if (const std::size_t errors = file.error_count(); errors > 0) {
        std::string why = "it has " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
        for (const auto& e : file.errors)
            if (!e->is_hint()) {
                why += "; the first";
                if (e->line != 0) why += " in line " + std::to_string(e->line);
                return why + ": " + std::string(e->message());
            }
        return why;
    }
    return save_text_file(path, write_ldf(file));
}

} // namespace tarvek::ldf

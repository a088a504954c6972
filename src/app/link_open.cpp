#include "app/link_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tarvek {

std::string link_failure_reason(int code) {
    switch (code) {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred. ";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE transactions\n"
               "were being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        return "Unknown Error (" + std::to_string(code) + ") occurred.";
    }
}

std::string link_failure_text(int code) {
    return std::string(link_failure_prefix) + link_failure_reason(code);
}

bool is_openable_link(std::string_view address) {
    auto starts_with_nocase = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    std::size_t rest = 0;
    if (starts_with_nocase("https://"))
        rest = 8;
    else if (starts_with_nocase("http://"))
        rest = 7;
    else
        return false;
    if (address.size() == rest || address[rest] == '/') return false; // no host
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// Linux has no DDE and no association registry; codes 28..30 never come from here.
int link_code_from_errno(int err) {
    switch (err) {
    case ENOENT:
        return link_code::file_not_found; // no such program
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return link_code::path_not_found; // a directory on its path is wrong
    case EACCES:
    case EPERM:
        return link_code::access_denied;
    case ENOMEM:
        return link_code::out_of_memory;
    case EAGAIN: // process limit reached
    case EMFILE:
    case ENFILE:
    case E2BIG:
        return link_code::out_of_resources;
    case ENOEXEC:
    case EINVAL:
        return link_code::bad_format; // not an executable the kernel can load
    case ETXTBSY:
        return link_code::sharing_violation; // program file open for writing
    case ELIBACC:
    case ELIBBAD:
        return link_code::library_not_found;
    default:
        return link_code::unknown_base + err;
    }
}

std::optional<std::vector<std::string>> browser_command(std::string_view entry,
                                                        std::string_view address) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < entry.size() && quote != '\'') {
            word += entry[++i];
            in_word = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            in_word = true;
        } else if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote) return std::nullopt;
    if (in_word) words.push_back(std::move(word));
    if (words.empty() || words.front().empty()) return std::nullopt;

    bool placed = false;
    for (std::string& w : words) {
        std::string out;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size() && w[i + 1] == 's') {
                out += address;
                placed = true;
                ++i;
            } else if (w[i] == '%' && i + 1 < w.size() && w[i + 1] == '%') {
                out += '%';
                ++i;
            } else {
                out += w[i];
            }
        }
        w = std::move(out);
    }
    if (!placed) words.emplace_back(address);
    return words;
}

int start_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The caller's threads may block signals; the browser should start with none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

LinkOpenResult open_with_browser(std::string_view address, const char* browser_env,
                                 const ProgramStarter& start) {
    const std::string_view list = browser_env ? browser_env : "";
    bool any_entry = false;
    std::optional<int> first_failure;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(':', pos);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view entry = list.substr(pos, end - pos);
        pos = end + 1;
        if (entry.find_first_not_of(" \t") == std::string_view::npos) continue;
        any_entry = true;
        const auto argv = browser_command(entry, address);
        if (!argv) {
            if (!first_failure) first_failure = link_code::association_invalid;
            continue;
        }
        const int err = start(*argv);
        if (err == 0) return {true, 0};
        if (!first_failure) first_failure = link_code_from_errno(err);
    }
    if (!any_entry) return {false, link_code::no_association};
    return {false, *first_failure};
}

LinkOpenResult open_link(const std::string& address, const SystemOpener& system_open,
                         const char* browser_env, const ProgramStarter& start) {
    // A refused address is answered as the desktop answers an address it has no program for.
    if (!is_openable_link(address)) return {false, link_code::no_association};
    if (system_open && system_open(address)) return {true, 0};
    return open_with_browser(address, browser_env, start);
}

} // namespace tarvek

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek {

// Reason codes of a failed open, numbered as the hyperlink's reason table numbers them.
// Linux failures are mapped onto the nearest row (see link_code_from_errno); a failure with
// no near row carries link_code_unknown_base + errno and falls into the "Unknown" row.
namespace link_code {
inline constexpr int out_of_resources = 0;
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int access_denied = 5;
inline constexpr int out_of_memory = 8;
inline constexpr int bad_format = 11;
inline constexpr int sharing_violation = 26;
inline constexpr int association_invalid = 27;
inline constexpr int no_association = 31;
inline constexpr int library_not_found = 32;
inline constexpr int unknown_base = 1000;
} // namespace link_code

struct LinkOpenResult {
    bool opened = false;
    int code = 0; // reason code when not opened
};

// Prefix of the warning shown when a link could not be opened.
inline constexpr std::string_view link_failure_prefix = "Unable to open hyperlink:\n\n";

// The reason text for a code, "Unknown Error (N) occurred." for codes outside the table.
std::string link_failure_reason(int code);
// The whole warning text: prefix and reason.
std::string link_failure_text(int code);

// Only web pages are handed on: an address that is not http:// or https:// (or holds
// blanks or control characters that a program could take as a second argument) is refused.
bool is_openable_link(std::string_view address);

// The nearest reason code for an errno of starting a program.
int link_code_from_errno(int err);

// The argument list for one entry of $BROWSER: the entry split into words (blanks separate,
// '...' and "..." group, a backslash escapes outside single quotes), every "%s" in a word
// replaced by the address ("%%" gives "%"), or the address appended when no word has "%s".
// Nothing when the entry holds no program or an unbalanced quote.
std::optional<std::vector<std::string>> browser_command(std::string_view entry,
                                                        std::string_view address);

// Starts a program from an argument list without a shell; returns 0 or the errno.
using ProgramStarter = std::function<int(const std::vector<std::string>& argv)>;
// posix_spawnp with the argument list; the child is reaped in the background so a browser
// that keeps running leaves no zombie behind.
int start_detached(const std::vector<std::string>& argv);

// Tries each ':'-separated entry of $BROWSER in turn until one starts.
LinkOpenResult open_with_browser(std::string_view address, const char* browser_env,
                                 const ProgramStarter& start = start_detached);

// The desktop's own opener; true when it took the address.
using SystemOpener = std::function<bool(const std::string& address)>;

// The whole decision: refuse what is not a web page, then the desktop's opener, then
// $BROWSER in the place of the browser association.
LinkOpenResult open_link(const std::string& address, const SystemOpener& system_open,
                         const char* browser_env, const ProgramStarter& start = start_detached);

} // namespace tarvek

#include "app/app_options.h"

namespace tarvek {

namespace {
// "--ldf" or "--capture" when `arg` is one of them, alone or with "=FILE"; null otherwise.
const char* file_option(const std::string& arg) {
    for (const char* name : {"--ldf", "--capture"}) {
        const std::string bare(name);
        if (arg == bare || arg.rfind(bare + "=", 0) == 0) return name;
    }
    return nullptr;
}
} // namespace

AppOptions parse_app_options(const std::vector<std::string>& args) {
    AppOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--demo") {
            options.demo = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (const char* name = file_option(a)) {
            const std::size_t bare = std::string(name).size();
            const std::string value =
                a == name ? (i + 1 < args.size() ? args[++i] : "") : a.substr(bare + 1);
            if (value.empty()) {
                options.error = std::string(name) + " needs a FILE";
                return options;
            }
            (a.rfind("--ldf", 0) == 0 ? options.ldf : options.capture) = value;
        } else if (a == "--profile" || a.rfind("--profile=", 0) == 0) {
            std::string value;
            if (a == "--profile") {
                if (i + 1 >= args.size()) {
                    options.error = "--profile needs a FILE";
                    return options;
                }
                value = args[++i];
            } else {
                value = a.substr(10);
            }
            if (value.empty()) {
                options.error = "--profile needs a FILE";
                return options;
            }
            options.profile = value;
        } else {
            options.error = "unknown argument: " + a;
            return options;
        }
    }
    if (options.demo && options.profile) options.error = "--demo brings its own profile";
    return options;
}

} // namespace tarvek

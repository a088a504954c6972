#include <cstdio>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "gui/tarvek_app.h"

int main(int argc, char** argv) {
    // The help needs no display: answer it before Qt looks for one.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (tarvek::parse_app_options(args).help) {
        std::fputs(tarvek::app_usage, stdout);
        return 0;
    }
    CTarvekApp app(argc, argv);
    return app.run();
}

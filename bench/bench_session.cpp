// A session as a test script sees it: tarvek-cli session on the demo's virtual bus behind two
// pipes, a schedule running. It times the ping round trip (command written to reply read) and
// the set-to-bus latency (set written to the first record that carries the new value read).
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_report.h"

extern char** environ;

using tarvek::bench::Goal;
using steady = std::chrono::steady_clock;

namespace {

class Child {
  public:
    bool start(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        return rc == 0;
    }
    ~Child() {
        if (to_ >= 0) close(to_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        if (from_ >= 0) close(from_);
    }
    bool write_line(const std::string& line) {
        const std::string text = line + "\n";
        return write(to_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The next line, waiting at most 2 s.
    std::optional<std::string> read_line() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return std::nullopt;
            char chunk[65536];
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Reads until a line starts with `head` (records in between are passed over).
    bool read_until(const std::string& head) {
        while (auto line = read_line())
            if (line->find(head) != std::string::npos) return true;
        return false;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return tarvek::bench::not_measured;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double ms_since(steady::time_point t) {
    return std::chrono::duration<double, std::milli>(steady::now() - t).count();
}

} // namespace

int main(int argc, char** argv) {
    const int pings = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int sets = argc > 2 ? std::max(4, std::atoi(argv[2])) : 40;
    const std::string ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
    Child session;
    if (!session.start({TARVEK_CLI, "session", "--ldf", ldf, "virtual:" + ldf})) return 2;
    if (!session.write_line(R"({"cmd":"schedule","table":"Normal"})") ||
        !session.read_until("{\"reply\":"))
        return 2;

    std::vector<double> ping_ms;
    for (int i = 0; i < pings; ++i) {
        const auto sent = steady::now();
        if (!session.write_line(R"({"cmd":"ping"})") || !session.read_until("{\"reply\":")) break;
        ping_ms.push_back(ms_since(sent));
    }

    // Each set flips the wiper between two values; the bus shows it in the next BCM_Command,
    // which the Normal table sends every 50 ms.
    std::vector<double> set_ms;
    for (int i = 0; i < sets; ++i) {
        const std::string value = i % 2 ? "Slow" : "Fast";
        const auto sent = steady::now();
        if (!session.write_line(R"({"cmd":"set","signal":"WiperMode","value":")" + value + "\"}"))
            break;
        if (!session.read_until("\"WiperMode\":\"" + value + "\"")) break;
        set_ms.push_back(ms_since(sent));
    }
    session.write_line(R"({"cmd":"quit"})");

    tarvek::bench::print_info("session_ping_median", percentile(ping_ms, 0.5), "ms", 3);
    tarvek::bench::print_figure("session_ping_p99", percentile(ping_ms, 0.99), "ms", Goal::at_most,
                                1.0, 3);
    tarvek::bench::print_info("session_set_to_bus_median", percentile(set_ms, 0.5), "ms", 1);
    // One turn of the table (50 ms) until the frame's slot comes, its 5 ms on the wire, and
    // the way back to the script.
    tarvek::bench::print_figure("session_set_to_bus_max", percentile(set_ms, 1.0), "ms",
                                Goal::at_most, 60.0, 1);
    return ping_ms.size() == static_cast<std::size_t>(pings) &&
                   set_ms.size() == static_cast<std::size_t>(sets)
               ? 0
               : 1;
}

// Reading speed of the LDF reader: generated files of 1, 10 and 100 MB, once with a
// realistic mix of sections and once with an error on every line. Reading is what opening
// a file costs: reading it, parsing it and running the checks; freeing the model after
// use is timed apart and printed beside it. The files are written to a temporary folder
// at run time and removed afterwards.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ldf/ldf.h"

namespace {

const std::string file_header = "/* Tarvek LDF benchmark\n*/\nLIN_description_file;\n"
                                "LIN_protocol_version = \"2.0\";\nLIN_language_version = \"2.0\";\n"
                                "LIN_speed = 19.2 kbps;\n"
                                "Nodes {\n    Master : M, 5 ms, 0.1 ms;\n"
                                "    Slaves : S0, S1, S2, S3, S4, S5, S6, S7;\n}\n";

// One block of every section that repeats; `k` keeps its names unique.
void realistic_block(std::string& out, std::size_t k) {
    const std::string n = std::to_string(k);
    out += "// block " + n + "\nSignals {\n";
    for (int j = 0; j < 16; ++j)
        out += "    Sig" + n + "_" + std::to_string(j) + " : 4, 0, M, S" + std::to_string(j % 8) +
               ", S" + std::to_string((j + 1) % 8) + ";\n";
    out += "    Arr" + n + " : 16, {0x01, 0x02}, S3, M;\n}\nFrames {\n";
    for (int f = 0; f < 4; ++f) {
        out += "    Frm" + n + "_" + std::to_string(f) + " : " + std::to_string((k * 4 + f) % 60) +
               ", M, 2 {\n";
        for (int j = 0; j < 4; ++j)
            out += "        Sig" + n + "_" + std::to_string(f * 4 + j) + ", " +
                   std::to_string(j * 4) + ";\n";
        out += "    }\n";
    }
    out += "}\nSignal_encoding_types {\n    Enc" + n +
           " {\n        logical_value, 0, \"off\";\n        logical_value, 1, \"on\";\n"
           "        physical_value, 2, 14, 0.5, -1, \"V\";\n    }\n}\n"
           "Signal_representation {\n    Enc" +
           n + " : Sig" + n + "_0, Sig" + n +
           "_1;\n}\n"
           "Schedule_tables {\n    Tab" +
           n + " {\n";
    for (int f = 0; f < 4; ++f)
        out += "        Frm" + n + "_" + std::to_string(f) + " delay 10 ms;\n";
    out += "        MasterReq delay 20 ms;\n        AssignFrameId { S1, Frm" + n +
           "_0 } delay 10 ms;\n    }\n}\n";
}

// Every line holds one error: parse errors of several kinds and errors of the checks.
void error_block(std::string& out, std::size_t k) {
    const std::string n = std::to_string(k);
    out += "Signals { A" + n + " : 8, 0 ;\n";
    out += "  B" + n + " : 8, 0, M, S 1 ;\n";
    out += "  C" + n + " : 20, 0, M, S1 ;\n";
    out += "  D" + n + " : 8, 0, M, Nobody ;\n";
    out += "  E" + n + " : 8, 0, M, S1 ; x }\n";
    out += "Schedule_tables { T" + n + " { F delay 10 ; } }\n";
}

std::string generate(std::size_t bytes, bool errors) {
    std::string out = file_header;
    out.reserve(bytes + 4096);
    for (std::size_t k = 0; out.size() < bytes; ++k) {
        if (errors)
            error_block(out, k);
        else
            realistic_block(out, k);
    }
    return out;
}

struct Timing {
    double seconds; // reading: the file, the parse and the checks
    double freeing; // destroying the model afterwards, shown apart
    std::size_t errors;
};

// One sample: `reads` complete reads of the file, timed without the freeing in between;
// the figures are per read.
Timing sample(const std::string& path, int reads) {
    using clock = std::chrono::steady_clock;
    Timing total{0, 0, 0};
    for (int i = 0; i < reads; ++i) {
        const auto start = clock::now();
        auto file = std::make_unique<tarvek::ldf::LDF>(path, false);
        const auto read = clock::now();
        total.errors = file->errors.size();
        file.reset();
        const auto freed = clock::now();
        total.seconds += std::chrono::duration<double>(read - start).count();
        total.freeing += std::chrono::duration<double>(freed - read).count();
    }
    total.seconds /= reads;
    total.freeing /= reads;
    return total;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    // The memory a read frees stays with the process for the next one. Otherwise the heap
    // keeps the few megabytes of a small model but hands the gigabyte of a big one back to
    // the kernel, and every big read alone pays for faulting its pages in afresh: the
    // scaling figure would compare page zeroing, not reading. The first, cold read of each
    // size is shown beside the best.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    const fs::path dir =
        fs::temp_directory_path() / ("tarvek-bench-ldf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Every sample reads 100 MB, a small file many times over: a sample of a few
    // milliseconds would catch the machine's quietest moment, one of seconds its average,
    // and the scaling figure would compare luck.
    struct Size {
        std::size_t mb;
        int reads; // per sample
    };
    const Size sizes[] = {{1, 100}, {10, 10}, {100, 1}};
    // The samples are taken in rounds, so that a change of the machine's speed while the
    // benchmark runs falls on every size alike; the best of the rounds counts.
    constexpr int rounds = 3;
    // TARVEK_BENCH_LDF_MB=10 leaves out the larger files, for quick looks while tuning.
    const char* limit = std::getenv("TARVEK_BENCH_LDF_MB");
    const std::size_t max_mb = limit != nullptr ? std::strtoul(limit, nullptr, 10) : 100;
    double rate[2] = {1e30, 1e30};
    double time_1mb[2] = {0, 0}, time_100mb[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind) {
        struct Generated {
            Size size;
            std::string path;
            std::size_t bytes;
            Timing best{1e30, 0, 0};
            double first = 0;
        };
        std::vector<Generated> files;
        for (const Size& size : sizes) {
            if (size.mb > max_mb) continue;
            const std::string text = generate(size.mb * 1000 * 1000, kind == 1);
            const std::string path = (dir / ("gen" + std::to_string(size.mb) + ".ldf")).string();
            std::ofstream(path, std::ios::binary) << text;
            files.push_back({size, path, text.size()});
        }
        for (Generated& g : files)
            g.first = sample(g.path, 1).seconds;
        for (int round = 0; round < rounds; ++round) {
            for (Generated& g : files) {
                const Timing t = sample(g.path, g.size.reads);
                if (t.seconds < g.best.seconds) g.best = t;
            }
        }
        for (const Generated& g : files) {
            fs::remove(g.path);
            const Timing& t = g.best;
            const double mb_per_s = static_cast<double>(g.bytes) / 1e6 / t.seconds;
            rate[kind] = std::min(rate[kind], mb_per_s);
            if (g.size.mb == 1) time_1mb[kind] = t.seconds;
            if (g.size.mb == 100) time_100mb[kind] = t.seconds;
            std::printf("%-9s %4zu MB: read %8.3f s  %7.1f MB/s  (first read %.3f s, freeing the "
                        "model %.3f s)  %zu records\n",
                        kind == 0 ? "realistic" : "errors", g.size.mb, t.seconds, mb_per_s, g.first,
                        t.freeing, t.errors);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("ldf_read_throughput: %.1f MB/s (target: >= 30 MB/s)\n", rate[0]);
    std::printf("ldf_read_throughput_errors: %.1f MB/s (target: >= 30 MB/s)\n", rate[1]);
    std::printf("ldf_read_scaling: %.1f x (target: <= 110 x)\n", time_100mb[0] / time_1mb[0]);
    std::printf("ldf_read_scaling_errors: %.1f x (target: <= 110 x)\n",
                time_100mb[1] / time_1mb[1]);
    return 0;
}

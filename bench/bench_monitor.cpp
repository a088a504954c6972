// Records per second through the monitor timer's path (receive queue, batched drain, the
// log and table models) and the memory each logged record costs, at 1,000,000 records; then
// the memory of a log at its default limit of 5,000,000 records, once it drops blocks; then four
// buses at 1,000 frames/s each, merged in time order, one 5 ms tick of the window at a time.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_report.h"
#include "lin/lin_rules.h"
#include "lin/record_queue.h"
#include "monitor/monitor_views.h"
#include "monitor/port_drain.h"
#include "monitor/queue_drain.h"

#ifdef TARVEK_BENCH_QT_MODELS
#include <QCoreApplication>

#include "gui/monitor_models.h"
#endif

using namespace tarvek;

namespace {

constexpr std::size_t total_records = 1'000'000;
// What a busy bus puts in the queue between two ticks, many times over, so the drain runs
// its batches as it does under load.
constexpr std::size_t records_per_tick = 2'000;

// Heap bytes in use, with the large blocks malloc takes straight from mmap.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

LinFrameRecord make_record(std::size_t i) {
    LinFrameRecord r;
    const std::uint8_t id = static_cast<std::uint8_t>(i % 24);
    r.port = 1;
    r.header[1] = 0x55;
    r.header[2] = protected_id(id);
    r.data_length = 8;
    for (std::uint8_t b = 0; b < 8; ++b)
        r.data[b] = static_cast<std::uint8_t>(i + b);
    r.data[8] = classic_checksum(std::span(r.data, 8));
    r.checksum_model = ChecksumModel::classic;
    r.sequence = static_cast<std::uint8_t>(i);
    r.time_stamp = static_cast<std::int64_t>(i) * 520'000; // a frame every 0.52 ms
    return r;
}

// Four buses, each a frame a millisecond (stamps in nanoseconds, the buses a quarter of a
// millisecond apart), through the merge into the views as the window's 5 ms tick takes them.
// Returns the seconds the ticks took for `bus_seconds` of traffic, or a negative time when
// records went missing.
double four_buses(double bus_seconds, std::size_t& records) {
    constexpr int buses = 4;
    constexpr std::int64_t frame_ns = 1'000'000;
    constexpr std::int64_t tick_ns = 5'000'000;
    std::vector<std::unique_ptr<RecordQueue>> queues;
    std::vector<RecordQueue*> pointers;
    for (int b = 0; b < buses; ++b) {
        queues.push_back(std::make_unique<RecordQueue>());
        pointers.push_back(queues.back().get());
    }
    // The window's own drain over the four queues, as its monitor tick runs it.
    PortDrain drain;
    drain.set_queues(pointers, 250'000'000);
    auto views = std::make_unique<MonitorViews>(1'000'000'000);
#ifdef TARVEK_BENCH_QT_MODELS
    MonitorLogModel log_model(*views);
    MonitorTableModel table_model(*views);
#endif
    const auto frames = static_cast<std::int64_t>(bus_seconds * 1e9) / frame_ns;
    std::vector<TraceEntry> batch;
    std::int64_t next = 0; // the next frame of every bus
    std::size_t shown = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t now = tick_ns; next < frames; now += tick_ns) {
        for (; next < frames && next * frame_ns < now; ++next) {
            for (int b = 0; b < buses; ++b) {
                LinFrameRecord r = make_record(static_cast<std::size_t>(next * buses + b));
                r.port = static_cast<std::uint8_t>(b + 1);
                r.time_stamp = next * frame_ns + b * frame_ns / buses;
                queues[static_cast<std::size_t>(b)]->push(r);
            }
        }
        shown += drain.drain(*views, batch, {}, now);
#ifdef TARVEK_BENCH_QT_MODELS
        log_model.sync();
        table_model.sync();
#endif
    }
    shown += drain.flush(*views, batch, {});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    records = shown;
    return shown == static_cast<std::size_t>(frames * buses) && views->log().size() == shown
               ? seconds
               : -1.0;
}

} // namespace

int main(int argc, char** argv) {
#ifdef TARVEK_BENCH_QT_MODELS
    QCoreApplication app(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    RecordQueue queue;
    std::vector<TraceEntry> buffer;
    const std::size_t heap_before = heap_in_use();
    auto views = std::make_unique<MonitorViews>(1'000'000'000);
#ifdef TARVEK_BENCH_QT_MODELS
    MonitorLogModel log_model(*views);
    MonitorTableModel table_model(*views);
#endif

    const auto start = std::chrono::steady_clock::now();
    std::size_t pushed = 0;
    std::size_t drained = 0;
    while (pushed < total_records) {
        for (std::size_t n = 0; n < records_per_tick && pushed < total_records; ++n)
            queue.push(make_record(pushed++));
        drained += drain_queue(queue, *views, buffer);
#ifdef TARVEK_BENCH_QT_MODELS
        log_model.sync();
        table_model.sync();
#endif
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    buffer = {};
    const std::size_t heap_after = heap_in_use();

    if (drained != total_records || views->log().size() != total_records) {
        std::fprintf(stderr, "drained %zu of %zu records\n", drained, total_records);
        return 1;
    }
    const double per_second = static_cast<double>(total_records) / seconds;
    const double bytes_per_record =
        static_cast<double>(heap_after - heap_before) / static_cast<double>(total_records);
    std::printf("records: %zu, table rows: %zu, %.3f s\n", views->log().size(), views->table_size(),
                seconds);
    bench::print_figure("monitor_throughput", per_second, "records/s", bench::Goal::at_least,
                        200000, 0);
    bench::print_figure("monitor_memory", bytes_per_record, "bytes/record", bench::Goal::at_most,
                        128);
#ifdef TARVEK_BENCH_QT_MODELS
    // The models hold positions into the store, nothing of their own.
    log_model.reset();
    table_model.reset();
#endif
    views.reset();

    // A full log: past its limit it holds at most the limit (rounded up to a whole block),
    // whatever came before.
    const std::size_t limit = LogStore::default_capacity;
    const std::size_t before_full = heap_in_use();
    auto full = std::make_unique<MonitorViews>(1'000'000'000, limit);
    for (std::size_t i = 0; i < limit + limit / 2; ++i)
        full->show(make_record(i));
    const double full_mb = static_cast<double>(heap_in_use() - before_full) / 1e6;
    std::printf("full log: %zu held, %llu dropped\n", full->log().size(),
                static_cast<unsigned long long>(full->log().dropped()));
    if (full->log().size() > full->log().capacity()) {
        std::fprintf(stderr, "the log holds more than its limit\n");
        return 1;
    }
    // 80 bytes of record and 8 of delta time each: 440 MB, and a block of slack.
    bench::print_figure("monitor_memory_at_limit", full_mb, "MB", bench::Goal::at_most, 450);
    full.reset();

    // 250 s of four buses: a million records, as in the first figure.
    constexpr double bus_seconds = 250.0;
    std::size_t merged = 0;
    const double merge_seconds = four_buses(bus_seconds, merged);
    if (merge_seconds < 0) {
        std::fprintf(stderr, "four buses: %zu records came through\n", merged);
        return 1;
    }
    std::printf("four buses: %zu records in %.3f s\n", merged, merge_seconds);
    bench::print_figure("monitor_four_buses_throughput",
                        static_cast<double>(merged) / merge_seconds, "records/s",
                        bench::Goal::at_least, 200000, 0);
    // The share of a core the window's ticks take to keep up with the four buses live.
    bench::print_figure("monitor_four_buses_cpu", merge_seconds / bus_seconds * 100.0,
                        "% of a core", bench::Goal::at_most, 10.0, 2);
    return 0;
}

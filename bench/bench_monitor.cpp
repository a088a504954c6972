// Records per second through the monitor timer's path (receive queue, batched drain, the
// log and table models) and the memory each logged record costs, at 1,000,000 records; then
// the memory of a log at its default limit of 5,000,000 records, once it drops blocks.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_report.h"
#include "lin/lin_rules.h"
#include "lin/record_queue.h"
#include "monitor/monitor_views.h"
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
    r.checksum_model = checksum_model::classic;
    r.sequence = static_cast<std::uint8_t>(i);
    r.time_stamp = static_cast<std::int64_t>(i) * 520'000; // a frame every 0.52 ms
    return r;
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
    return 0;
}

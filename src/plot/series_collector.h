#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cluster/frame_decoder.h"
#include "lin/lin_frame_record.h"
#include "plot/series.h"

namespace tarvek::plot {

// Turns received records into plottable series: signals of a description file by name
// (physical values with their unit; logical signals as step lanes with their texts), raw
// data bytes of an identifier when no file is loaded, and the bus figures in one-second
// bins. Each record is decoded once, whatever is plotted of it.
class SeriesCollector {
  public:
    // `tables` may be null: then only data bytes and bus figures can be plotted. `prefix`
    // goes before the name of each signal and byte series ("COM2:" for one of several buses).
    explicit SeriesCollector(const RuntimeTables* tables, double baud = 19200,
                             std::string prefix = {});

    // False, with the reason, for a name the file does not have or a signal without a number
    // to plot (a byte array shown as bytes or text).
    bool add_signal(const std::string& name, std::string& error);
    // Data byte `byte` (0..7) of identifier `id` (0..63), as "0x20[3]".
    bool add_byte(int id, int byte, std::string& error);
    // "bus load", "frames/s" and "errors/s", one sample per second of bus time.
    void add_bus_figures();

    void take(const LinFrameRecord& record, double seconds);
    // Closes the bin under way, so the last second shows (as a rate over the part it covers).
    void finish();

    std::vector<Series>& series() { return series_; }
    const std::vector<Series>& series() const { return series_; }

  private:
    struct Source {
        enum class Kind { signal, byte } kind = Kind::signal;
        int signal = -1; // index into the tables' signals
        int id = -1;
        int byte = -1;
        std::size_t series = 0;
    };
    void close_bin(double seconds);

    const RuntimeTables* tables_;
    std::optional<FrameDecoder> decoder_;
    DecodedFrame decoded_;
    double baud_;
    std::string prefix_;
    std::vector<Source> sources_;
    std::vector<Series> series_;
    bool figures_ = false;
    std::size_t load_series_ = 0;
    double bin_start_ = 0;
    double bin_last_ = 0;
    bool bin_open_ = false;
    std::uint64_t bin_bits_ = 0, bin_frames_ = 0, bin_errors_ = 0;
};

} // namespace tarvek::plot

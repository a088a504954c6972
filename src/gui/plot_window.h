#pragma once

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "cluster/runtime_tables.h"
#include "lin/lin_frame_record.h"
#include "plot/series_collector.h"

class PlotWidget;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// View > "Plot": signals picked from a tree of the loaded description file (frame, then its
// signals), or data bytes of the identifiers seen when no file is loaded, and the bus figures;
// each in a lane of its own over one time axis. Checking a signal fills it from the records
// the monitor holds, then it goes on live. With several buses each has its branch of the tree,
// and its signals are named by their port ("COM2:RearWiper").
class PlotWindow : public QWidget {
    Q_OBJECT
  public:
    // Hands every record the monitor holds, oldest first, with its time in seconds.
    using Visitor = std::function<void(const tarvek::LinFrameRecord&, double)>;
    using History = std::function<void(const Visitor&)>;

    explicit PlotWindow(QWidget* parent = nullptr);
    ~PlotWindow() override;

    // Null: no description file; the tree offers data bytes. The tables must outlive their use.
    void set_tables(const tarvek::RuntimeTables* tables, double baud = 19200);
    // The buses, each read through its own tables (null: data bytes); one is as set_tables.
    struct Port {
        std::uint8_t number;
        QString name; // "COM2": the prefix of its series
        const tarvek::RuntimeTables* tables;
    };
    void set_ports(std::vector<Port> ports, double baud = 19200);
    void set_history(History history) { history_ = std::move(history); }
    // A record as it arrives; the chart repaints on refresh().
    void add(const tarvek::LinFrameRecord& record, double seconds);
    void refresh();
    void set_paused(bool paused);
    void clear();

    // Checks the tree item of a signal name, "0x20[3]" or a bus figure ("bus load").
    bool plot(const QString& name, bool on = true);
    // Checks several at once (the chart is filled once); how many of them the tree has.
    int plot_all(const QStringList& names);
    PlotWidget* chart() const { return chart_; }
    const std::vector<tarvek::plot::Series>* series() const;
    // Every series, of every bus.
    std::vector<const tarvek::plot::Series*> all_series() const;

    bool export_png(const QString& path) const;
    bool export_svg(const QString& path) const;
    // Which samples the CSV export writes.
    enum class CsvRange { all, in_view, between_cursors };
    // The plotted samples of `range`, one row each: time_s,signal,value,unit,text. Between
    // the cursors needs both cursors down.
    bool export_csv(const QString& path, CsvRange range = CsvRange::all) const;

  private:
    void fill_tree();
    void add_frames(QTreeWidgetItem* parent, const tarvek::RuntimeTables& tables, std::uint8_t port,
                    const QString& prefix);
    bool several() const { return ports_.size() > 1; }
    void add_byte_items(std::uint8_t port, int id, int length);
    void offer_bytes(const tarvek::LinFrameRecord& record);
    // A record into the collectors that want it.
    void take(const tarvek::LinFrameRecord& record, double seconds);
    void rebuild();
    void show_checked();
    QTreeWidgetItem* find_item(const QString& name) const;

    const tarvek::RuntimeTables* tables_ = nullptr;
    std::vector<Port> ports_;
    double baud_ = 19200;
    History history_;
    // With several buses the figures of them all; each bus's signals in a collector of its own.
    std::unique_ptr<tarvek::plot::SeriesCollector> collector_;
    std::map<std::uint8_t, std::unique_ptr<tarvek::plot::SeriesCollector>> port_collectors_;
    // (port, identifier, byte count) offered in the tree
    std::set<std::tuple<int, int, int>> bytes_seen_;
    std::map<std::uint8_t, QTreeWidgetItem*> port_bytes_; // each bus's "Data bytes"

    bool paused_ = false;
    bool rebuilding_ = false;
    QTreeWidget* tree_;
    QTreeWidgetItem* bus_ = nullptr;
    QTreeWidgetItem* bytes_ = nullptr;
    PlotWidget* chart_;
    QDoubleSpinBox* window_;
    QPushButton* follow_;
    QLabel* status_;
};

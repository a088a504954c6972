#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_decoding.h"
#include "monitor/monitor_views.h"
#include "monitor/port_decodings.h"

// The log as a Qt model over the core's shown positions: one row per record the filter
// shows. A cell's text is made by the core only when a view asks for it, so a long capture
// costs the records and nothing more. The model changes only in sync(), so the view is told
// (and repaints) at the rate sync() is called, not at the rate records come; between two
// syncs (a pause) it keeps showing what it had.
class MonitorLogModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit MonitorLogModel(const tarvek::MonitorViews& views, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    struct Change {
        int removed = 0;  // rows dropped from the front
        int inserted = 0; // rows appended
    };
    // Tells the views what the core added and dropped since the last sync. Rows dropped
    // from the front are announced once they are a `removal_share`th of the rows (or all).
    Change sync();
    static constexpr std::uint64_t removal_share = 16;
    // After the filter changed or the log was cleared: every row anew.
    void reset();

    // The decoded columns after the view columns: the frame's name and its signals in one
    // line, read through the description file for the rows on screen only; there while a
    // file is open (reset the model when that changes).
    static constexpr const char* frame_heading = "Frame";
    static constexpr const char* signals_heading = "Signals";
    void set_decoding(const tarvek::MonitorDecoding* decoding) { decoding_ = decoding; }
    // Ports with description files of their own are read through them (see PortDecodings).
    void set_port_decodings(const tarvek::PortDecodings* ports) { ports_ = ports; }
    // The held log row a model row shows, if it is still held.
    std::optional<std::size_t> log_row(int row) const;
    // The protected identifier of a row's frame; none for a bus event or a wake-up.
    std::optional<std::uint8_t> protected_id(int row) const;
    // Every heading the log may show, in its order, the decoded columns too.
    static std::vector<std::string> headings();

  private:
    const tarvek::MonitorViews& views_;
    const tarvek::MonitorDecoding* decoding_ = nullptr;
    const tarvek::PortDecodings* ports_ = nullptr;
    std::uint64_t first_ = 0; // shown positions this model presents
    std::uint64_t end_ = 0;
};

// The table: one row per protected identifier that the filter shows, with its newest frame.
class MonitorTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit MonitorTableModel(tarvek::MonitorViews& views, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // New rows, and one change notice over the rows that got a newer frame.
    void sync();
    void reset();

    // After the view columns: the frame's name, then the identifier's figures
    // (statistics_columns.h); the "Data bits" cell carries its changed bits for the delegate.
    void set_decoding(const tarvek::MonitorDecoding* decoding) { decoding_ = decoding; }
    // Each port's rows are read, and its figures counted, through that port's decoding.
    void set_port_decodings(const tarvek::PortDecodings* ports) { ports_ = ports; }
    // Index of a column by its heading, -1 when there is none.
    int column_of(const QString& heading) const;
    // The protected identifier a row stands for, and the row of one (-1: none shown).
    std::optional<std::uint8_t> protected_id(int row) const;
    int row_of(std::uint8_t protected_id) const;
    // Every heading the table may show, in its order.
    static std::vector<std::string> headings();

  private:
    tarvek::MonitorViews& views_;
    const tarvek::MonitorDecoding* decoding_ = nullptr;
    const tarvek::PortDecodings* ports_ = nullptr;
    int rows_ = 0;
};

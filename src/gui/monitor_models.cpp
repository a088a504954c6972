/*
 * Feeds the log view and the table view from the monitor core, reading cell texts on demand
 * instead of storing them. Each model keeps just the extent of the rows it has announced to Qt,
 * which may lag behind the core. sync announces the difference between the two, while reset takes
 * the core's state over as a whole. Columns start with the shared view columns, followed by
 * decoded ones that depend on a description file; code here tells them apart by the offset past
 * column_total().
 */
#include "gui/monitor_models.h"

#include <QColor>

#include <algorithm>

#include "gui/changed_bits_delegate.h"
#include "gui/state_colours.h"
#include "lin/lin_rules.h"
#include "monitor/statistics_columns.h"
#include "monitor/view_columns.h"

namespace {
QVariant column_heading(int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto columns = tarvek::view_columns();
    if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
    const std::string_view name = columns[static_cast<std::size_t>(section)].name;
    // A string_view need not end in a null, so the length is passed along.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

int column_total() {
    return static_cast<int>(tarvek::view_columns().size());
}

// A kind without a colour must give an empty variant. A variant holding an invalid QColor would
// itself be valid, and the cell delegate would fill the background with it.
QVariant tint_of(tarvek::ErrorKind kind) {
    const QColor tint = error_tint(kind);
    return tint.isValid() ? QVariant(tint) : QVariant();
}

// Takes each byte as one character. Text that may hold UTF-8 goes through utf8_of, or one letter
// could come out as several.
QString text_of(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString utf8_of(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Headings of the columns after the view columns of each model.
QVariant extra_heading(int extra, Qt::Orientation orientation, int role, bool table) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || extra < 0) return {};
    // Offset 0 is the frame in both models. In the table offset 1 is therefore identifier column
    // 0, which explains the minus one below.
    if (extra == 0) return QString::fromLatin1(MonitorLogModel::frame_heading);
    if (!table)
        return extra == 1 ? QString::fromLatin1(MonitorLogModel::signals_heading) : QVariant();
    const auto columns = tarvek::identifier_columns();
    if (static_cast<std::size_t>(extra - 1) >= columns.size()) return {};
    const std::string_view name = columns[static_cast<std::size_t>(extra - 1)].name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::vector<std::string> view_headings() {
    std::vector<std::string> all;
    for (const tarvek::ViewColumn& column : tarvek::view_columns())
        all.emplace_back(column.name);
    return all;
}

// The frame and the signals. extra_heading, headings and data rely on this count and order.
constexpr int log_extra_columns = 2;

// The decoding that reads a record: its port's own, else the main one (null: none).
const tarvek::MonitorDecoding* decoding_of(const tarvek::MonitorDecoding* main,
                                           const tarvek::PortDecodings* ports,
                                           const tarvek::LinFrameRecord& record) {
    // Without a main decoding the ports are not asked, as for_port needs it as an argument.
    if (!main || !ports) return main;
    return &ports->for_port(record.port, *main);
}

bool any_file(const tarvek::MonitorDecoding* main, const tarvek::PortDecodings* ports) {
    if (!main) return false;
    return ports ? ports->any_file(*main) : main->has_file();
}
int table_extra_columns() {
    return 1 + static_cast<int>(tarvek::identifier_columns().size());
}
} // namespace

// Rows the core shows already are taken as the starting extent, so they need no insertion signal.
MonitorLogModel::MonitorLogModel(const tarvek::MonitorViews& views, QObject* parent)
    : QAbstractTableModel(parent), views_(views), first_(views.shown_first()),
      end_(views.shown_end()) {}

int MonitorLogModel::rowCount(const QModelIndex& parent) const {
    // first_ and end_ bound a half-open range of positions, so equal values mean an empty log.
    return parent.isValid() ? 0 : static_cast<int>(end_ - first_);
}

int MonitorLogModel::columnCount(const QModelIndex& parent) const {
    // The decoded columns come with a description file: without one the log is as it was.
    const int extra = any_file(decoding_, ports_) ? log_extra_columns : 0;
    return parent.isValid() ? 0 : column_total() + extra;
}

std::optional<std::size_t> MonitorLogModel::log_row(int row) const {
    if (row < 0) return std::nullopt;
    // Positions do not shift when older rows go: with first_ at 100, view row 5 is position 105.
    // After 20 rows are removed the same position is view row 85 - 100 + 100 - 20 + 0 less, so
    // callers must not keep view rows across a sync.
    return views_.shown_row(first_ + static_cast<std::uint64_t>(row));
}

std::optional<std::uint8_t> MonitorLogModel::protected_id(int row) const {
    const auto held = log_row(row);
    // Bus sleeps and wake-ups carry no identifier, so they are sorted out before the record is
    // asked for one.
    if (!held || views_.log().is_bus_sleep(*held)) return std::nullopt;
    const tarvek::LinFrameRecord& record = views_.log().record(*held);
    if (record.is_wakeup()) return std::nullopt;
    return record.protected_id();
}

std::vector<std::string> MonitorLogModel::headings() {
    std::vector<std::string> all = view_headings();
    all.emplace_back(frame_heading);
    all.emplace_back(signals_heading);
    return all;
}

QVariant MonitorLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::BackgroundRole)) return {};
    // A row dropped from the core while the view was paused shows empty until the next sync.
    const auto row = log_row(index.row());
    if (!row) return {};
    const tarvek::LinFrameRecord& record = views_.log().record(*row);
    // The tint depends on the record and not on the column, so the whole row gets the same one.
    if (role == Qt::BackgroundRole) {
        const tarvek::TraceEntry entry = views_.log().entry(*row);
        return tint_of(tarvek::error_kind(record, !entry.is_record(), entry.cut));
    }
    // With, say, 10 view columns, column 9 gives -1, a cell of the log itself, and column 10 gives
    // 0, the frame.
    const int extra = index.column() - column_total();
    if (extra < 0) return text_of(views_.log_cell_text(*row, index.column()));
    // A bus sleep is no frame: nothing to read through the file.
    const tarvek::MonitorDecoding* decoding = decoding_of(decoding_, ports_, record);
    if (!decoding || extra >= log_extra_columns || views_.log().is_bus_sleep(*row)) return {};
    return utf8_of(extra == 0 ? decoding->frame_text(record) : decoding->summary_text(record));
}

QVariant MonitorLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section >= column_total())
        return extra_heading(section - column_total(), orientation, role, false);
    return column_heading(section, orientation, role);
}

// Removals come before insertions, so the new rows are numbered from the row count that is left.
// Only a rising start and a rising end are handled; any other change of the shown rows needs
// reset.
MonitorLogModel::Change MonitorLogModel::sync() {
    Change change;
    const std::uint64_t first = views_.shown_first();
    const std::uint64_t end = views_.shown_end();
    if (first > first_) {
        // Capped at end_, because no more rows can be removed than the view was told of.
        const std::uint64_t gone = std::min(first, end_) - first_;
        // A removal costs the view's header a pass over every row it has, so rows the core
        // dropped a chunk at a time go in one removal once they are a share of the rows
        // (until then they read empty, as rows dropped during a pause do): a log at its
        // limit that keeps taking records then costs each record a constant time.
        const std::uint64_t held = end_ - first_;
        // Were removal_share 8, then of 1000 held rows 124 gone ones would wait (992 < 1000) and
        // 125 would be removed. When nothing is held, gone and held are both 0 and this is still
        // due, so the jump below can happen.
        const bool due = gone == held || gone * removal_share >= held;
        if (gone > 0 && due) {
            beginRemoveRows({}, 0, static_cast<int>(gone - 1));
            // Moved between the begin and end calls, since Qt expects the old row count before and
            // the new one after.
            first_ += gone;
            endRemoveRows();
            change.removed = static_cast<int>(gone);
        }
        // With 100 to 150 shown and the core now starting at 200, the 50 rows are removed and
        // first_ stands at 150. Both ends then jump to 200, so the insertion below counts from
        // there and not from rows that are gone.
        if (due && first_ < first) first_ = end_ = first; // everything shown went while paused
    }
    if (end > end_) {
        // Qt takes the last row inclusively: 5 new rows after 30 are rows 30 to 34.
        beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(end - end_) - 1);
        change.inserted = static_cast<int>(end - end_);
        end_ = end;
        endInsertRows();
    }
    return change;
}

void MonitorLogModel::reset() {
    beginResetModel();
    first_ = views_.shown_first();
    end_ = views_.shown_end();
    endResetModel();
}

MonitorTableModel::MonitorTableModel(tarvek::MonitorViews& views, QObject* parent)
    : QAbstractTableModel(parent), views_(views),
      rows_(static_cast<int>(views.table_shown().size())) {}

int MonitorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MonitorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_total() + table_extra_columns();
}

QVariant MonitorTableModel::data(const QModelIndex& index, int role) const {
    // Rows added since the last sync lie past rows_ and are not read yet. rows_ is the only bound
    // checked, so a shorter table_shown() needs reset before the next read.
    if (!index.isValid() || index.row() >= rows_ ||
        (role != Qt::DisplayRole && role != Qt::BackgroundRole &&
         role != ChangedBitsDelegate::changed_bits_role))
        return {};
    const std::size_t row = views_.table_shown()[static_cast<std::size_t>(index.row())];
    const tarvek::LinFrameRecord& record = views_.table_record(row);
    const int extra = index.column() - column_total();
    if (role == Qt::BackgroundRole) return tint_of(tarvek::error_kind(record));
    if (extra < 0) {
        if (role != Qt::DisplayRole) return {};
        return text_of(views_.table_view_cell_text(row, index.column()));
    }
    const tarvek::MonitorDecoding* decoding = decoding_of(decoding_, ports_, record);
    if (!decoding) return {};
    if (extra == 0)
        return role == Qt::DisplayRole ? utf8_of(decoding->frame_text(record)) : QVariant();
    // The figures are per frame identifier of the row's port, as the records were counted.
    const tarvek::IdentifierFigures* figures =
        decoding->statistics().identifiers().find(record.protected_id() & 0x3F);
    if (!figures) return {};
    const auto columns = tarvek::identifier_columns();
    const tarvek::IdentifierColumn& column = columns[static_cast<std::size_t>(extra - 1)];
    // The raw bytes for the delegate, cut to the frame's data length. They are the same in each
    // identifier column of the row.
    if (role == ChangedBitsDelegate::changed_bits_role)
        return QByteArray(reinterpret_cast<const char*>(figures->changed_bits.data()),
                          figures->data_length);
    return utf8_of(column.text(*figures));
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section >= column_total())
        return extra_heading(section - column_total(), orientation, role, true);
    return column_heading(section, orientation, role);
}

// Searches the headings as shown and gives -1 when none matches, so callers must check before
// using the result as a column.
int MonitorTableModel::column_of(const QString& heading) const {
    for (int c = 0; c < columnCount(); ++c)
        if (headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == heading) return c;
    return -1;
}

std::optional<std::uint8_t> MonitorTableModel::protected_id(int row) const {
    if (row < 0 || row >= rows_) return std::nullopt;
    return views_.table_record(views_.table_shown()[static_cast<std::size_t>(row)]).protected_id();
}

int MonitorTableModel::row_of(std::uint8_t protected_id) const {
    // Stops at the first match, so of two rows with the same identifier the upper one is found.
    for (int row = 0; row < rows_; ++row)
        if (this->protected_id(row) == protected_id) return row;
    return -1;
}

std::vector<std::string> MonitorTableModel::headings() {
    std::vector<std::string> all = view_headings();
    all.emplace_back(MonitorLogModel::frame_heading);
    for (const tarvek::IdentifierColumn& column : tarvek::identifier_columns())
        all.emplace_back(column.name);
    return all;
}

void MonitorTableModel::sync() {
    const int existing = rows_;
    const auto& shown = views_.table_shown();
    // Taking the changes also clears them in the core, so they are fetched even when no row is
    // shown yet.
    const auto changes = views_.take_table_changes();
    if (changes && existing > 0) {
        // The shown rows are in table order: the changed range maps to a range of them.
        const auto begin = shown.begin();
        const auto end = begin + existing;
        // Both ends of the changed range are inclusive. With shown rows 2, 5, 9, 12 and changes
        // from 4 to 9, the bounds are places 1 and 3, so view rows 1 and 2 are refreshed.
        const auto first = std::lower_bound(begin, end, changes->first);
        const auto last = std::upper_bound(begin, end, changes->second);
        if (first < last) {
            // Column 0 (the row's number) never changes.
            Q_EMIT dataChanged(index(static_cast<int>(first - begin), 1),
                               index(static_cast<int>(last - begin) - 1, columnCount() - 1));
        }
    }
    const int now = static_cast<int>(shown.size());
    // New rows are announced at the end of the table. Rows that go, or come in between, need reset
    // instead.
    if (now > existing) {
        beginInsertRows({}, existing, now - 1);
        rows_ = now;
        endInsertRows();
    }
}

void MonitorTableModel::reset() {
    beginResetModel();
    // Pending changes are thrown away: the views read everything again after a reset, and the next
    // sync would otherwise announce them once more.
    views_.take_table_changes();
    rows_ = static_cast<int>(views_.table_shown().size());
    endResetModel();
}

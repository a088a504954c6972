// The views' own menus: right-click on a row (copy, filter, plot, show in the table) and on
// a header (the columns shown and their order), the wall-clock time and the colour legend.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <cstdio>

#include "app/startup_settings.h"
#include "gui/filter_bar.h"
#include "gui/header_columns.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/plot_window.h"
#include "gui/row_menu.h"
#include "gui/state_colours.h"
#include "gui/tarvek_dlg.h"
#include "monitor/view_columns.h"
#include "monitor/wall_clock.h"

namespace {
// The Time column's width in characters for each face of the clock.
constexpr int wall_clock_chars = 26; // "2027-01-03 16:54:52.123456"

// The one index is used on both views and on view_columns(), so Time has to stand at the same
// logical position in all three.
int time_column() {
    return tarvek::view_column_index("Time");
}
} // namespace

void CTarvekDlg::install_view_menus() {
    log_columns_ = new HeaderColumns(log_view_, MonitorLogModel::headings());
    table_columns_ = new HeaderColumns(table_view_, MonitorTableModel::headings());
    for (monitor_List_box* view : {log_view_, table_view_}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](QPoint at) {
            // A scroll area's menu point is on its viewport.
            const QModelIndex index = view->indexAt(at);
            // A right-click below the last row hits no valid index and opens no menu.
            if (index.isValid())
                row_menu(view, index.row())->popup(view->viewport()->mapToGlobal(at));
        });
    }
    const QString legend = error_legend_html();
    figures_label_->setToolTip(legend);
    state_label_->setToolTip(legend);
}

void CTarvekDlg::add_view_options(QMenu* view) {
    view->addSeparator();
    wall_clock_action_ = view->addAction(QStringLiteral("&Wall clock time"));
    wall_clock_action_->setObjectName("action_wall_clock");
    wall_clock_action_->setCheckable(true);
    // toggled fires for a click and for setChecked() alike, so the menu and set_wall_clock_shown()
    // both end in apply_wall_clock().
    connect(wall_clock_action_, &QAction::toggled, this, &CTarvekDlg::apply_wall_clock);
}

// Builds a fresh menu for one row of the given view and leaves showing it to the caller. The menu
// deletes itself on closing, so its pointer must not be kept.
QMenu* CTarvekDlg::row_menu(monitor_List_box* view, int row) {
    auto* menu = new QMenu(this);
    menu->setObjectName("menu_row");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RowMenuActions actions;
    actions.copy = [view] { view->copy_selection(); };
    actions.filter = [this](std::uint8_t pid) { filter_identifier(pid); };
    // Plotting is offered on the same name list that the plot action later draws: a frame without
    // known signals gives an empty list and so false.
    actions.can_plot = [this](std::uint8_t pid) { return !frame_signal_names(pid).isEmpty(); };
    actions.plot = [this](std::uint8_t pid) { open_plot()->plot_all(frame_signal_names(pid)); };
    const bool log = view == log_view_;
    if (log) actions.show_in_table = [this](std::uint8_t pid) { show_in_table(pid); };
    fill_row_menu(*menu, log ? log_model_->protected_id(row) : table_model_->protected_id(row),
                  actions);
    return menu;
}

// Bits 6 and 7 of a protected identifier are parity, so the mask leaves the plain one: 0xC1
// becomes 0x01 and the bar gets "01". The filter is then taken back from the bar, which keeps its
// text and the applied filter in step.
void CTarvekDlg::filter_identifier(std::uint8_t pid) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", pid & 0x3F);
    filter_bar_->set_ids_text(QString::fromLatin1(text));
    set_filter(filter_bar_->filter());
}

// Gives an empty list without a description file or when the file has no frame of this identifier.
QStringList CTarvekDlg::frame_signal_names(std::uint8_t pid) const {
    QStringList names;
    if (!decoding_.has_file()) return names;
    const tarvek::RuntimeTables& tables = decoding_.tables();
    const int frame = tables.find_frame_by_id(pid & 0x3F);
    if (frame < 0) return names;
    for (const tarvek::RtPlacement& placed : tables.frames[static_cast<std::size_t>(frame)].signals)
        names << QString::fromStdString(
            tables.signals[static_cast<std::size_t>(placed.signal)].name);
    return names;
}

void CTarvekDlg::show_in_table(std::uint8_t pid) {
    set_table_shown(true);
    // Paused, the table may not have the row yet: it has it once the views catch up.
    const int row = table_model_->row_of(pid);
    if (row < 0) return;
    table_view_->show_row(row);
    table_view_->setFocus(Qt::OtherFocusReason);
}

// Qt emits toggled on a real change alone, so asking for the state already set does nothing. The
// action must exist, so add_view_options() comes first.
void CTarvekDlg::set_wall_clock_shown(bool shown) {
    wall_clock_action_->setChecked(shown);
}

// Switches the clock in the views, stores the choice and fits the Time column. With a digit 8
// pixels wide the dated form needs 26 * 8 + 12 = 220 pixels; a column already wider keeps its
// width.
void CTarvekDlg::apply_wall_clock(bool shown) {
    views_.set_wall_clock_shown(shown);
    const std::string stored = shown ? "1" : "0";
    if (profile_.get_string(tarvek::tarvek_section, tarvek::key_wall_clock, "") != stored)
        profile_.set_string(tarvek::tarvek_section, tarvek::key_wall_clock, stored);
    const int ch = log_view_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int own =
        tarvek::view_columns()[static_cast<std::size_t>(time_column())].width_chars * ch + 12;
    const int wide = wall_clock_chars * ch + 12;
    for (monitor_List_box* view : {log_view_, table_view_}) {
        // Widened for the date, and back to its own width when it was ours.
        const int now = view->columnWidth(time_column());
        if (shown && now < wide) view->setColumnWidth(time_column(), wide);
        // Exactly the dated width counts as set here; a column dragged to any other width is left
        // alone.
        if (!shown && now == wide) view->setColumnWidth(time_column(), own);
        view->viewport()->update();
    }
    note_wall_clock();
}

bool CTarvekDlg::wall_clock_shown() const {
    return views_.wall_clock_shown();
}

// Tells once that the records carry no wall-clock time. An empty log cannot answer that yet, so
// the flag stays unset and a later call can still tell.
void CTarvekDlg::note_wall_clock() {
    if (!views_.wall_clock_shown() || wall_clock_noted_ || views_.log().empty() ||
        views_.first_wall_time_us())
        return;
    wall_clock_noted_ = true;
    statusBar()->showMessage(
        QStringLiteral("No wall-clock time in this capture: the times are since its first record"),
        10000);
}

/*
 * Holds the markers of the log and ties them to the dock's list, the log view and the menu.
 * Markers are kept by log row number, which stays the same while rows move up in the view, so a
 * jump first translates the number to a view row. Each change to the set of markers ends in
 * changed(), which brings the list and the log's painting up to date. The window has to call sync
 * regularly, for it is there that lost rows and a new filter are noticed.
 */
#include "gui/marker_panel.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>

#include "gui/marker_delegate.h"
#include "gui/marker_model.h"
#include "gui/monitor_list_box.h"
#include "gui/monitor_models.h"
#include "gui/tarvek_dlg.h"

// The window must already have its monitor, log view and log model, since all three are used
// during construction.
MarkerPanel::MarkerPanel(CTarvekDlg& window)
    : QDockWidget(QStringLiteral("Markers"), &window), window_(window) {
    // QMainWindow knows a dock by its object name when it saves and restores a layout, so the name
    // must stay stable.
    setObjectName("markers_dock");
    model_ = new MarkerListModel(markers_, window.monitor(), this);
    list_ = new QTableView(this);
    list_->setObjectName("marker_list");
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click on the note edits it, anywhere else it jumps; F2 edits too.
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The log's font and row height, so the numbers and times read as they do there.
    monitor_List_box* log = window.log_view();
    list_->setFont(log->font());
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(log->verticalHeader()->defaultSectionSize());
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setWordWrap(false);
    // Widths are counted in digits plus 12 pixels: with a digit 8 pixels wide the number column
    // gets 8 * 8 + 12 = 76.
    const int ch = list_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    list_->setColumnWidth(MarkerListModel::number_column, 8 * ch + 12);
    list_->setColumnWidth(MarkerListModel::time_column, 11 * ch + 12);
    list_->setColumnWidth(MarkerListModel::id_column, 5 * ch + 12);
    // Wide enough at its first showing for a short note beside the row's cells.
    connect(this, &QDockWidget::visibilityChanged, this, [this, &window, ch](bool visible) {
        if (!visible || sized_) return;
        // Done once, so a width the user sets later survives hiding and showing the dock.
        sized_ = true;
        window.resizeDocks({this}, {40 * ch + 40}, Qt::Horizontal);
    });
    list_->installEventFilter(this);
    setWidget(list_);
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (const auto number = model_->number_at(index.row())) jump_to(*number);
    });

    MonitorLogModel* log_model = window.log_model();
    // The new delegate is given the one the log view has now. setItemDelegate deletes nothing, and
    // the old delegate is a child of the view, so it stays alive behind this one.
    log->setItemDelegate(new MarkerDelegate(
        log->itemDelegate(),
        [this, log_model](int row) {
            // Spares a log lookup per row while nothing is marked.
            if (markers_.empty()) return false;
            const auto held = log_model->log_row(row);
            return held && markers_.contains(window_.monitor().log().number(*held));
        },
        log));

    window.addDockWidget(Qt::RightDockWidgetArea, this);
    hide();
}

void MarkerPanel::add_actions(QMenu* view) {
    const auto add = [this, view](const QString& text, const char* name, const QKeySequence& keys) {
        QAction* action = view->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    view->addSeparator();
    toggle_action_ = add(QStringLiteral("Toggle &marker"), "action_toggle_marker",
                         QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(toggle_action_, &QAction::triggered, this, &MarkerPanel::toggle_current);
    connect(add(QStringLiteral("Ne&xt marker"), "action_next_marker",
                QKeySequence(Qt::CTRL | Qt::Key_Period)),
            &QAction::triggered, this, [this] { go(true); });
    connect(add(QStringLiteral("Previous ma&rker"), "action_previous_marker",
                QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, this, [this] { go(false); });
    // The dock's own checkable action, which follows the dock's visibility even when it is closed
    // by its title bar.
    QAction* list = toggleViewAction();
    list->setText(QStringLiteral("Mar&kers"));
    list->setObjectName("action_markers");
    view->addAction(list);
}

// While the log view is hidden nothing counts as selected, so toggling cannot mark a row the user
// does not see. A row that the view still shows but the log has dropped has no number either.
std::optional<std::uint64_t> MarkerPanel::selected_number() const {
    // The current row counts only when selected: the view makes one current on focus alone.
    monitor_List_box* log = window_.log_view();
    const QModelIndex current = log->currentIndex();
    if (!current.isValid() || !log->isVisible() ||
        !log->selectionModel()->isRowSelected(current.row()))
        return std::nullopt;
    const auto held = window_.log_model()->log_row(current.row());
    if (!held) return std::nullopt;
    return window_.monitor().log().number(*held);
}

void MarkerPanel::toggle_current() {
    const auto number = selected_number();
    if (!number) {
        tell("Select a row of the log to mark it");
        return;
    }
    const bool set = markers_.toggle(*number);
    changed();
    tell(tarvek::marker_toggled_text(*number, set));
}

void MarkerPanel::go(bool forward) {
    const auto found = markers_.next(selected_number(), forward,
                                     [this](std::uint64_t number) { return shown(number); });
    if (!found) {
        // The flag tells a log without markers from one whose markers the search could not offer.
        tell(tarvek::no_marker_text(!markers_.empty()));
        return;
    }
    // The list follows after a successful jump. Setting its current index does not activate the
    // row, so this starts no second jump.
    if (jump_to(*found))
        if (const auto index = markers_.index_of(*found))
            list_->setCurrentIndex(model_->index(static_cast<int>(*index), 0));
}

bool MarkerPanel::jump_to(std::uint64_t number) {
    // Tested before the views are switched: a jump to a hidden row leaves the window as it was.
    if (!shown(number)) {
        tell(tarvek::marker_hidden_text(number));
        return false;
    }
    // The log is where the row is: the table or the signal view gives way to it.
    window_.set_table_shown(false);
    window_.set_signals_shown(false);
    const auto row = view_row_of(number);
    if (!row) {
        // Only a paused log that has not yet shown the row gets here.
        tell("Row " + std::to_string(number) + " is not in the log view yet");
        return false;
    }
    window_.log_view()->show_row(*row);
    return true;
}

void MarkerPanel::sync() {
    // filter_ is not updated while there are no markers, so the first sync after one is added may
    // refresh once without need.
    if (markers_.empty()) return;
    const std::vector<std::uint64_t> dropped =
        markers_.drop_before(window_.monitor().log().dropped());
    if (!dropped.empty()) {
        changed();
        tell(tarvek::markers_dropped_text(dropped));
    }
    if (!(filter_ == window_.monitor().filter())) {
        // Remembered before the refresh; without this the list would be refreshed at each tick.
        filter_ = window_.monitor().filter();
        model_->refresh();
    }
}

void MarkerPanel::clear() {
    if (markers_.empty()) return;
    markers_.clear();
    changed();
}

// Binary search for the first view row that is not older than the number. With rows numbered 5, 8
// and 12, looking for 8 tries row 1, then row 0, and ends at 1. Looking for 9 ends at row 2, whose
// number is 12, so the check after the loop returns nothing.
std::optional<int> MarkerPanel::view_row_of(std::uint64_t number) const {
    // The view's rows are in log order; rows the log dropped before the view was told come
    // first and count as older.
    const MonitorLogModel* log_model = window_.log_model();
    const tarvek::LogStore& log = window_.monitor().log();
    const auto older = [&](int row) {
        const auto held = log_model->log_row(row);
        return !held || log.number(*held) < number;
    };
    int low = 0;
    int high = log_model->rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (older(mid))
            low = mid + 1;
        else
            high = mid;
    }
    // All rows of the view are older, so the number has not reached it yet.
    if (low == log_model->rowCount()) return std::nullopt;
    const auto held = log_model->log_row(low);
    if (!held || log.number(*held) != number) return std::nullopt;
    return low;
}

// Asks the log and the filter, not the view's model, so it can be true for a row that the next
// model sync has still to bring. That is why jump_to also checks view_row_of.
bool MarkerPanel::shown(std::uint64_t number) const {
    const tarvek::MonitorViews& views = window_.monitor();
    const auto row = views.log().row_of(number);
    return row && views.shows(*row);
}

void MarkerPanel::tell(const std::string& text) {
    // The time is in milliseconds: the text stays for 10 seconds unless another replaces it.
    window_.statusBar()->showMessage(QString::fromStdString(text), 10000);
}

void MarkerPanel::changed() {
    model_->reset();
    // The log's model has not changed and signals nothing, so its visible rows are repainted by
    // hand.
    window_.log_view()->viewport()->update();
}

bool MarkerPanel::eventFilter(QObject* watched, QEvent* event) {
    // Delete in the list removes the selected marker (a note being edited has the keys).
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (const auto number = model_->number_at(list_->currentIndex().row())) {
            // The number comes from the list and is therefore marked, so toggling can only remove
            // it; hence the fixed false below.
            markers_.toggle(*number);
            changed();
            tell(tarvek::marker_toggled_text(*number, false));
        }
        // Delete is consumed even when no row is current.
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

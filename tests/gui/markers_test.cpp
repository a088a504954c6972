// The markers of the log: set, listed with a note, jumped to, dropped with their rows, passed
// by under a filter, cleared.
#include "main_window_fixture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <vector>

#include "gui/capture_open.h"
#include "gui/filter_bar.h"
#include "gui/find_bar.h"
#include "gui/marker_delegate.h"
#include "gui/marker_model.h"
#include "gui/marker_panel.h"
#include "gui/monitor_list_box.h"

namespace {

using namespace tarvek::test;

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";

class MarkersTest : public MainWindowTest {
  protected:
    // A shown window whose log holds one frame per identifier, in order.
    CTarvekDlg& start_with(const std::vector<std::uint8_t>& ids, const std::string& ini = quiet) {
        CTarvekDlg& w = start(ini);
        std::vector<tarvek::TraceEntry> entries;
        for (std::size_t i = 0; i < ids.size(); ++i)
            entries.push_back(tarvek::TraceEntry{
                frame(ids[i], {ids[i]}, static_cast<std::int64_t>(1'000'000 * i))});
        w.append_records(entries);
        w.show();
        return w;
    }
    MarkerPanel& panel() const { return *window->markers(); }
    int selected() const { return window->log_view()->currentIndex().row(); }
    QString status() const { return window->statusBar()->currentMessage(); }
    QString listed(int row, int column) const {
        return panel().model()->index(row, column).data().toString();
    }
    // Selected as a click would, whatever modifiers an earlier key left pressed.
    void select_row(int row) {
        window->log_view()->selectionModel()->setCurrentIndex(window->log_model()->index(row, 0),
                                                              QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    }
    void mark_view_row(int row) {
        select_row(row);
        action("action_toggle_marker")->trigger();
    }
    // The colour at the left edge of a log view row, as painted.
    QColor edge_of(int row) const {
        monitor_List_box* log = window->log_view();
        const QImage image = log->viewport()->grab().toImage();
        const QRect cell = log->visualRect(window->log_model()->index(row, 0));
        return image.pixelColor(1, cell.center().y());
    }
};

TEST_F(MarkersTest, ToggleListJumpNextAndPreviousSelectTheMarkedRows) {
    CTarvekDlg& w = start_with({0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
    QTableView* list = panel().list();
    EXPECT_FALSE(panel().isVisible());
    action("action_markers")->trigger();
    EXPECT_TRUE(panel().isVisible());

    // Nothing selected: nothing to mark, and it is said.
    action("action_toggle_marker")->trigger();
    EXPECT_TRUE(panel().markers().empty());
    EXPECT_EQ(status(), "Select a row of the log to mark it");

    mark_view_row(4);
    EXPECT_EQ(status(), "Marker set on row 4");
    mark_view_row(1);
    ASSERT_EQ(panel().model()->rowCount(), 2);
    EXPECT_EQ(listed(0, MarkerListModel::number_column), "1");
    EXPECT_EQ(listed(0, MarkerListModel::time_column), "0.001000");
    EXPECT_EQ(listed(0, MarkerListModel::id_column), "0x11");
    EXPECT_EQ(listed(1, MarkerListModel::number_column), "4");
    // The note is the user's to edit; the row's own cells are not.
    const QModelIndex note = panel().model()->index(0, MarkerListModel::note_column);
    EXPECT_TRUE(panel().model()->setData(note, "wiper starts", Qt::EditRole));
    EXPECT_EQ(panel().markers().markers()[0].note, "wiper starts");
    EXPECT_FALSE(panel().model()->flags(panel().model()->index(0, 0)) & Qt::ItemIsEditable);
    // A double click edits the note, and jumps from any other cell.
    const auto double_click = [list](int row, int column) {
        const QPointF at = list->visualRect(list->model()->index(row, column)).center();
        const QPointF global = list->viewport()->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
    };
    w.log_view()->clearSelection();
    double_click(1, MarkerListModel::note_column);
    QLineEdit* editor = list->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "");
    EXPECT_FALSE(w.log_view()->selectionModel()->hasSelection());
    QTest::keyClick(editor, Qt::Key_Escape);
    double_click(1, MarkerListModel::time_column);
    EXPECT_EQ(selected(), 4);

    // The marked rows carry the bar at the left edge; the others do not.
    w.log_view()->clearSelection();
    EXPECT_EQ(edge_of(1), MarkerDelegate::bar_colour());
    EXPECT_EQ(edge_of(4), MarkerDelegate::bar_colour());
    EXPECT_NE(edge_of(2), MarkerDelegate::bar_colour());

    // Next and previous from the selected row, round the log; following stops as with Find.
    w.log_view()->follow();
    select_row(2);
    action("action_next_marker")->trigger();
    EXPECT_EQ(selected(), 4);
    EXPECT_FALSE(w.log_view()->following());
    EXPECT_EQ(list->currentIndex().row(), 1);
    action("action_next_marker")->trigger();
    EXPECT_EQ(selected(), 1);
    action("action_previous_marker")->trigger();
    EXPECT_EQ(selected(), 4);
    EXPECT_EQ(action("action_next_marker")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
    EXPECT_EQ(action("action_previous_marker")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // Enter in the list selects the row in the log, the table giving way to it.
    w.set_table_shown(true);
    w.log_view()->follow();
    list->setFocus();
    list->setCurrentIndex(panel().model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(w.table_shown());
    EXPECT_EQ(selected(), 1);
    EXPECT_FALSE(w.log_view()->following());

    // Ctrl+M on a marked row clears it; Delete in the list removes the selected one.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(status(), "Marker cleared from row 1");
    ASSERT_EQ(panel().model()->rowCount(), 1);
    list->setCurrentIndex(panel().model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(panel().markers().empty());
    EXPECT_EQ(panel().model()->rowCount(), 0);
    action("action_next_marker")->trigger();
    EXPECT_EQ(status(), "No markers set (Ctrl+M)");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The keys that select a found or marked row are pressed with Ctrl or Shift held: the row is
// selected alone, not added to the selection or spanned to from the last one.
TEST_F(MarkersTest, KeysWithModifiersSelectTheRowAlone) {
    CTarvekDlg& w = start_with({0x10, 0x11, 0x10, 0x12, 0x10});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (int row : {1, 3})
        mark_view_row(row);
    const auto selected_rows = [&w] {
        std::vector<int> rows;
        for (const QModelIndex& index : w.log_view()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QTest::keyClick(&w, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(selected_rows(), std::vector<int>{1});
    QTest::keyClick(&w, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(selected_rows(), std::vector<int>{3});
    w.find_bar()->open();
    w.find_bar()->text_edit()->setText("0x10");
    QTest::keyClick(&w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selected_rows(), std::vector<int>{2});
}

TEST_F(MarkersTest, AMarkerGoesWithItsDroppedRowAndIsToldOnce) {
    // The smallest log: two chunks of 4096 rows; a third chunk drops the first.
    std::vector<std::uint8_t> ids(8192);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<std::uint8_t>(i % 60);
    CTarvekDlg& w = start_with(ids, std::string(quiet) + "[Tarvek]\nLog limit=8192\n");
    mark_view_row(5);
    mark_view_row(5000);
    mark_view_row(8000);
    std::vector<tarvek::TraceEntry> more(4096, tarvek::TraceEntry{frame(0x3a, {1}, 9'000'000)});
    w.append_records(more);
    ASSERT_EQ(w.monitor().log().dropped(), 4096u);
    w.refresh_views();
    EXPECT_EQ(status(), "Marker on row 5 removed: its row was dropped from the log");
    ASSERT_EQ(panel().model()->rowCount(), 2);
    EXPECT_EQ(listed(0, MarkerListModel::number_column), "5000");
    w.statusBar()->clearMessage();
    w.refresh_views();
    EXPECT_TRUE(status().isEmpty()) << status().toStdString();

    // The rows left keep their markers where the view now has them.
    ASSERT_TRUE(panel().jump_to(5000));
    EXPECT_EQ(log_text(selected(), "No.").trimmed(), "5000");
    action("action_next_marker")->trigger();
    EXPECT_EQ(log_text(selected(), "No.").trimmed(), "8000");

    // Several at once are counted.
    w.append_records(more);
    w.append_records(more);
    w.refresh_views();
    EXPECT_EQ(status(), "2 markers removed: their rows were dropped from the log");
    EXPECT_TRUE(panel().markers().empty());
}

TEST_F(MarkersTest, MarkedRowsHiddenByTheFilterKeepTheirMarkersAndArePassedBy) {
    CTarvekDlg& w = start_with({0x10, 0x11, 0x10, 0x12});
    for (int row : {0, 1, 3})
        mark_view_row(row);
    w.filter_bar()->ids_edit()->setText("11 12");
    QTest::keyClick(w.filter_bar()->ids_edit(), Qt::Key_Return);
    ASSERT_EQ(w.log_model()->rowCount(), 2);
    w.refresh_views();
    ASSERT_EQ(panel().markers().size(), 3u);
    // The list greys the hidden one; a jump to it says why it does not select it.
    EXPECT_TRUE(panel().model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(panel().model()->index(1, 0).data(Qt::ForegroundRole).isValid());
    w.log_view()->clearSelection();
    EXPECT_FALSE(panel().jump_to(0));
    EXPECT_EQ(status(), "Row 0 is hidden by the filter");
    EXPECT_FALSE(w.log_view()->selectionModel()->hasSelection());
    // The shown marked rows still carry their mark in their new places.
    EXPECT_EQ(edge_of(0), MarkerDelegate::bar_colour());
    EXPECT_EQ(edge_of(1), MarkerDelegate::bar_colour());

    // Next and previous go round the rows shown: row 0 of the log is passed by.
    action("action_next_marker")->trigger();
    EXPECT_EQ(log_text(selected(), "No.").trimmed(), "1");
    action("action_next_marker")->trigger();
    EXPECT_EQ(log_text(selected(), "No.").trimmed(), "3");
    action("action_next_marker")->trigger();
    EXPECT_EQ(log_text(selected(), "No.").trimmed(), "1");

    w.filter_bar()->ids_edit()->setText("13");
    QTest::keyClick(w.filter_bar()->ids_edit(), Qt::Key_Return);
    action("action_previous_marker")->trigger();
    EXPECT_EQ(status(), "Every marked row is hidden by the filter");

    // The filter gone, every marker is there to go to.
    w.filter_bar()->ids_edit()->clear();
    QTest::keyClick(w.filter_bar()->ids_edit(), Qt::Key_Return);
    w.log_view()->clearSelection();
    action("action_next_marker")->trigger();
    EXPECT_EQ(selected(), 0);
}

TEST_F(MarkersTest, ClearWindowAndOpeningACaptureClearTheMarkers) {
    CTarvekDlg& w = start_with({0x10, 0x11});
    mark_view_row(0);
    action("action_clear_window")->trigger();
    EXPECT_TRUE(panel().markers().empty());
    EXPECT_EQ(panel().model()->rowCount(), 0);

    w.append_records(std::vector<tarvek::TraceEntry>{tarvek::TraceEntry{frame(0x10, {1}, 0)}});
    mark_view_row(0);
    put(dir / "bus.csv", "No.,Time,Port,State,Checksum model,Header,Data,Checksum\r\n"
                         "0,12.0,COM 1,,classic,00 55 50,01,fe\r\n");
    CaptureOpen* open = w.open_capture(QString::fromStdString((dir / "bus.csv").string()));
    ASSERT_TRUE(open);
    while (open->step()) {
    }
    w.sync_views();
    EXPECT_TRUE(panel().markers().empty());
    // The capture's row is no marked row.
    EXPECT_NE(edge_of(0), MarkerDelegate::bar_colour());
}

} // namespace

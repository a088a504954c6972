// The views' own menus as a user meets them: right-click on a row (copy, filter this
// identifier, plot this frame's signals, show in the table), the header's columns kept in the
// profile, the Time column on the wall clock, and the tints of the error kinds.
#include "main_window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "capture/capture_reader.h"
#include "capture/capture_record.h"
#include "capture/csv_writer.h"
#include "capture/pcapng_writer.h"
#include "gui/capture_open.h"
#include "gui/filter_bar.h"
#include "gui/header_columns.h"
#include "gui/monitor_list_box.h"
#include "gui/plot_window.h"
#include "monitor/error_kind.h"
#include "monitor/wall_clock.h"
#include "plot/series.h"

namespace {

using namespace tarvek::test;
using tarvek::LinFrameRecord;
using tarvek::TraceEntry;

// Tests that need more settings append a [Tarvek] section to this text, so it has to end with a
// line break.
constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";
constexpr std::int64_t ms = 1'000'000; // the window's clock counts nanoseconds
// Built from the source directory, so the file is found whatever directory the tests are run from.
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";
// 2027-01-03 16:54:52.123456 UTC
constexpr std::int64_t capture_start_us = 1'798'995'292'123'456;

// The helpers work on the window of the base fixture, so a test calls start before fill_log. The
// rows that fill_log makes are counted on by number in the tests: a change of their order or count
// has to be carried into those row numbers.
class ViewMenusTest : public MainWindowTest {
  protected:
    // Frames of 0x10 and 0x20 taking turns, a bus sleep after them.
    void fill_log() {
        // Even rows 0, 2 and 4 hold 0x10, odd rows 1, 3 and 5 hold 0x20. The first data byte is
        // the row number, and the times run from 10 ms to 60 ms. The bus sleep becomes row 6 and
        // the wake-up row 7, eight rows in all.
        std::vector<TraceEntry> entries;
        for (int i = 0; i < 6; ++i)
            entries.push_back({frame(i % 2 ? 0x20 : 0x10, {static_cast<std::uint8_t>(i), 0, 0, 0},
                                     (i + 1) * 10 * ms)});
        // A bus sleep is told by the kind of its entry and not by its record, so only the port and
        // the time are filled in here.
        TraceEntry sleep;
        sleep.kind = TraceEntry::Kind::bus_sleep;
        sleep.record.port = 1;
        sleep.record.time_stamp = 100 * ms;
        entries.push_back(sleep);
        // The wake-up is carried by the record itself, and the entry keeps its default kind. The
        // time is set afterwards to put it behind the bus sleep.
        TraceEntry wakeup{tarvek::wakeup_record(1)};
        wakeup.record.time_stamp = 110 * ms;
        entries.push_back(wakeup);
        window->append_records(entries);
    }
    // Actions are looked up by object name and not by their text, so a label can be reworded
    // without touching the tests.
    QAction* item(QMenu* menu, const char* name) const {
        QAction* found = menu->findChild<QAction*>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Gives the headings as the user sees them, from left to right. The loop goes over places on
    // screen and asks the header which column stands there, so a column dragged to the front comes
    // first in the list, and hidden ones are left out.
    QStringList visible_headings(monitor_List_box* view) const {
        QStringList headings;
        const QHeaderView* header = view->horizontalHeader();
        for (int place = 0; place < header->count(); ++place) {
            const int logical = header->logicalIndex(place);
            if (!header->isSectionHidden(logical))
                headings << view->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return headings;
    }
    // Asks the model and not the header, so columns moved or hidden by the user change nothing
    // here. That makes it the reference for the default layout and for what a copy has to contain.
    static QStringList all_headings(monitor_List_box* view) {
        QStringList headings;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            headings << view->model()->headerData(c, Qt::Horizontal).toString();
        return headings;
    }
};

TEST_F(ViewMenusTest, RowMenuFiltersTheIdentifierAndShowsItInTheTable) {
    CTarvekDlg& w = start(quiet);
    fill_log();
    ASSERT_EQ(w.log_model()->rowCount(), 8);
    ASSERT_EQ(log_text(1, "ID"), "0x20");

    // "Show in table" switches to the table with that identifier's row selected.
    QMenu* menu = w.row_menu(w.log_view(), 1);
    item(menu, "action_row_show_in_table")->trigger();
    EXPECT_TRUE(w.table_shown());
    const QModelIndex current = w.table_view()->currentIndex();
    // The checks below use the row of this index, so the test stops here when nothing is current.
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(table_text(current.row(), "ID"), "0x20");
    EXPECT_TRUE(w.table_view()->selectionModel()->isRowSelected(current.row()));
    w.set_table_shown(false);

    // "Filter this identifier" sets the filter bar and applies it to both views.
    item(w.row_menu(w.log_view(), 1), "action_row_filter")->trigger();
    // The filter bar holds identifiers in hexadecimal without the 0x, so 0x20 appears as 20.
    EXPECT_EQ(w.filter_bar()->ids_text(), "20");
    // Of the eight rows, 1, 3 and 5 remain. The filter takes away the bus sleep and the wake-up as
    // well as the three frames of 0x10.
    EXPECT_EQ(w.log_model()->rowCount(), 3);
    for (int r = 0; r < w.log_model()->rowCount(); ++r)
        EXPECT_EQ(log_text(r, "ID"), "0x20") << r;
    // The table has one row for an identifier, however many frames of it the log holds.
    EXPECT_EQ(w.table_model()->rowCount(), 1);

    // The table's own menu filters too; it has no "Show in table".
    w.filter_bar()->set_ids_text("");
    // The emptied filter is applied before the table's menu is asked for. With the old one still
    // in force, row 0 of the table would be 0x20 and not 0x10.
    w.set_filter(w.filter_bar()->filter());
    QMenu* table_menu = w.row_menu(w.table_view(), 0);
    // The item is absent here, not just disabled as it is for a bus sleep in the log.
    EXPECT_FALSE(table_menu->findChild<QAction*>("action_row_show_in_table"));
    item(table_menu, "action_row_filter")->trigger();
    EXPECT_EQ(w.filter_bar()->ids_text(), "10");
    EXPECT_EQ(w.log_model()->rowCount(), 3);
}

TEST_F(ViewMenusTest, BusSleepAndWakeUpRowsOfferCopyButNoIdentifierItems) {
    CTarvekDlg& w = start(quiet);
    fill_log();
    // With the description file open, a disabled plot item can only come from the row itself and
    // not from a missing file.
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    for (int row : {6, 7}) { // the bus sleep, the wake-up
        QMenu* menu = w.row_menu(w.log_view(), row);
        EXPECT_TRUE(item(menu, "action_row_copy")->isEnabled());
        for (const char* name :
             {"action_row_filter", "action_row_plot", "action_row_show_in_table"})
            EXPECT_FALSE(item(menu, name)->isEnabled()) << name << " on row " << row;
        // Triggered anyway (a key press), they leave the views alone.
        item(menu, "action_row_filter")->trigger();
        item(menu, "action_row_show_in_table")->trigger();
    }
    EXPECT_EQ(w.filter_bar()->ids_text(), "");
    EXPECT_EQ(w.log_model()->rowCount(), 8);
    EXPECT_FALSE(w.table_shown());
}

TEST_F(ViewMenusTest, RightClicksOpenTheRowAndTheHeaderMenus) {
    CTarvekDlg& w = start(quiet);
    // The row's rectangle is used as the place of the click, so the window is shown first to have
    // the view laid out.
    w.show();
    fill_log();
    monitor_List_box* view = w.log_view();
    const QPoint on_row = view->visualRect(view->model()->index(1, 1)).center();
    // The signal is emitted directly in place of a real mouse click. The test runs on after it and
    // finds the menu still open, so the menu must not hold up the caller until it is closed.
    Q_EMIT view->customContextMenuRequested(on_row);
    QMenu* row = w.findChild<QMenu*>("menu_row");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    item(row, "action_row_filter")->trigger(); // the row clicked: 0x20
    EXPECT_EQ(w.filter_bar()->ids_text(), "20");
    // Closed before the next part, so that the header's menu does not open on top of this one.
    row->close();

    Q_EMIT view->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    QMenu* columns = view->findChild<QMenu*>("menu_columns");
    ASSERT_TRUE(columns);
    EXPECT_TRUE(columns->isVisible());
    columns->close();
}

TEST_F(ViewMenusTest, CopyTakesTheSelectedRowsWithEveryColumnHiddenOrNot) {
    CTarvekDlg& w = start(quiet);
    fill_log();
    // Data is the hidden column, and the last check looks for its bytes in the copied text.
    ASSERT_TRUE(w.log_columns()->set_shown("Data", false));
    w.log_view()->selectRow(2);
    // Emptied first, so that text left by an earlier test cannot be taken for this copy.
    QApplication::clipboard()->clear();
    item(w.row_menu(w.log_view(), 2), "action_row_copy")->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, w.log_view()->selection_text());
    // The copy is a line of headings and a line for the selected row, with tabs between the cells.
    // Skipping empty parts drops the piece behind a closing line break, which would otherwise
    // count as a third line.
    const QStringList lines = copied.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split('\t'), all_headings(w.log_view()));
    // Row 2 was filled with i = 2, hence the first byte 02.
    EXPECT_TRUE(lines[1].contains("02 00 00 00")) << lines[1].toStdString();
}

TEST_F(ViewMenusTest, PlotThisFramesSignalsNeedsTheDescriptionFile) {
    CTarvekDlg& w = start(quiet);
    fill_log();
    // No description file is open yet, so even an ordinary frame has no signals to offer.
    EXPECT_FALSE(item(w.row_menu(w.log_view(), 0), "action_row_plot")->isEnabled());

    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    QMenu* menu = w.row_menu(w.log_view(), 1); // 0x20, DoorLeft_Status
    QAction* plot = item(menu, "action_row_plot");
    ASSERT_TRUE(plot->isEnabled());
    plot->trigger();
    ASSERT_TRUE(w.plot_window());
    // A set, because the test asks which signals are plotted and not in what order.
    std::set<std::string> plotted;
    for (const tarvek::plot::Series& s : *w.plot_window()->series())
        plotted.insert(s.name);
    for (const char* name : {"WindowPosLeft", "DoorLockLeft", "DoorLeftError", "DoorLeftCounter"})
        EXPECT_TRUE(plotted.count(name)) << name;
    EXPECT_FALSE(plotted.count("WindowCmdLeft")); // 0x10's signals are not asked for
    // An identifier the file does not know has no signals to plot.
    w.append_records(std::vector<TraceEntry>{{frame(0x05, {1, 2}, 200 * ms)}});
    // The new frame is the last row. The description file is still open, so only the unknown
    // identifier can disable the item.
    EXPECT_FALSE(item(w.row_menu(w.log_view(), w.log_model()->rowCount() - 1), "action_row_plot")
                     ->isEnabled());
}

TEST_F(ViewMenusTest, HeaderLayoutSurvivesAWindowMadeAgainFromTheProfile) {
    CTarvekDlg& w = start(quiet);
    QHeaderView* header = w.log_view()->horizontalHeader();
    const int id = tarvek::view_column_index("ID");
    // moveSection counts in places on screen while id is a column of the model, so it is converted
    // to its present place first.
    header->moveSection(header->visualIndex(id), 0); // dragged to the front
    ASSERT_TRUE(w.log_columns()->set_shown("Checksum model", false));
    ASSERT_TRUE(w.table_columns()->set_shown("Delta", false));
    // Taken before the window is destroyed, to be compared with the layout of the next one.
    const QStringList log_shown = visible_headings(w.log_view());
    EXPECT_EQ(log_shown.first(), "ID");
    EXPECT_FALSE(log_shown.contains("Checksum model"));
    window.reset(); // closing keeps the layout

    const std::string ini = slurp(dir / "tarvek.ini");
    // The list is in the order on screen, with ID in front, and lacks the column hidden by the
    // user. Frame and Signals are in it although no description file is open and neither is shown:
    // leaving them out would make them look like columns the user had hidden.
    EXPECT_NE(ini.find("Log columns shown=ID,No.,Time,Delta,Port,State,Header,Data,Checksum,"
                       "Frame,Signals"),
              std::string::npos)
        << ini;
    // Started without a profile text, so the window reads what the first one wrote on closing.
    CTarvekDlg& again = start();
    EXPECT_EQ(visible_headings(again.log_view()), log_shown);
    EXPECT_FALSE(visible_headings(again.table_view()).contains("Delta"));
    EXPECT_TRUE(visible_headings(again.table_view()).contains("Time"));

    // The decoded columns come with a description file in their stored places.
    ASSERT_TRUE(again.open_description_file(QString::fromStdString(demo_ldf)));
    QStringList with_file = log_shown;
    with_file << "Frame"
              << "Signals";
    EXPECT_EQ(visible_headings(again.log_view()), with_file);
    again.close_description_file();
    // Closing the file takes the two decoded columns away again and leaves the user's order and
    // hidden columns as they were.
    EXPECT_EQ(visible_headings(again.log_view()), log_shown);
}

// A row shown on purpose (found, or shown in the table) comes into view whichever columns
// are hidden, the first one too.
TEST_F(ViewMenusTest, AShownRowComesIntoViewWithTheFirstColumnHidden) {
    CTarvekDlg& w = start(quiet);
    // A window 400 pixels high cannot show 500 rows, so row 3 can only be reached by scrolling.
    w.resize(800, 400);
    w.show();
    std::vector<TraceEntry> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back({frame(0x10, {static_cast<std::uint8_t>(i)}, (i + 1) * ms)});
    w.append_records(entries);
    monitor_List_box* view = w.log_view();
    view->follow();
    // Lets pending layout and scrolling finish, so that the view has settled before the column is
    // hidden and the row asked for.
    QCoreApplication::processEvents();
    // Qt's scrollTo does nothing for an index in a hidden column, so a show_row that always used
    // column 0 would leave the view where it is.
    ASSERT_TRUE(w.log_columns()->set_shown("No.", false));
    view->show_row(3);
    QCoreApplication::processEvents();
    // A row scrolled off the top has a negative position and one below the view a position at or
    // past its height, so both limits are checked.
    const int y = view->rowViewportPosition(3);
    EXPECT_GE(y, 0);
    EXPECT_LT(y, view->viewport()->height());
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(3));
}

TEST_F(ViewMenusTest, AGarbageColumnListGivesTheDefaultColumns) {
    // The first list has semicolons and unknown names, the second nothing but commas. Neither
    // names a known column, and taking them literally would leave a view with no columns at all.
    CTarvekDlg& w = start(std::string(quiet) + "[Tarvek]\nLog columns shown=;;bogus,,Nothing\n"
                                               "Table columns shown=,,,\n");
    EXPECT_EQ(visible_headings(w.log_view()), all_headings(w.log_view()));
    EXPECT_EQ(visible_headings(w.table_view()), all_headings(w.table_view()));
    EXPECT_TRUE(w.log_columns()->layout().is_default());
}

TEST_F(ViewMenusTest, HeaderMenuTicksEachColumnAndKeepsTheLastOneShown) {
    CTarvekDlg& w = start(quiet);
    QMenu* menu = w.log_columns()->make_menu(&w);
    QStringList ticked;
    // Entries that cannot be ticked, such as the one for the default columns, are passed over. The
    // heading is read from the action's data, so the visible text of the entry does not matter.
    for (QAction* a : menu->actions())
        if (a->isCheckable() && a->isChecked()) ticked << a->data().toString();
    EXPECT_EQ(ticked, all_headings(w.log_view()));
    // Unticking hides the column.
    for (QAction* a : menu->actions())
        if (a->data().toString() == "Port") a->setChecked(false);
    // setChecked emits toggled but not triggered, so hiding has to follow the tick itself and not
    // the click.
    EXPECT_TRUE(w.log_view()->isColumnHidden(tarvek::view_column_index("Port")));
    delete menu;

    // Down to one column: it stays, and its tick cannot be taken away.
    for (const QString& heading : all_headings(w.log_view()))
        if (heading != "State") w.log_columns()->set_shown(heading, false);
    EXPECT_EQ(visible_headings(w.log_view()), QStringList{"State"});
    // set_shown returns false when it refuses a change. Hiding the last column would leave no
    // header to right-click for getting the others back.
    EXPECT_FALSE(w.log_columns()->set_shown("State", false));
    // A new menu is made now that State is the only column shown, so its entry has to come up
    // disabled.
    QMenu* last = w.log_columns()->make_menu(&w);
    for (QAction* a : last->actions())
        if (a->data().toString() == "State") {
            EXPECT_FALSE(a->isEnabled());
        }
    // "Default columns" brings every column back in its own order.
    last->findChild<QAction*>("action_default_columns")->trigger();
    EXPECT_EQ(visible_headings(w.log_view()), all_headings(w.log_view()));
    delete last;
}

// A capture written with a start on the wall clock, frames 10 ms apart.
void write_pcapng(const std::string& path, int count) {
    // The start is given in microseconds since 1970 and each frame's time in seconds after it.
    // Frame 2 is written at 0.020, which is the start plus 20'000 microseconds. The time stamp
    // inside the frame record stays 0.
    tarvek::PcapngWriter writer(std::fopen(path.c_str(), "wb"), capture_start_us);
    for (int i = 0; i < count; ++i)
        writer.write(frame(0x10, {static_cast<std::uint8_t>(i)}, 0), i * 0.010);
    // The file is read again as soon as this function returns, so it has to be complete here.
    writer.finish();
}

// Returns null when the capture cannot be opened, which the tests check with ASSERT_TRUE.
// Otherwise step is called until it reports that nothing is left, so the log is full on return
// without running the event loop.
CaptureOpen* read_whole(CTarvekDlg& w, const std::string& path) {
    CaptureOpen* open = w.open_capture(QString::fromStdString(path));
    if (!open) return nullptr;
    while (open->step()) {
    }
    return open;
}

TEST_F(ViewMenusTest, WallClockTimeComesFromTheCapturesOwnClock) {
    CTarvekDlg& w = start(quiet);
    const std::string path = (dir / "bus.pcapng").string();
    write_pcapng(path, 3);
    ASSERT_TRUE(read_whole(w, path));
    ASSERT_EQ(w.log_model()->rowCount(), 3);
    // Seconds with six decimals, padded with blanks to eleven characters.
    EXPECT_EQ(log_text(2, "Time"), "   0.020000");

    action("action_wall_clock")->trigger();
    EXPECT_TRUE(w.wall_clock_shown());
    // The expected text comes from the program's own formatter, so what is checked is the moment
    // shown and not the way it is written.
    EXPECT_EQ(log_text(0, "Time"),
              QString::fromStdString(tarvek::wall_clock_text(capture_start_us)));
    EXPECT_EQ(log_text(2, "Time"),
              QString::fromStdString(tarvek::wall_clock_text(capture_start_us + 20'000)));
    // The table's single row for 0x10 shows the latest of the three frames, which is row 2 of the
    // log.
    EXPECT_EQ(table_text(0, "Time"), log_text(2, "Time"));
    // Kept in the profile, and a new window starts with it.
    EXPECT_NE(slurp(dir / "tarvek.ini").find("Wall clock time=1"), std::string::npos);

    // Saved again, the capture keeps its own start (not the time it was opened).
    const std::string saved = (dir / "again.pcapng").string();
    ASSERT_TRUE(w.save_log(QString::fromStdString(saved)));
    std::string error;
    auto reader = tarvek::open_capture(saved, tarvek::CaptureFormat::unknown, error);
    ASSERT_TRUE(reader) << error;
    tarvek::CaptureRecord first;
    ASSERT_TRUE(reader->next(first));
    // Only the sum of origin and first time is compared, however the file divides it. A file
    // without an origin counts as 0 and fails, since the relative time alone is far too small.
    EXPECT_EQ(reader->origin_unix_us().value_or(0) + first.time_us, capture_start_us);

    window.reset();
    CTarvekDlg& again = start();
    EXPECT_TRUE(again.wall_clock_shown());
    // The tick of the menu entry is checked beside the state, as both have to follow the profile.
    EXPECT_TRUE(action("action_wall_clock")->isChecked());
}

TEST_F(ViewMenusTest, ACaptureWithoutWallClockSaysSoOnceAndShowsRelativeTimes) {
    // The wall clock is on before the capture is opened, so the message has to come from opening
    // it and not from switching.
    CTarvekDlg& w = start(std::string(quiet) + "[Tarvek]\nWall clock time=1\n");
    ASSERT_TRUE(w.wall_clock_shown());
    // A CSV holds times relative to its first row only.
    const std::string path = (dir / "bus.csv").string();
    {
        // The block ends the writer's life before the file is opened for reading.
        tarvek::CsvWriter writer(std::fopen(path.c_str(), "wb"));
        for (int i = 0; i < 3; ++i)
            writer.write(frame(0x10, {static_cast<std::uint8_t>(i)}, 0), i * 0.010);
        writer.finish();
    }
    ASSERT_TRUE(read_whole(w, path));
    ASSERT_EQ(w.log_model()->rowCount(), 3);
    EXPECT_EQ(log_text(1, "Time"), "   0.010000");
    EXPECT_TRUE(w.statusBar()->currentMessage().contains("No wall-clock time"))
        << w.statusBar()->currentMessage().toStdString();
    // The message is cleared and the clock switched off and on again. If the notice were given at
    // each switch, it would be back in the status bar.
    w.statusBar()->clearMessage();
    w.set_wall_clock_shown(false);
    w.set_wall_clock_shown(true);
    EXPECT_EQ(w.statusBar()->currentMessage(), ""); // once for this log
}

TEST_F(ViewMenusTest, EachErrorKindHasItsOwnTintAndTheLegendNamesThem) {
    CTarvekDlg& w = start(quiet);
    LinFrameRecord no_answer = frame(0x10, {}, 10 * ms);
    // The states are set by hand. The third frame keeps the state it was made with and stands for
    // a good one, which must have no tint.
    no_answer.state = tarvek::FrameState::no_answer;
    LinFrameRecord checksum = frame(0x20, {1, 2}, 20 * ms);
    checksum.state = tarvek::FrameState::checksum;
    LinFrameRecord good = frame(0x30, {1, 2}, 30 * ms);
    w.append_records(std::vector<TraceEntry>{{no_answer}, {checksum}, {good}});
    // Asks the model for the background of a cell, so nothing has to be painted. An invalid value
    // means that the cell has no tint.
    const auto tint = [&](QAbstractItemModel* model, int row, const char* column) {
        return model->index(row, tarvek::view_column_index(column)).data(Qt::BackgroundRole);
    };
    const QVariant a = tint(w.log_model(), 0, "Data");
    const QVariant b = tint(w.log_model(), 1, "Data");
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_NE(a.value<QColor>().rgb(), b.value<QColor>().rgb());
    EXPECT_FALSE(tint(w.log_model(), 2, "Data").isValid());
    // The table's state cell carries the same tint as the log row.
    EXPECT_EQ(tint(w.table_model(), 0, "State"), a);
    // Each frame has its own identifier, so the rows of the table match those of the log, and the
    // same row number can be used in both.
    EXPECT_EQ(tint(w.table_model(), 1, "State"), b);
    EXPECT_FALSE(tint(w.table_model(), 2, "State").isValid());

    // The tooltip is HTML, so each legend text is escaped in the same way before it is looked for.
    // Its length is passed along so that nothing depends on a closing null character.
    const QString legend = w.findChild<QLabel*>("figures_label")->toolTip();
    for (const tarvek::ErrorKindStyle& style : tarvek::error_kind_styles())
        EXPECT_TRUE(legend.contains(
            QString::fromUtf8(style.legend.data(), static_cast<qsizetype>(style.legend.size()))
                .toHtmlEscaped()))
            << style.legend;
}

} // namespace

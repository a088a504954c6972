/*
 * Drives the plot window with records taken from a virtual bus that runs the demo cluster, and
 * checks the series, cursor, view and exports that result. Records reach a window in two ways: a
 * history callback replays those already held, and add() brings in later ones. Tests give each
 * record its time in seconds, often an invented one, so that spans and ranges can be worked out by
 * hand. Signals are named through the tables converted from the demo file, or as identifier and
 * byte index when no tables are set.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cluster/ldf_convert.h"
#include "device/open_device.h"
#include "frame_records.h"
#include "gui/plot_widget.h"
#include "gui/plot_window.h"
#include "gui_app.h"
#include "ldf/ldf.h"
#include "lin/lin_rules.h"
#include "lin/transceiver_lin.h"

namespace tarvek {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// A stretch of the demo cluster, as the monitor receives it from the virtual bus.
std::vector<LinFrameRecord> demo_traffic(std::size_t count) {
    PortSettings settings;
    settings.device = "virtual:" + demo_ldf + "?master";
    TransceiverEnvironment env;
    env.opener = standard_device_opener();
    env.realtime = false;
    CTransceiver_Lin transceiver(settings, env);
    std::vector<LinFrameRecord> records;
    // Gives up after 5000 turns of at least 1 ms, so a silent bus ends the loop with fewer records
    // than asked. The size is tested only between takes, so callers compare with "at least" and
    // not with an exact count.
    for (int i = 0; i < 5000 && records.size() < count; ++i) {
        test::take_records(transceiver.queue(), records, 64);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return records;
}

class PlotWindowTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, because Qt needs its application object before
    // any widget is built.
    static void SetUpTestSuite() { test::gui_app(); }
    PlotWindowTest() : file(demo_ldf, false), tables(convert_ldf(file)) {}
    ldf::LDF file;
    // Must stay declared after file: members are initialised in declaration order, and the
    // conversion reads file.
    RuntimeTables tables;
};

TEST_F(PlotWindowTest, APlottedSignalShowsItsValueAtTheCursorFromTheHeldRecords) {
    const auto records = demo_traffic(40);
    ASSERT_GE(records.size(), 40u);
    const std::int64_t base = records.front().time_stamp;
    // Time stamps are in nanoseconds, so a record 50,000,000 after the first one lands at 0.05 s.
    auto seconds = [&](const LinFrameRecord& r) { return (r.time_stamp - base) / 1e9; };

    PlotWindow window;
    window.set_tables(&tables);
    // The first half is what the monitor held when the signal was picked; the rest comes live.
    window.set_history([&](const PlotWindow::Visitor& visit) {
        // Replays records 0 to 19, while the loop further down adds from 20 on, so the two ranges
        // do not overlap.
        for (std::size_t i = 0; i < 20; ++i)
            visit(records[i], seconds(records[i]));
    });
    ASSERT_TRUE(window.plot("WindowPosRight"));
    ASSERT_TRUE(window.plot("DoorLockRight"));
    EXPECT_FALSE(window.plot("NoSuchSignal"));
    for (std::size_t i = 20; i < records.size(); ++i)
        window.add(records[i], seconds(records[i]));
    window.refresh();

    const auto* series = window.series();
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->size(), 2u);
    const plot::Series& position = (*series)[0];
    // The third sample is read below, so fewer would put the index out of range.
    ASSERT_GE(position.size(), 4u); // a DoorRight_Status every 50 ms turn
    // The demo's right door stands at 100 % and is locked, as the file's initial values say.
    const double t = position.t[2];
    window.chart()->set_cursor(t);
    // Readouts follow the order in which the signals were plotted: a physical value with its unit,
    // then a logical one as its text.
    EXPECT_EQ(window.chart()->readouts(), (std::vector<std::string>{"100 %", "Locked"}));
    window.resize(800, 500);
    const QImage picture = window.chart()->picture();
    EXPECT_FALSE(picture.isNull());
}

TEST_F(PlotWindowTest, ACursorPlacedWhileFollowingStaysInView) {
    const auto records = demo_traffic(40);
    ASSERT_GE(records.size(), 40u);
    PlotWindow window;
    window.set_tables(&tables);
    window.resize(800, 500);
    ASSERT_TRUE(window.plot("WindowPosRight"));
    // The bus goes on for a minute while the window follows it.
    auto feed = [&](std::size_t from, std::size_t to, double start) {
        // Spaces the records 0.5 s apart from start, whatever their real stamps: 20 records from
        // 50 end at 59.5.
        for (std::size_t i = from; i < to; ++i)
            window.add(records[i], start + 0.5 * static_cast<double>(i - from));
        window.refresh();
    };
    feed(0, 20, 50);
    PlotWidget* chart = window.chart();
    auto* follow = window.findChild<QPushButton*>("button_follow");
    ASSERT_NE(follow, nullptr);
    ASSERT_TRUE(chart->following());
    // A click inside the plot puts the cursor down.
    const QPoint at(chart->width() / 2, chart->height() / 3);
    QTest::mouseClick(chart, Qt::LeftButton, {}, at);
    ASSERT_TRUE(chart->view().cursor);
    // Kept from before the next batch, to be compared with the view after it.
    const double cursor = chart->view().cursor_t;
    EXPECT_FALSE(chart->following());
    EXPECT_FALSE(follow->isChecked());
    // These samples run from 100 to 109.5, far past the cursor. A view still following them would
    // leave the cursor behind, so the two checks below hold only if the click stopped the
    // following.
    feed(20, 40, 100);
    EXPECT_GE(cursor, chart->view().t0);
    EXPECT_LE(cursor, chart->view().t1);
    // Follow again by choice: the view goes to the newest samples.
    follow->click();
    EXPECT_TRUE(chart->following());
    // The second batch starts at 100, so a right edge beyond that shows the view has caught up
    // with it.
    EXPECT_GT(chart->view().t1, 100);
}

TEST_F(PlotWindowTest, TheWindowFieldShowsTheSpanInViewAfterAZoom) {
    const auto records = demo_traffic(40);
    PlotWindow window;
    window.set_tables(&tables);
    window.resize(800, 500);
    ASSERT_TRUE(window.plot("WindowPosRight"));
    for (std::size_t i = 0; i < records.size(); ++i)
        window.add(records[i], 0.5 * static_cast<double>(i));
    window.refresh();
    auto* field = window.findChild<QDoubleSpinBox*>("spin_window");
    ASSERT_NE(field, nullptr);
    PlotWidget* chart = window.chart();
    EXPECT_DOUBLE_EQ(field->value(), 10.0);
    // One notch of the wheel zooms in by a fifth.
    const QPointF at(chart->width() / 2.0, chart->height() / 3.0);
    // An angle delta of 120 is one wheel notch in Qt. The 10 s span shrinks to 10 × 0.8 = 8 s.
    QWheelEvent wheel(at, chart->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the view can be read at once.
    QApplication::sendEvent(chart, &wheel);
    EXPECT_NEAR(chart->view().t1 - chart->view().t0, 8.0, 1e-9);
    // Looser than the check on the view, because a spin box rounds its value to the decimals it
    // shows.
    EXPECT_NEAR(field->value(), 8.0, 1e-3);
    // A view set from code must reach the field as well: 5.5 - 3.0 = 2.5.
    chart->set_view(3.0, 5.5);
    EXPECT_NEAR(field->value(), 2.5, 1e-3);
    // A span typed in applies to the view held still, and to following again.
    field->setValue(4.0);
    EXPECT_NEAR(chart->view().t1 - chart->view().t0, 4.0, 1e-9);
    EXPECT_NEAR(chart->view().t1, 5.5, 1e-9);
    // Following may move the view, but it has to keep the 4 s typed in.
    chart->set_following(true);
    EXPECT_NEAR(chart->view().t1 - chart->view().t0, 4.0, 1e-9);
    EXPECT_NEAR(field->value(), 4.0, 1e-3);
}

TEST_F(PlotWindowTest, WithoutAFileDataBytesOfTheIdentifiersSeenArePlotted) {
    const auto records = demo_traffic(12);
    PlotWindow window;
    // The index is worked out from the element's address, which works because r refers into the
    // vector; a copy would break it.
    for (const LinFrameRecord& r : records)
        window.add(r, 0.01 * (&r - records.data()));
    auto* tree = window.findChild<QTreeWidget*>("tree_signals");
    ASSERT_NE(tree, nullptr);
    // 0x10 (BCM_Command) has four data bytes in the demo.
    EXPECT_TRUE(window.plot("0x10[3]"));
    // Byte indexes start at 0, so four data bytes end at [3] and [4] is refused.
    EXPECT_FALSE(window.plot("0x10[4]"));
    EXPECT_TRUE(window.plot("frames/s"));
    ASSERT_NE(window.series(), nullptr);
    EXPECT_EQ(window.series()->size(), 4u); // the byte, then the three bus figures

    // A capture opened before the window: its records are only held, never added one by one.
    PlotWindow later;
    // With no add() on this window, the length of 0x10 can be learnt only from this replay.
    later.set_history([&](const PlotWindow::Visitor& visit) {
        for (const LinFrameRecord& r : records)
            visit(r, 0.01 * static_cast<double>(&r - records.data()));
    });
    later.set_tables(nullptr);
    EXPECT_TRUE(later.plot("0x10[3]"));
    EXPECT_FALSE(later.plot("0x10[4]"));
    ASSERT_NE(later.series(), nullptr);
    // One series here, as the bus figures were not asked for in this window.
    ASSERT_EQ(later.series()->size(), 1u);
    EXPECT_FALSE(later.series()->front().t.empty());
}

TEST_F(PlotWindowTest, ExportsThePlotAsPngSvgAndItsSamplesAsCsv) {
    PlotWindow window;
    window.set_tables(&tables);
    const auto records = demo_traffic(20);
    window.set_history([&](const PlotWindow::Visitor& visit) {
        for (std::size_t i = 0; i < records.size(); ++i)
            visit(records[i], 0.01 * static_cast<double>(i));
    });
    ASSERT_TRUE(window.plot("AmbientLight"));
    window.chart()->set_view(0, 1);
    // The process id in the name keeps runs at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tarvek-plot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const QString base = QString::fromStdString(dir.string());
    ASSERT_TRUE(window.export_png(base + "/p.png"));
    ASSERT_TRUE(window.export_svg(base + "/p.svg"));
    ASSERT_TRUE(window.export_csv(base + "/p.csv"));
    EXPECT_FALSE(QImage(base + "/p.png").isNull());
    QFile svg(base + "/p.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("AmbientLight [%]"));
    // Reads a CSV back as lines. The newline at the end leaves an empty last piece after the
    // split, which is dropped so that the size is the header plus the data rows. The checks inside
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    auto rows = [&](const QString& name) {
        QFile csv(base + "/" + name);
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = csv.readAll().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    };
    const QList<QByteArray> lines = rows("p.csv");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "time_s,signal,value,unit,text");
    // time_s,AmbientLight,VALUE,%,: the initial raw 128 is 50.39 % through its encoding.
    const QList<QByteArray> fields = lines[1].split(',');
    // Five fields although the text is empty: split keeps the empty piece after the last comma.
    ASSERT_EQ(fields.size(), 5) << lines[1].toStdString();
    EXPECT_EQ(fields[1], "AmbientLight");
    EXPECT_NEAR(fields[2].toDouble(), 50.39, 0.01);
    EXPECT_EQ(fields[3], "%");
    EXPECT_EQ(fields[4], "");
    // A directory that does not exist makes the export return false.
    EXPECT_FALSE(window.export_csv("/nonexistent-dir/p.csv"));

    // The range asked: every sample held by default, else those in view or between cursors;
    // a logical signal's rows carry its text.
    ASSERT_TRUE(window.plot("DoorLockRight"));
    window.chart()->set_view(0.05, 0.12);
    ASSERT_TRUE(window.export_csv(base + "/all.csv"));
    ASSERT_TRUE(window.export_csv(base + "/view.csv", PlotWindow::CsvRange::in_view));
    // Has to come before the cursors are placed, as it checks that a range between cursors is
    // refused without them.
    EXPECT_FALSE(window.export_csv(base + "/none.csv", PlotWindow::CsvRange::between_cursors));
    window.chart()->set_cursor(0.0);
    window.chart()->set_second_cursor(0.1);
    ASSERT_TRUE(window.export_csv(base + "/cursors.csv", PlotWindow::CsvRange::between_cursors));
    const auto all = rows("all.csv"), view = rows("view.csv"), cursors = rows("cursors.csv");
    std::size_t expected_all = 0, expected_view = 0, expected_cursors = 0;
    for (const plot::Series& s : *window.series())
        for (double t : s.t) {
            ++expected_all;
            // Each comparison adds 0 or 1. The view leaves out its right edge while the cursor
            // range takes in both ends: a sample at 0.12 is not in view, but one at 0.1 lies
            // between the cursors.
            expected_view += t >= 0.05 && t < 0.12;
            expected_cursors += t >= 0.0 && t <= 0.1;
        }
    // One line is taken off for the header.
    EXPECT_EQ(static_cast<std::size_t>(all.size()) - 1, expected_all);
    EXPECT_EQ(static_cast<std::size_t>(view.size()) - 1, expected_view);
    EXPECT_EQ(static_cast<std::size_t>(cursors.size()) - 1, expected_cursors);
    // Makes sure the view really cuts samples off; otherwise an export that ignored the range
    // would pass too.
    EXPECT_LT(expected_view, expected_all);
    bool locked = false;
    // One row with the text is enough, so a single match settles it.
    for (const QByteArray& line : all)
        if (line.contains(",DoorLockRight,")) locked = locked || line.endsWith(",Locked");
    EXPECT_TRUE(locked);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace tarvek

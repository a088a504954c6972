#include "main_window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "demo_traffic.h"
#include "gui/checks_model.h"
#include "gui/checks_window.h"
#include "gui/monitor_list_box.h"

namespace tarvek::test {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

using ChecksWindowTest = MainWindowTest;

TEST_F(ChecksWindowTest, FindingsOfTheOpenFileShowWithTheirTableAndAClickShowsTheRecord) {
    CTarvekDlg& w = start();
    w.set_file_shower([](const RuntimeTables&, const ldf::LDF&) {});
    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    std::vector<LinFrameRecord> records = demo_traffic(160);
    ASSERT_EQ(records.size(), 160u);
    // One answer of the left door with a spoilt checksum, as a passive monitor reads it.
    std::size_t spoilt = 0;
    for (std::size_t i = 60; i < records.size() && !spoilt; ++i)
        if ((records[i].header[2] & 0x3F) == 0x20) spoilt = i;
    ASSERT_NE(spoilt, 0u);
    records[spoilt].data[records[spoilt].data_length] ^= 0x01;
    records[spoilt].state = frame_state::timeout;
    records[spoilt].checksum_model = checksum_model::unknown;
    // The first half is in the log before the window opens, the rest comes live.
    w.append_records(std::span(records).first(100));
    ASSERT_NE(action("action_checks"), nullptr);
    action("action_checks")->trigger();
    ChecksWindow* checks = w.checks_window();
    ASSERT_NE(checks, nullptr);
    EXPECT_TRUE(checks->isVisible());
    w.append_records(std::span(records).subspan(100));

    ChecksModel* model = checks->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, ChecksModel::check_column).data().toString(), "checksum");
    EXPECT_EQ(model->index(0, ChecksModel::frame_column).data().toString(), "DoorLeft_Status");
    EXPECT_EQ(model->headerData(ChecksModel::text_column, Qt::Horizontal, Qt::DisplayRole), "Text");
    EXPECT_EQ(checks->schedule_label()->text(), "Schedule table: Normal");
    EXPECT_TRUE(checks->counts_label()->text().startsWith("checksum: 1"))
        << checks->counts_label()->text().toStdString();

    w.set_table_shown(true);
    checks->resize(900, 400);
    QTest::mouseClick(checks->view()->viewport(), Qt::LeftButton, {},
                      checks->view()->visualRect(model->index(0, 0)).center());
    EXPECT_FALSE(w.table_shown());
    const auto row = w.log_model()->log_row(w.log_view()->currentIndex().row());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(w.monitor().log().record(*row).time_stamp, records[spoilt].time_stamp);

    // Restart checks the held log anew: the same one finding.
    QTest::mouseClick(checks->findChild<QPushButton*>("button_restart"), Qt::LeftButton);
    EXPECT_EQ(model->rowCount(), 1);

    // Without a file there is nothing to check against.
    w.close_description_file();
    w.append_records(std::span(records).first(10));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(checks->schedule_label()->text().startsWith("No description file"));
}

} // namespace
} // namespace tarvek::test

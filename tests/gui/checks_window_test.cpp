#include "main_window_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "frame_records.h"
#include "gui/checks_model.h"
#include "gui/checks_window.h"
#include "gui/monitor_list_box.h"

namespace tarvek::test {
namespace {

const std::string demo_ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";

// The demo's table "Normal" as its nodes answer it, `count` records stamped in nanoseconds,
// each header on its slot's deadline and its answer right after it.
std::vector<LinFrameRecord> demo_traffic(std::size_t count) {
    struct Slot {
        std::uint8_t id;
        std::vector<std::uint8_t> data;
        std::int64_t delay_ns;
    };
    const Slot slots[] = {{0x10, {0xe0, 0xf8, 0x80, 0xff}, 10'000'000},
                          {0x20, {0x00, 0xfd, 0x00}, 10'000'000},
                          {0x21, {0xc8, 0xfd}, 10'000'000},
                          {0x30, {0x0c, 0xc4, 0x09, 0xfe, 0x00}, 20'000'000}};
    std::vector<LinFrameRecord> out;
    std::int64_t start = 1'000'000'000;
    for (std::size_t n = 0; n < count; ++n) {
        const Slot& s = slots[n % 4];
        LinFrameRecord r = frame(s.id, s.data, 0);
        r.data[s.data.size()] = enhanced_checksum(r.header[2], s.data);
        r.checksum_model = ChecksumModel::enhanced;
        // 52083 ns a bit at 19200 bit/s; the stamps wander by a few microseconds.
        r.time_stamp = start + static_cast<std::int64_t>(34 + 10 * (s.data.size() + 1)) * 52'083 +
                       static_cast<std::int64_t>(n * 7919 % 7) * 1000;
        out.push_back(r);
        start += s.delay_ns;
    }
    return out;
}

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
    records[spoilt].state = FrameState::timeout;
    records[spoilt].checksum_model = ChecksumModel::unknown;
    // The first half is in the log before the window opens, the rest comes live.
    w.append_records(entries_of(std::span(records).first(100)));
    ASSERT_NE(action("action_checks"), nullptr);
    action("action_checks")->trigger();
    ChecksWindow* checks = w.checks_window();
    ASSERT_NE(checks, nullptr);
    EXPECT_TRUE(checks->isVisible());
    w.append_records(entries_of(std::span(records).subspan(100)));

    ChecksModel* model = checks->model();
    QString rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows += model->index(r, ChecksModel::text_column).data().toString() + "\n";
    ASSERT_EQ(model->rowCount(), 1) << rows.toStdString();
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
    w.append_records(entries_of(std::span(records).first(10)));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(checks->schedule_label()->text().startsWith("No description file"));
}

} // namespace
} // namespace tarvek::test

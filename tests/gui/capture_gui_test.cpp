#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include "app/profile.h"
#include "capture/capture_reader.h"
#include "capture/pcapng_writer.h"
#include "device/open_device.h"
#include "gui/capture_open.h"
#include "gui/monitor_models.h"
#include "gui/replay_dlg.h"
#include "gui/simulate_dlg.h"
#include "gui/tarvek_dlg.h"
#include "gui_app.h"
#include "lin/lin_rules.h"
#include "monitor/row_texts.h"
#include "monitor/view_columns.h"
#include "scratch_dir.h"

namespace {

using tarvek::LinFrameRecord;

LinFrameRecord frame(std::uint8_t id, std::uint8_t value) {
    LinFrameRecord r;
    r.header[1] = tarvek::sync_byte;
    r.header[2] = tarvek::protected_id(id);
    r.data_length = 2;
    r.data[0] = value;
    r.data[1] = 0x5A;
    r.data[2] = tarvek::enhanced_checksum(r.header[2], std::span(r.data, 2));
    r.checksum_model = tarvek::ChecksumModel::enhanced;
    return r;
}

// `count` frames of three identifiers, 10 ms apart.
void write_capture(const std::string& path, int count) {
    tarvek::PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
    for (int i = 0; i < count; ++i)
        writer.write(frame(static_cast<std::uint8_t>(0x10 + i % 3), static_cast<std::uint8_t>(i)),
                     i * 0.010);
    writer.finish();
}

class CaptureWindow : public ::testing::Test {
  protected:
    CaptureWindow()
        : profile_path((tarvek::test::gui_app(), dir.path / "tarvek.ini").string()),
          profile((tarvek::test::write_file(dir.path / "tarvek.ini",
                                            "[Port parameters]\nPort=COM1\n[Devices]\n"
                                            "COM1=virtual\n"),
                   profile_path)),
          window(profile, tarvek::standard_device_opener()) {
        window.set_message_presenter([this](const QString& text) { shown << text; });
        window.set_about_opener([] {});
        window.initialise();
    }
    tarvek::test::ScratchDir dir;
    std::string profile_path;
    tarvek::Profile profile;
    CTarvekDlg window;
    QStringList shown;
};

TEST_F(CaptureWindow, OpenCaptureFillsTheLogAndTableWithTheCapturesTimes) {
    const std::string path = (dir.path / "bus.pcapng").string();
    const int count = 2 * static_cast<int>(CaptureOpen::batch_records) + 5;
    write_capture(path, count);
    CaptureOpen* open = open_capture_into(window.capture_target(), path);
    ASSERT_TRUE(open);
    ASSERT_TRUE(open->progress());
    EXPECT_TRUE(open->step());
    // A batch at a time: the window stays live between them.
    EXPECT_EQ(window.monitor().log().size(), CaptureOpen::batch_records);
    while (open->step()) {
    }
    const auto& log = window.monitor().log();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(log.cell_text(0, tarvek::column::time), "   0.000");
    EXPECT_EQ(log.cell_text(1000, tarvek::column::time), "  10.000");
    EXPECT_EQ(log.cell_text(4, tarvek::column::header), "00 55 11 ");
    EXPECT_EQ(window.monitor().table_size(), 3u);
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
}

// The bus fell asleep and a wake-up roused it: the log shows both, but neither is a frame of
// identifier 0 in the table, the figures or the statistics.
TEST_F(CaptureWindow, ABusSleepAndAWakeupCountForNoIdentifier) {
    const std::string path = (dir.path / "sleep.pcapng").string();
    {
        tarvek::PcapngWriter writer(std::fopen(path.c_str(), "wb"), 1'798'621'200'000'000);
        tarvek::TraceEntry sleep;
        sleep.kind = tarvek::TraceEntry::Kind::bus_sleep;
        LinFrameRecord wake;
        wake.data_length = 1;
        wake.data[0] = tarvek::wakeup_byte;
        writer.write(frame(0x10, 1), 0.0);
        writer.write_entry(sleep, 4.0);
        writer.write(wake, 5.0);
        writer.write(frame(0x10, 2), 5.1);
        ASSERT_TRUE(writer.finish());
    }
    CaptureOpen* open = open_capture_into(window.capture_target(), path);
    ASSERT_TRUE(open);
    while (open->step()) {
    }
    window.sync_views();
    const auto& log = window.monitor().log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log.is_bus_sleep(1));
    const auto cell = [&](int row, const char* column) {
        return window.log_model()
            ->index(row, tarvek::view_column_index(column))
            .data()
            .toString()
            .trimmed();
    };
    EXPECT_EQ(cell(1, "State"), "bus sleep");
    EXPECT_EQ(cell(1, "Header"), "");
    EXPECT_EQ(cell(1, "ID"), "");
    EXPECT_EQ(window.monitor().table_size(), 1u);
    EXPECT_EQ(window.table_model()->rowCount(), 1);
    EXPECT_EQ(window.monitor().figures().total_frames(), 2u);
    const tarvek::IdentifierStatistics& ids = window.decoding().statistics().identifiers();
    EXPECT_EQ(ids.total(), 2u);
    EXPECT_EQ(ids.seen(), std::vector<int>{0x10});
    EXPECT_EQ(ids.find(0x10)->count, 2u);

    // Save As keeps the sleep an event, never a frame of no bytes.
    for (const char* name : {"saved.csv", "saved.pcapng"}) {
        const std::string saved = (dir.path / name).string();
        ASSERT_TRUE(window.save_log(QString::fromStdString(saved)));
        std::string error;
        auto reader = tarvek::open_capture(saved, tarvek::CaptureFormat::unknown, error);
        ASSERT_TRUE(reader) << error;
        std::vector<tarvek::CaptureEvent> events;
        tarvek::CaptureRecord r;
        while (reader->next(r))
            events.push_back(r.event);
        using E = tarvek::CaptureEvent;
        EXPECT_EQ(events, (std::vector{E::none, E::bus_sleep, E::wakeup, E::none})) << name;
    }
}

TEST_F(CaptureWindow, CancelKeepsWhatWasReadAndABadFileIsToldWithItsPlace) {
    const std::string path = (dir.path / "bus.pcapng").string();
    write_capture(path, 3 * static_cast<int>(CaptureOpen::batch_records));
    CaptureOpen* open = open_capture_into(window.capture_target(), path);
    ASSERT_TRUE(open);
    open->step();
    auto* cancel = open->progress()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(open->finished());
    EXPECT_EQ(window.monitor().log().size(), CaptureOpen::batch_records);

    std::string bytes = tarvek::test::read_file(path);
    bytes.resize(200); // the section, the interface and three packets, the fourth one cut
    tarvek::test::write_file(dir.path / "cut.pcapng", bytes);
    open = open_capture_into(window.capture_target(), (dir.path / "cut.pcapng").string());
    ASSERT_TRUE(open);
    while (open->step()) {
    }
    EXPECT_EQ(window.monitor().log().size(), 3u);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("truncated block at byte 192")) << shown[0].toStdString();

    // A file that will not open leaves the views as they were.
    EXPECT_FALSE(open_capture_into(window.capture_target(), (dir.path / "none.pcapng").string()));
    EXPECT_EQ(window.monitor().log().size(), 3u);
    EXPECT_TRUE(shown.last().contains("No such file"));
}

// Any window can take a capture: it is emptied once, after the file opened, and gets every
// record with its time on the window's clock; a file that does not open leaves it untouched.
TEST(CaptureOpenInto, AnyTargetGetsTheRecordsAndTheOutcome) {
    tarvek::test::gui_app();
    tarvek::test::ScratchDir dir;
    const std::string path = (dir.path / "bus.pcapng").string();
    write_capture(path, 3);
    QWidget parent;
    tarvek::SteadyClock& clock = tarvek::SteadyClock::instance();
    int cleared = 0;
    std::vector<tarvek::TraceEntry> got;
    std::vector<std::string> faults, notes;
    CaptureTarget target;
    target.parent = &parent;
    target.clock = &clock;
    target.clear = [&] { ++cleared; };
    target.append = [&](std::span<const tarvek::TraceEntry> entries) {
        got.insert(got.end(), entries.begin(), entries.end());
    };
    target.fault = [&](const std::string& text) { faults.push_back(text); };
    target.status = [&](const std::string& text) { notes.push_back(text); };

    EXPECT_EQ(open_capture_into(target, (dir.path / "none.pcapng").string()), nullptr);
    EXPECT_EQ(cleared, 0);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].rfind("Could not open the capture: ", 0), 0u) << faults[0];

    const std::int64_t before = clock.now();
    CaptureOpen* open = open_capture_into(target, path);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(cleared, 1);
    while (open->step()) {
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].record.data[0], 2);
    EXPECT_GE(got[0].record.time_stamp, before);
    EXPECT_EQ(got[1].record.time_stamp - got[0].record.time_stamp, clock.frequency() / 100);
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_EQ(notes, std::vector<std::string>{"3 records from " + path});
}

TEST_F(CaptureWindow, ReplaySendsTheCaptureOntoTheBusAndTheLogShowsIt) {
    const std::string path = (dir.path / "bus.pcapng").string();
    write_capture(path, 6);
    ReplayDlg dialog(window, path);
    dialog.findChild<QCheckBox*>("check_with_responses")->setChecked(true);
    QTest::mouseClick(dialog.findChild<QPushButton*>("button_start"), Qt::LeftButton);
    ASSERT_TRUE(dialog.replaying());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.replaying(), 5000);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString(); // a bus of its own
    // The echo of the last frame is in once the bus has been quiet past its time-out.
    QTRY_COMPARE_WITH_TIMEOUT(window.monitor().log().size(), std::size_t{6}, 5000);
    const auto& log = window.monitor().log();
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(log.record(i).protected_id(), tarvek::protected_id(0x10 + i % 3)) << i;
        EXPECT_EQ(log.record(i).data[0], i) << i;
        EXPECT_EQ(log.record(i).state, tarvek::FrameState::ok) << i;
    }
}

// Tools that add nodes beside the virtual bus's own say so once, at their first start, and
// run on.
TEST_F(CaptureWindow, ToolsBesideTheVirtualBussOwnNodesWarnOnce) {
    const std::string capture = (dir.path / "bus.pcapng").string();
    write_capture(capture, 3);
    const std::string ldf = TARVEK_SOURCE_DIR "/examples/demo.ldf";
    const auto ini = dir.path / "master.ini";
    tarvek::test::write_file(ini, "[Port parameters]\nPort=COM1\n[Devices]\nCOM1=virtual:" + ldf +
                                      "?master\n");
    tarvek::Profile master_profile(ini.string());
    CTarvekDlg w(master_profile, tarvek::standard_device_opener());
    QStringList seen;
    w.set_message_presenter([&seen](const QString& text) { seen << text; });
    w.set_about_opener([] {});
    w.initialise();
    ASSERT_TRUE(w.transceiver() && w.transceiver()->port_open());

    ReplayDlg replay(w, capture);
    auto* replay_start = replay.findChild<QPushButton*>("button_start");
    for (int turn = 0; turn < 2; ++turn) {
        QTest::mouseClick(replay_start, Qt::LeftButton);
        ASSERT_TRUE(replay.replaying());
        QTRY_VERIFY_WITH_TIMEOUT(!replay.replaying(), 5000);
    }
    ASSERT_EQ(seen.size(), 1) << seen.join(" | ").toStdString();
    EXPECT_TRUE(seen[0].startsWith("The virtual bus runs a master of its own"))
        << seen[0].toStdString();

    SimulateDlg simulate(w, ldf);
    auto* simulate_start = simulate.findChild<QPushButton*>("button_start");
    for (int turn = 0; turn < 2; ++turn) {
        QTest::mouseClick(simulate_start, Qt::LeftButton);
        ASSERT_TRUE(simulate.simulating());
        QTest::mouseClick(simulate_start, Qt::LeftButton);
        ASSERT_FALSE(simulate.simulating());
    }
    ASSERT_EQ(seen.size(), 2) << seen.join(" | ").toStdString();
    EXPECT_TRUE(seen[1].contains("answers with the slaves of")) << seen[1].toStdString();
}

} // namespace

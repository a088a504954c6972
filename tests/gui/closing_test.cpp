// The question when the main window closes on a live log not yet saved.
#include "main_window_fixture.h"

#include "gui/capture_open.h"

namespace {

using namespace tarvek::test;

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";

class ClosingTest : public MainWindowTest {};

// Closing on a live log not saved asks: Save writes it and closes, Discard closes, Cancel (or
// a save that fails) keeps the window open with its bus.
TEST_F(ClosingTest, ClosingOnALiveLogNotSavedAsksFirst) {
    struct Case {
        const char* name;
        CTarvekDlg::UnsavedChoice choice;
        const char* path; // under the test's folder
        bool closes;
    };
    const Case cases[] = {
        {"save", CTarvekDlg::UnsavedChoice::save, "live.csv", true},
        {"discard", CTarvekDlg::UnsavedChoice::discard, "", true},
        {"cancel", CTarvekDlg::UnsavedChoice::cancel, "", false},
        {"save fails", CTarvekDlg::UnsavedChoice::save, "no/such/folder/live.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        CTarvekDlg& w = start(quiet);
        int asked = 0;
        const QString path = *c.path ? QString::fromStdString((dir / c.path).string()) : QString();
        w.set_unsaved_asker([&] {
            ++asked;
            return CTarvekDlg::UnsavedAnswer{c.choice, path};
        });
        w.show();
        // Still in the queue when the window is closed: it belongs to the log offered.
        w.transceiver()->queue().push(frame(0x20, {0x5a}, 1000));
        EXPECT_EQ(w.close(), c.closes);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(w.isVisible(), !c.closes);
        EXPECT_EQ(w.bus_connected(), !c.closes);
        if (c.choice == CTarvekDlg::UnsavedChoice::save && c.closes) {
            EXPECT_NE(slurp(dir / c.path).find("00 55 20"), std::string::npos);
        }
        EXPECT_EQ(messages.size(),
                  c.closes || c.choice == CTarvekDlg::UnsavedChoice::cancel ? 0 : 1)
            << messages.join('\n').toStdString();
        messages.clear();
    }

    // A saved log, or a capture looked at offline, closes without a question.
    window.reset();
    CTarvekDlg& w = start(quiet);
    w.show();
    w.transceiver()->queue().push(frame(0x20, {0x5a}, 1000));
    pump();
    ASSERT_TRUE(w.save_log(QString::fromStdString((dir / "saved.csv").string())));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(unsaved_asked, 0);

    window.reset();
    CTarvekDlg& offline = start(quiet);
    offline.show();
    CaptureOpen* open = offline.open_capture(QString::fromStdString((dir / "saved.csv").string()));
    ASSERT_TRUE(open);
    while (open->step()) {
    }
    ASSERT_TRUE(offline.offline());
    EXPECT_TRUE(offline.close());
    EXPECT_EQ(unsaved_asked, 0);
}

} // namespace

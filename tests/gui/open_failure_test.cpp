/*
 * Starts the main window on three ports that cannot be opened and checks what it tells the user
 * and the state it is left in. Each case writes a settings file that maps COM2 to a bad device,
 * builds a window with the standard opener, and collects its messages while it initialises. The
 * reason must come first and the advice to pick another port second, with a transceiver present
 * but its port closed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/profile.h"
#include "device/open_device.h"
#include "gui/tarvek_dlg.h"
#include "gui_app.h"
#include "scratch_dir.h"

namespace {

// The window opens its port through the same opener as the command line, so a port that
// will not open is told with the path and the system's reason in the window too.
TEST(MainWindowOpenFailure, TheMessageNamesThePathAndTheSystemsReason) {
    tarvek::test::gui_app();
    tarvek::test::ScratchDir dir;
    const std::string bus = (dir.path / "missing.bus").string();
    struct Case {
        std::string device;
        QString reason;
    };
    // The last path is the scratch directory itself, which does exist, so its reason names
    // GetCommState and not CreateFile.
    const std::vector<Case> cases = {
        {"/dev/tarvek-no-such-adapter",
         "CreateFile Invalid Handle value\n/dev/tarvek-no-such-adapter: No such file or directory\n"
         "Plug in the adapter, or choose another device."},
        {"virtual:" + bus, QString::fromStdString("CreateFile Invalid Handle value\n" + bus +
                                                  ": No such file or directory")},
        {"virtual:" + dir.path.string(),
         QString::fromStdString("GetCommState\n" + dir.path.string() + ": Is a directory")},
    };
    for (const Case& c : cases) {
        tarvek::test::write_file(dir.path / "tarvek.ini",
                                 "[Port parameters]\nPort=COM2\nShow welcome dialog on start up=1\n"
                                 "[Devices]\nCOM2=" +
                                     c.device + "\n");
        tarvek::Profile profile((dir.path / "tarvek.ini").string());
        CTarvekDlg window(profile, tarvek::standard_device_opener());
        QStringList shown;
        // Installed before initialise() so that messages raised from there on land in the list.
        window.set_message_presenter([&shown](const QString& text) { shown << text; });
        window.initialise();
        QCoreApplication::processEvents();
        // Stops here on a wrong count, since both entries are indexed next.
        ASSERT_EQ(shown.size(), 2) << c.device;
        EXPECT_EQ(shown[0], c.reason);
        EXPECT_EQ(shown[1], "Could not open communication port 'COM2'\n"
                            "Select communication port in Option->Setup Port");
        ASSERT_TRUE(window.transceiver());
        EXPECT_FALSE(window.transceiver()->port_open());
    }
}

} // namespace

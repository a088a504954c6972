// File > "Save description file as...": the open description file written again by the core
// writer.
#include "main_window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ldf/ldf.h"
#include "ldf/ldf_writer.h"

namespace {

using namespace tarvek::test;

constexpr const char* quiet = "[Port parameters]\nShow welcome dialog on start up=1\n";
const std::string demo_ldf = std::string(TARVEK_SOURCE_DIR) + "/examples/demo.ldf";

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

TEST_F(MainWindowTest, SaveDescriptionFileAsWritesTheOpenFileInTheCanonicalLayout) {
    CTarvekDlg& w = start(quiet);
    int shows = 0;
    w.set_file_shower([&](const tarvek::RuntimeTables&, const tarvek::ldf::LDF&) { ++shows; });
    QAction* save = action("action_save_ldf_as");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), "Save description file as...");
    const QMenu* file_menu = nullptr;
    for (QAction* top : w.menuBar()->actions())
        if (top->text() == "&File") file_menu = top->menu();
    ASSERT_NE(file_menu, nullptr);
    EXPECT_TRUE(file_menu->actions().contains(save)) << "in the File menu";
    EXPECT_FALSE(save->isEnabled()) << "no file is open";

    ASSERT_TRUE(w.open_description_file(QString::fromStdString(demo_ldf)));
    EXPECT_TRUE(save->isEnabled());
    const fs::path out = dir / "demo-copy.ldf";
    ASSERT_TRUE(w.save_description_file(q(out))) << messages.join('\n').toStdString();
    const tarvek::ldf::LDF demo(demo_ldf, false);
    EXPECT_EQ(slurp(out), tarvek::ldf::write_ldf(demo));
    EXPECT_TRUE(messages.isEmpty());

    // A file with errors is not written: the reader left out what it could not take.
    put(dir / "broken.ldf",
        "LIN_description_file;\nNodes { Master: M, 10 ms, 0.1 ms; Slaves: S; }\n"
        "Signals { Speed: 8, 0; }\nFrames { F: 0x12, S, 1 { } }\n");
    ASSERT_TRUE(w.open_description_file(q(dir / "broken.ldf")));
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(w.save_description_file(q(dir / "broken-copy.ldf")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Could not save the description file "))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("error")) << messages[0].toStdString();
    EXPECT_FALSE(fs::exists(dir / "broken-copy.ldf"));

    // The open file gone from the disk: said, and nothing written.
    fs::remove(dir / "broken.ldf");
    EXPECT_FALSE(w.save_description_file(q(dir / "gone-copy.ldf")));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_FALSE(fs::exists(dir / "gone-copy.ldf"));

    w.close_description_file();
    EXPECT_FALSE(save->isEnabled());
}

} // namespace

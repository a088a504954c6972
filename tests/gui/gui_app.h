#pragma once

#include <QApplication>

namespace tarvek::test {

// The one application object of the GUI tests, made before the first widget and left alive
// to the end: tearing Qt down among static destructors is not safe. Run by hand too, the
// tests stay off the desktop.
inline QApplication& gui_app() {
    if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "tarvek_gui_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return *new QApplication(argc, argv);
}

} // namespace tarvek::test

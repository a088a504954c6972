#include "gui/recent_menu.h"

#include <QAction>
#include <QMenu>

void fill_recent_list(QMenu* menu, const std::vector<std::string>& paths,
                      const std::function<void(const QString&)>& open) {
    menu->clear();
    for (const std::string& path : paths) {
        const QString file = QString::fromStdString(path);
        // A "&" in a path is a character, not a menu key.
        QAction* action = menu->addAction(QString(file).replace('&', "&&"));
        QObject::connect(action, &QAction::triggered, menu, [open, file] { open(file); });
    }
    menu->setEnabled(!menu->isEmpty());
}

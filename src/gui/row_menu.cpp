#include "gui/row_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

void fill_row_menu(QMenu& menu, std::optional<std::uint8_t> pid, const RowMenuActions& actions) {
    QAction* copy = menu.addAction(QStringLiteral("&Copy"));
    copy->setObjectName("action_row_copy");
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutVisibleInContextMenu(true);
    QObject::connect(copy, &QAction::triggered, &menu, [run = actions.copy] { run(); });
    const auto add = [&](const QString& text, const char* name,
                         const std::function<void(std::uint8_t)>& run, bool usable) {
        if (!run) return;
        QAction* item = menu.addAction(text);
        item->setObjectName(name);
        item->setEnabled(pid && usable);
        if (pid) QObject::connect(item, &QAction::triggered, &menu, [run, id = *pid] { run(id); });
    };
    menu.addSeparator();
    add(QStringLiteral("&Filter this identifier"), "action_row_filter", actions.filter, true);
    add(QStringLiteral("&Plot this frame's signals"), "action_row_plot", actions.plot,
        pid && actions.can_plot && actions.can_plot(*pid));
    add(QStringLiteral("Show in &table"), "action_row_show_in_table", actions.show_in_table, true);
}

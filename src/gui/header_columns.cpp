/*
 * Keeps a table's header and a stored column layout in step, in both directions. apply() lays the
 * stored layout on the header after a read, a reset or a change in the number of columns; take()
 * reads the header back into the layout after the user drags, shows or hides a column. Columns are
 * matched by heading text, and applying_ keeps the first direction from setting off the second.
 */
#include "gui/header_columns.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

// The view is the QObject parent, so this object is deleted with it.
HeaderColumns::HeaderColumns(QTableView* view, std::vector<std::string> known)
    : QObject(view), view_(view), layout_(std::move(known)) {
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](QPoint at) { make_menu(view_)->popup(header->mapToGlobal(at)); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { take(); });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { apply(); });
}

void HeaderColumns::read(const std::string& text) {
    layout_.read(text);
    apply();
}

// The position in the result is the model's column number, which the header calls the logical
// index. Without a model the list is empty.
std::vector<std::string> HeaderColumns::present() const {
    std::vector<std::string> headings;
    const QAbstractItemModel* model = view_->model();
    for (int c = 0; model && c < model->columnCount(); ++c)
        headings.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
    return headings;
}

void HeaderColumns::apply() {
    QHeaderView* header = view_->horizontalHeader();
    const tarvek::ColumnLayout::Placement placement = layout_.place(present());
    // Each moveSection() below emits sectionMoved. Without the flag, take() would store a
    // half-arranged header over the layout being applied.
    applying_ = true;
    for (std::size_t place = 0; place < placement.order.size(); ++place) {
        const int logical = placement.order[place];
        // Places are filled from left to right, so those already set stay put. The visual index is
        // asked for anew each time because earlier moves shift the rest: for order {2, 0, 1},
        // moving column 2 to place 0 already leaves 0 and 1 where they belong.
        header->moveSection(header->visualIndex(logical), static_cast<int>(place));
    }
    // Unlike the order, this list is indexed by logical column, not by place.
    for (std::size_t c = 0; c < placement.hidden.size(); ++c)
        header->setSectionHidden(static_cast<int>(c), placement.hidden[c]);
    applying_ = false;
}

void HeaderColumns::take() {
    if (applying_) return;
    const QHeaderView* header = view_->horizontalHeader();
    const std::vector<std::string> headings = present();
    std::vector<tarvek::ColumnLayout::Shown> visual;
    for (int place = 0; place < header->count(); ++place) {
        const int logical = header->logicalIndex(place);
        // A section for which the model has no heading cannot be named in the layout and is left
        // out.
        if (logical < 0 || static_cast<std::size_t>(logical) >= headings.size()) continue;
        visual.push_back(
            {headings[static_cast<std::size_t>(logical)], header->isSectionHidden(logical)});
    }
    layout_.take(visual);
}

bool HeaderColumns::set_shown(const QString& heading, bool shown) {
    QHeaderView* header = view_->horizontalHeader();
    const std::vector<std::string> headings = present();
    const auto at = std::find(headings.begin(), headings.end(), heading.toStdString());
    if (at == headings.end()) return false;
    const int logical = static_cast<int>(at - headings.begin());
    // Refuses only when the column is the one still visible: with 5 sections and 4 hidden, 5 - 4 =
    // 1. Hiding a column that is already hidden passes and returns true.
    if (!shown && header->count() - header->hiddenSectionCount() <= 1 &&
        !header->isSectionHidden(logical))
        return false;
    header->setSectionHidden(logical, !shown);
    // Hiding a section emits no sectionMoved, so the layout has to be updated by hand.
    take();
    return true;
}

void HeaderColumns::reset() {
    layout_.read("");
    apply();
}

QMenu* HeaderColumns::make_menu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("menu_columns");
    // popup() returns at once and nobody keeps the pointer, so the menu has to delete itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QHeaderView* header = view_->horizontalHeader();
    const std::vector<std::string> headings = present();
    const bool last_one = header->count() - header->hiddenSectionCount() <= 1;
    for (int place = 0; place < header->count(); ++place) {
        const int logical = header->logicalIndex(place);
        if (logical < 0 || static_cast<std::size_t>(logical) >= headings.size()) continue;
        const QString heading = QString::fromStdString(headings[static_cast<std::size_t>(logical)]);
        // The text as it stands: a heading is no mnemonic.
        QAction* item = menu->addAction(QString(heading).replace('&', QStringLiteral("&&")));
        item->setCheckable(true);
        const bool shown = !header->isSectionHidden(logical);
        // Ticked before the signal is connected, so building the menu does not call set_shown().
        item->setChecked(shown);
        item->setEnabled(!(shown && last_one));
        item->setData(heading);
        connect(item, &QAction::toggled, this,
                [this, heading](bool on) { set_shown(heading, on); });
    }
    menu->addSeparator();
    QAction* reset_item = menu->addAction(QString::fromLatin1(default_text));
    reset_item->setObjectName("action_default_columns");
    connect(reset_item, &QAction::triggered, this, &HeaderColumns::reset);
    return menu;
}

#pragma once

#include <QObject>

#include <string>
#include <vector>

#include "monitor/column_layout.h"

class QMenu;
class QTableView;
class QWidget;

// The columns a monitor view shows and their order, chosen on its header: a right-click
// gives a menu of every column with a tick, a column is dragged to its place. The layout
// holds every column the view may have (monitor/column_layout.h) and is laid on the header
// again whenever the model's columns change (a description file opened or closed). At least
// one column stays shown. Copy and Save As do not follow it: they write every column.
class HeaderColumns final : public QObject {
    Q_OBJECT
  public:
    // `known`: every heading of the view's model, in the model's order.
    HeaderColumns(QTableView* view, std::vector<std::string> known);

    // The profile's text (see ColumnLayout::read), laid on the header at once.
    void read(const std::string& text);
    // What the profile keeps: "" for the default.
    std::string text() const { return layout_.text(); }
    const tarvek::ColumnLayout& layout() const { return layout_; }

    // Shows or hides a column by its heading; hiding the last one shown is refused (false).
    bool set_shown(const QString& heading, bool shown);
    // Every column in the view's own order, all shown.
    void reset();
    // The header's menu: one ticked item per column there now, left to right, the last shown
    // one disabled; then "Default columns". Deleted when closed.
    QMenu* make_menu(QWidget* parent);

    static constexpr const char* default_text = "&Default columns";

  private:
    void apply();
    void take();
    std::vector<std::string> present() const;

    QTableView* view_;
    tarvek::ColumnLayout layout_;
    bool applying_ = false;
};

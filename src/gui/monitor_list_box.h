#pragma once

#include <QTableView>

// A monitor view: a table of fixed-height rows in a fixed-pitch font, so the padded times and
// the hex bytes line up and a million rows scroll without measuring each one.
class monitor_List_box final : public QTableView {
    Q_OBJECT
  public:
    explicit monitor_List_box(QWidget* parent = nullptr);

    // Sets the model and sizes the columns for the texts they hold.
    void set_monitor_model(QAbstractItemModel* model);
};

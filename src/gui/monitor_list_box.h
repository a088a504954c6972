#pragma once

#include <QTableView>

#include <string>
#include <vector>

// A monitor view: a table of fixed-height rows in a fixed-pitch font, so the padded times and
// the hex bytes line up and a million rows scroll without measuring each one.
//
// It follows the newest row only while it is scrolled to the bottom; scrolled up, it stays on
// the rows the user looks at while new ones come (and counts them), until End or Ctrl+End
// (or scrolling back down) makes it follow again. Ctrl+C copies the selected rows.
class monitor_List_box final : public QTableView {
    Q_OBJECT
  public:
    explicit monitor_List_box(QWidget* parent = nullptr);

    // Sets the model and sizes the columns for the texts they hold.
    void set_monitor_model(QAbstractItemModel* model);

    bool following() const { return following_; }
    // Rows that came since the view stopped following.
    int new_rows() const { return new_rows_; }
    // Scrolls to the newest row and follows from now on.
    void follow();
    // Selects a row and shows it, following no more (a found row stays in view).
    void show_row(int row);
    // Told by the window after each model sync.
    void rows_changed(int removed, int inserted);
    // The selected rows as tab-separated text with the header line (empty: none selected).
    QString selection_text() const;
    void copy_selection();

    // Column widths in pixels, for the profile; and back.
    std::vector<int> column_widths() const;
    void set_column_widths(const std::vector<int>& widths);

  Q_SIGNALS:
    void new_rows_changed(int count);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void scrolled(int value);
    // The leftmost column the header shows (columns can be hidden and moved).
    int first_shown_column() const;

    bool following_ = true;
    int new_rows_ = 0;
};

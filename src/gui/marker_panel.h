#pragma once

#include <QDockWidget>

#include <cstdint>
#include <optional>
#include <string>

#include "monitor/log_markers.h"
#include "monitor/monitor_views.h"

class CTarvekDlg;
class MarkerListModel;
class QAction;
class QMenu;
class QTableView;

// The markers of the main window's log: View > "Toggle marker" (Ctrl+M) marks or unmarks the
// selected row, "Next marker" and "Previous marker" (Ctrl+. and Ctrl+,) select the marked rows
// in turn, and this dock ("Markers") lists them with a note each; Enter or a double click
// selects the row in the log and stops following, as Find does. Delete removes the marker.
//
// A marked row the filter hides keeps its marker: the list greys it, a jump to it says so,
// and next and previous pass it by. A marker whose row the log dropped goes, said once in the
// status bar; a cleared log (Clear Window, a capture opened, a new connection) takes them all.
class MarkerPanel final : public QDockWidget {
    Q_OBJECT
  public:
    explicit MarkerPanel(CTarvekDlg& window);

    // The View menu's items of the markers.
    void add_actions(QMenu* view);

    // Marks the selected log row, or clears its marker.
    void toggle_current();
    // Selects the next (or previous) marked row the filter shows, from the selected row.
    void go(bool forward);
    // Selects the row in the log, following no more; false (with a word why) when it cannot.
    bool jump_to(std::uint64_t number);

    // At each view tick: drops the markers of rows the log dropped, greys anew after a filter
    // change.
    void sync();
    void clear();

    const tarvek::LogMarkers& markers() const { return markers_; }
    QTableView* list() const { return list_; }
    MarkerListModel* model() const { return model_; }
    QAction* toggle_action() const { return toggle_action_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The number of the log row selected in the log view, if one is.
    std::optional<std::uint64_t> selected_number() const;
    // The log view's row of a log row number, when the view holds it.
    std::optional<int> view_row_of(std::uint64_t number) const;
    bool shown(std::uint64_t number) const;
    void tell(const std::string& text);
    void changed();

    CTarvekDlg& window_;
    tarvek::LogMarkers markers_;
    MarkerListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QAction* toggle_action_ = nullptr;
    tarvek::ViewFilter filter_; // as the list last greyed its rows
    bool sized_ = false;
};

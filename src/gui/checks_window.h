#pragma once

#include <QWidget>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lin/trace_entry.h"
#include "monitor/conformance_check.h"

class CTarvekDlg;
class ChecksModel;
class QLabel;
class QTableView;

// View > "Checks": the bus, or an opened capture, checked against the open description file
// as the records come: one row per finding, the counts per kind and the schedule table found.
// A click on a row shows its record in the main window's log.
class ChecksWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ChecksWindow(CTarvekDlg& main);
    ~ChecksWindow() override;

    // The records the log takes, as they come. A description file opened or closed since the
    // last batch starts the check anew.
    void add(std::span<const tarvek::TraceEntry> batch);
    // Starts the check anew: over the records the log holds, then over what comes.
    void restart();
    // Selects the record of finding `row` in the main window's log; false when the log no
    // longer holds it.
    bool show_record(int row);

    ChecksModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    QLabel* schedule_label() const { return schedule_label_; }
    QLabel* counts_label() const { return counts_label_; }

  private:
    bool file_changed() const;
    void update_labels();

    CTarvekDlg& main_;
    ChecksModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* schedule_label_ = nullptr;
    QLabel* counts_label_ = nullptr;
    const tarvek::RuntimeTables* tables_ = nullptr;
    std::string path_;
    std::unique_ptr<tarvek::ConformanceCheck> check_;
    std::vector<std::pair<tarvek::Finding, double>> found_;
};

#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/checks_model.h"
#include "lin/trace_entry.h"
#include "monitor/port_checks.h"

class CTarvekDlg;
class QLabel;
class QTableView;

// View > "Checks": the bus, or an opened capture, checked against the open description file
// as the records come: one row per finding, the counts per kind and the schedule table found.
// With several buses each port's frames are checked against that port's own file, and the
// findings, counts and tables name their port. A click on a row shows its record in the log.
class ChecksWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ChecksWindow(CTarvekDlg& main);
    ~ChecksWindow() override;

    // The records the log takes, as they come. A description file opened or closed, or a port
    // turned on or off, since the last batch starts the check anew.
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
    // What is checked against what: a bus (none: the one bus), its file's path and tables.
    struct Source {
        std::optional<std::uint8_t> port;
        std::string path; // "" without a file
        const tarvek::RuntimeTables* tables = nullptr;
        bool operator==(const Source&) const = default;
    };
    std::vector<Source> sources() const;
    void update_labels();
    QString summary_text(const tarvek::CheckSummary& summary) const;

    CTarvekDlg& main_;
    ChecksModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* schedule_label_ = nullptr;
    QLabel* counts_label_ = nullptr;
    std::vector<Source> sources_;
    std::unique_ptr<tarvek::PortChecks> checks_;
    std::vector<ChecksModel::Found> found_;
};

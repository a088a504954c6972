#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class QMenu;

// What a right-click on a row of the log or the table offers, bound to the window. An
// action left empty has no item (the table has no "Show in table").
struct RowMenuActions {
    std::function<void()> copy;                          // the selected rows, as Ctrl+C
    std::function<void(std::uint8_t pid)> filter;        // the filter bar set to the identifier
    std::function<bool(std::uint8_t pid)> can_plot;      // a description file names its signals
    std::function<void(std::uint8_t pid)> plot;          // the plot opened with them
    std::function<void(std::uint8_t pid)> show_in_table; // the table, that identifier's row
};

// Fills `menu` for a row of protected identifier `pid`; a row without one (a bus sleep, a
// wake-up) has its identifier items disabled.
void fill_row_menu(QMenu& menu, std::optional<std::uint8_t> pid, const RowMenuActions& actions);

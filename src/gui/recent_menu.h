#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QMenu;

// Fills a "Recent ..." menu with `paths`, newest first; choosing one calls `open` with it. An
// empty list leaves the menu disabled.
void fill_recent_list(QMenu* menu, const std::vector<std::string>& paths,
                      const std::function<void(const QString&)>& open);

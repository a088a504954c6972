#pragma once

#include "app/app_options.h"

class CTarvekDlg;

// What the command line asks the window to show once it is up: the description file the
// frames are decoded through (the demo's own), then a capture to look at offline.
void open_start_files(CTarvekDlg& window, const tarvek::AppOptions& options);

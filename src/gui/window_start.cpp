/*
 * Opens the description file before the capture, so decoding is ready; absent options are skipped.
 */
#include "gui/window_start.h"

#include "gui/tarvek_dlg.h"

void open_start_files(CTarvekDlg& window, const tarvek::AppOptions& options) {
    if (options.ldf) window.open_description_file(QString::fromStdString(*options.ldf));
    if (options.capture) window.open_capture(QString::fromStdString(*options.capture));
}

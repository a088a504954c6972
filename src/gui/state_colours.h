#pragma once

#include <QColor>
#include <QString>

#include "monitor/error_kind.h"

// The tint of a row by what went wrong with it (monitor/error_kind.h holds the one table of
// kinds and colours), laid translucent over the base colour so it reads on light and on dark
// themes alike. Invalid for a good frame and for the rows that are no frame.
QColor error_tint(tarvek::ErrorKind kind);

// The legend of the tints, for a tooltip: one line per kind, a swatch in its colour.
QString error_legend_html();

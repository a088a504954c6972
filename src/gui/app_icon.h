#pragma once

#include <QIcon>

// The program's icon, drawn rather than loaded: a bus line with a frame on it.
QIcon tarvek_icon();

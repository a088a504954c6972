#pragma once

#include <QPixmap>

// The pictures of the About dialog, drawn in code for Tarvek.

// A LIN header on the wire: break, delimiter, sync 0x55, protected identifier, a data byte.
QPixmap draw_lin_waveform(int width, int height);
// A master and three slaves on one wire.
QPixmap draw_node_cluster(int width, int height);
// A car in side view with its bus running from node to node.
QPixmap draw_vehicle(int width, int height);

#include "gui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {
QPixmap draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 70, 140));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
    // A LIN frame: recessive high, the dominant break, then bits.
    QPen pen(QColor(250, 200, 40), size / 12.0);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    const double u = size / 16.0;
    const QPointF points[] = {{1 * u, 5 * u},  {3 * u, 5 * u},  {3 * u, 11 * u},  {7 * u, 11 * u},
                              {7 * u, 5 * u},  {8 * u, 5 * u},  {8 * u, 11 * u},  {9 * u, 11 * u},
                              {9 * u, 5 * u},  {10 * u, 5 * u}, {10 * u, 11 * u}, {11 * u, 11 * u},
                              {11 * u, 5 * u}, {12 * u, 5 * u}, {12 * u, 11 * u}, {13 * u, 11 * u},
                              {13 * u, 5 * u}, {15 * u, 5 * u}};
    p.drawPolyline(points, static_cast<int>(std::size(points)));
    return pixmap;
}
} // namespace

QIcon tarvek_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(draw(size));
    return icon;
}

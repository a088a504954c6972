#include "gui/about_images.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

const QColor ink(24, 38, 64);
const QColor amber(255, 176, 32);
const QColor signal_green(96, 232, 140);
const QColor paper(244, 247, 251);

QPixmap canvas(int width, int height) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(width, height) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

// One UART byte on the wire: start bit, eight data bits LSB first, stop bit (1 = recessive).
void push_byte(std::vector<int>& bits, int value) {
    bits.push_back(0);
    for (int i = 0; i < 8; ++i)
        bits.push_back((value >> i) & 1);
    bits.push_back(1);
}

} // namespace

QPixmap draw_lin_waveform(int width, int height) {
    QPixmap pm = canvas(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient bg(0, 0, 0, height);
    bg.setColorAt(0, QColor(20, 30, 52));
    bg.setColorAt(1, QColor(34, 52, 86));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, width, height), 8, 8);

    // Identifier 0x10 with its parity bits gives the protected identifier 0x50.
    struct Field {
        const char* label;
        int first;
        int count;
    };
    std::vector<int> bits(3, 1);
    std::vector<Field> fields;
    fields.push_back({"break", int(bits.size()), 13});
    bits.insert(bits.end(), 13, 0);
    fields.push_back({"del", int(bits.size()), 1});
    bits.push_back(1);
    fields.push_back({"sync 0x55", int(bits.size()), 10});
    push_byte(bits, 0x55);
    bits.push_back(1);
    fields.push_back({"PID 0x50", int(bits.size()), 10});
    push_byte(bits, 0x50);
    bits.insert(bits.end(), 2, 1);
    fields.push_back({"data 0xA3", int(bits.size()), 10});
    push_byte(bits, 0xA3);
    bits.insert(bits.end(), 2, 1);

    const qreal margin = 14;
    const qreal bit_w = (width - 2 * margin) / bits.size();
    const qreal high = height * 0.42;
    const qreal low = height * 0.78;

    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (std::size_t i = 0; i <= bits.size(); i += 2)
        p.drawLine(QPointF(margin + i * bit_w, high - 6), QPointF(margin + i * bit_w, low + 4));

    QFont f = p.font();
    f.setPixelSize(std::max(9, height / 9));
    f.setBold(true);
    p.setFont(f);
    for (const Field& field : fields) {
        const QRectF span(margin + field.first * bit_w, height * 0.08, field.count * bit_w,
                          height * 0.22);
        const bool is_break = field.label[0] == 'b';
        p.setPen(Qt::NoPen);
        p.setBrush(is_break ? QColor(amber.red(), amber.green(), amber.blue(), 60)
                            : QColor(255, 255, 255, 22));
        p.drawRoundedRect(span.adjusted(1, 0, -1, 0), 3, 3);
        p.setPen(is_break ? amber : QColor(210, 224, 245));
        if (field.count > 2) p.drawText(span, Qt::AlignCenter, field.label);
    }

    QPainterPath wave;
    wave.moveTo(margin, bits[0] ? high : low);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const qreal y = bits[i] ? high : low;
        if (i > 0 && bits[i] != bits[i - 1]) wave.lineTo(margin + i * bit_w, y);
        wave.lineTo(margin + (i + 1) * bit_w, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(signal_green.red(), signal_green.green(), signal_green.blue(), 70), 5,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    p.setPen(QPen(signal_green, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    return pm;
}

QPixmap draw_node_cluster(int width, int height) {
    QPixmap pm = canvas(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 210, 225), 1));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 8, 8);

    const qreal wire_y = height * 0.55;
    p.setPen(QPen(amber, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(width * 0.08, wire_y), QPointF(width * 0.92, wire_y));

    const char* names[] = {"M", "S1", "S2", "S3"};
    const qreal node_w = width * 0.17;
    const qreal node_h = height * 0.2;
    QFont f = p.font();
    f.setPixelSize(std::max(8, height / 9));
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < 4; ++i) {
        const qreal cx = width * (0.16 + 0.227 * i);
        const bool above = i % 2 == 0;
        const qreal top = above ? height * 0.14 : height * 0.72;
        const QRectF box(cx - node_w / 2, top, node_w, node_h);
        p.setPen(QPen(amber, 2));
        p.drawLine(QPointF(cx, above ? box.bottom() : box.top()), QPointF(cx, wire_y));
        p.setBrush(amber);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(cx, wire_y), 3, 3);
        p.setBrush(i == 0 ? ink : QColor(52, 110, 190));
        p.drawRoundedRect(box, 3, 3);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, names[i]);
    }
    return pm;
}

QPixmap draw_vehicle(int width, int height) {
    QPixmap pm = canvas(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 210, 225), 1));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 8, 8);

    const qreal w = width;
    const qreal h = height;
    const qreal ground = h * 0.78;
    p.setPen(QPen(QColor(180, 190, 205), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w * 0.06, ground + h * 0.1), QPointF(w * 0.94, ground + h * 0.1));

    QPainterPath body;
    body.moveTo(w * 0.08, ground);
    body.lineTo(w * 0.08, h * 0.56);
    body.quadTo(w * 0.09, h * 0.47, w * 0.2, h * 0.45);
    body.lineTo(w * 0.32, h * 0.43);
    body.quadTo(w * 0.42, h * 0.22, w * 0.56, h * 0.22);
    body.lineTo(w * 0.66, h * 0.22);
    body.quadTo(w * 0.76, h * 0.24, w * 0.82, h * 0.43);
    body.quadTo(w * 0.93, h * 0.46, w * 0.93, h * 0.58);
    body.lineTo(w * 0.93, ground);
    body.closeSubpath();
    QLinearGradient paint(0, h * 0.2, 0, ground);
    paint.setColorAt(0, QColor(40, 150, 160));
    paint.setColorAt(1, QColor(20, 96, 112));
    p.setPen(QPen(QColor(14, 70, 84), 1.5));
    p.setBrush(paint);
    p.drawPath(body);

    QPainterPath glass;
    glass.moveTo(w * 0.37, h * 0.43);
    glass.quadTo(w * 0.45, h * 0.28, w * 0.56, h * 0.28);
    glass.lineTo(w * 0.65, h * 0.28);
    glass.quadTo(w * 0.73, h * 0.3, w * 0.77, h * 0.43);
    glass.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(206, 232, 245));
    p.drawPath(glass);

    // The bus inside: one wire from node to node along the body.
    const QPointF nodes[] = {
        {w * 0.16, h * 0.6}, {w * 0.4, h * 0.58}, {w * 0.62, h * 0.58}, {w * 0.86, h * 0.62}};
    p.setPen(QPen(amber, 1.6, Qt::DashLine, Qt::RoundCap));
    p.drawPolyline(nodes, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    for (const QPointF& n : nodes)
        p.drawEllipse(n, 2.6, 2.6);

    for (const qreal cx : {w * 0.27, w * 0.74}) {
        p.setBrush(QColor(38, 42, 50));
        p.drawEllipse(QPointF(cx, ground), h * 0.12, h * 0.12);
        p.setBrush(QColor(170, 178, 190));
        p.drawEllipse(QPointF(cx, ground), h * 0.05, h * 0.05);
    }
    return pm;
}

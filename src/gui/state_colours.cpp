#include "gui/state_colours.h"

namespace {
constexpr int tint_alpha = 90;

QColor colour_of(const tarvek::Rgb& rgb, int alpha = 255) {
    return QColor(rgb.red, rgb.green, rgb.blue, alpha);
}
} // namespace

QColor error_tint(tarvek::ErrorKind kind) {
    const auto rgb = tarvek::error_colour(kind);
    return rgb ? colour_of(*rgb, tint_alpha) : QColor();
}

QString error_legend_html() {
    QString html = QStringLiteral("<b>Row colours</b><table cellspacing=\"2\">");
    for (const tarvek::ErrorKindStyle& style : tarvek::error_kind_styles()) {
        const QString legend =
            QString::fromUtf8(style.legend.data(), static_cast<qsizetype>(style.legend.size()));
        html += QStringLiteral("<tr><td style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;"
                               "</td><td>%2</td></tr>")
                    .arg(colour_of(style.colour).name(), legend.toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

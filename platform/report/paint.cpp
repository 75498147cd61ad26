#include "platform/report/paint.h"

#include "platform/report/measure.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <map>
#include <tuple>

namespace trv::report {

void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMm, const QRectF &highlight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (!highlight.isEmpty()) {
        painter.fillRect(QRectF(highlight.topLeft() * dotsPerMm, highlight.size() * dotsPerMm), QColor(255, 235, 90));
    }

    // Frames and rules: one drawLines call per pen.
    std::map<std::tuple<double, bool>, QList<QLineF>> batches;
    for (const LineOp &l : page.lines)
        batches[{l.width, l.dotted}].append(QLineF(l.p1 * dotsPerMm, l.p2 * dotsPerMm));
    for (const auto &[key, lines] : batches) {
        const auto [width, dotted] = key;
        const double px = width * dotsPerMm;
        // Thin rules stay one device pixel wide on a coarse screen instead of vanishing.
        QPen pen(Qt::black, px < 1.0 ? 0.0 : px, dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setCosmetic(px < 1.0);
        painter.setPen(pen);
        painter.drawLines(lines);
    }

    // The device turns points into pixels at its own resolution; the size is chosen so the
    // glyphs come out at the scale of the page.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double scale = 25.4 * dotsPerMm / double(dpi > 0 ? dpi : 96);
    painter.setPen(Qt::black);
    QHash<QString, QFont> fonts;
    QString lastKey;
    for (const TextOp &t : page.texts) {
        if (t.lines.isEmpty())
            continue;
        const QString key =
            t.family + QString::number(t.pointSize) + QChar(t.bold ? u'b' : u'-') + QChar(t.italic ? u'i' : u'-');
        if (key != lastKey) {
            auto it = fonts.find(key);
            if (it == fonts.end())
                it = fonts.insert(key, reportFont(t.family, t.pointSize * scale, t.bold, t.italic));
            painter.setFont(*it);
            lastKey = key;
        }
        for (const TextLine &l : t.lines)
            painter.drawText(l.baseline * dotsPerMm, l.text);
    }
    painter.restore();
}

} // namespace trv::report

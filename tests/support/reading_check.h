#pragma once
// What a reader would see wrong on a prepared page: a line cut short ("…"), ink outside the
// printable area, two texts whose ink overlaps, and a rule or a frame edge drawn through the
// ink of a text. Each fault comes back as one readable sentence naming the text.
#include "platform/report/measure.h"
#include "platform/report/prepared.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace trv::test {

// The ink box of a printed line, mm: from the cap height to half the descent below the
// baseline, so accents and descenders may touch a neighbour's rule, not its letters.
inline QRectF inkBox(const report::TextOp &t, const report::TextLine &l)
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(47244);
        img.setDotsPerMeterY(47244);
        return img;
    }();
    const QFontMetricsF m(report::reportFont(t.family, t.pointSize, t.bold, t.italic), &device);
    const double px = 1200.0 / 25.4;
    const QString visible = l.text.trimmed();
    if (visible.isEmpty())
        return {};
    const double lead = m.horizontalAdvance(l.text.left(l.text.indexOf(visible.front()))) / px;
    const double w = m.horizontalAdvance(visible) / px;
    const double up = m.capHeight() / px, down = m.descent() / px * 0.5;
    return QRectF(l.baseline.x() + lead, l.baseline.y() - up, w, up + down);
}

// Whether a drawn segment passes through the inside of a box (touching its edge is allowed).
inline bool crosses(const report::LineOp &l, const QRectF &box)
{
    constexpr double kTouch = 0.05; // mm a rule may graze the ink box
    const QRectF inner = box.adjusted(kTouch, kTouch, -kTouch, -kTouch);
    if (inner.isEmpty())
        return false;
    const double x1 = std::min(l.p1.x(), l.p2.x()), x2 = std::max(l.p1.x(), l.p2.x());
    const double y1 = std::min(l.p1.y(), l.p2.y()), y2 = std::max(l.p1.y(), l.p2.y());
    if (std::abs(y2 - y1) < 1e-6) // horizontal rule
        return y1 > inner.top() && y1 < inner.bottom() && x1 < inner.right() && x2 > inner.left();
    if (std::abs(x2 - x1) < 1e-6) // vertical frame edge
        return x1 > inner.left() && x1 < inner.right() && y1 < inner.bottom() && y2 > inner.top();
    // A slanted line: sampled finely enough for a form's strokes.
    for (int i = 0; i <= 200; ++i) {
        const QPointF p = l.p1 + (l.p2 - l.p1) * (i / 200.0);
        if (inner.contains(p))
            return true;
    }
    return false;
}

// Every fault of one page; `inside` is the area the ink must keep to.
inline QStringList readingFaults(const report::PreparedPage &page, const QRectF &inside)
{
    QStringList faults;
    const auto quoted = [](const QString &s) -> QString { return QChar(0x00AB) + s.trimmed() + QChar(0x00BB); };
    QList<std::pair<QRectF, QString>> boxes;
    for (const report::TextOp &t : page.texts) {
        QList<std::pair<QRectF, QString>> own;
        for (const report::TextLine &l : t.lines) {
            if (l.text.endsWith(QChar(0x2026)))
                faults << QStringLiteral("cut: ") + quoted(l.text);
            if (l.text.trimmed().startsWith(u'-') && !t.text.trimmed().startsWith(u'-'))
                faults << QStringLiteral("a line starts with a hyphen: ") + quoted(l.text);
            const QRectF box = inkBox(t, l);
            if (box.isEmpty())
                continue;
            if (!inside.contains(box))
                faults << QStringLiteral("off the page: ") + quoted(l.text);
            // A line drawn past the sides of its own object runs over its rule or its cell.
            constexpr double kOverhang = 0.6; // mm: a narrow mark may stand over its padding
            if (box.left() < t.rect.left() - kOverhang || box.right() > t.rect.right() + kOverhang)
                faults << QStringLiteral("wider than its place: ") + quoted(l.text);
            for (const auto &[other, text] : std::as_const(boxes))
                if (box.intersects(other))
                    faults << quoted(l.text) + QStringLiteral(" overlaps ") + quoted(text);
            for (const report::LineOp &rule : page.lines)
                if (crosses(rule, box))
                    faults << QStringLiteral("a rule at %1,%2–%3,%4 mm runs through ")
                                      .arg(rule.p1.x(), 0, 'f', 1)
                                      .arg(rule.p1.y(), 0, 'f', 1)
                                      .arg(rule.p2.x(), 0, 'f', 1)
                                      .arg(rule.p2.y(), 0, 'f', 1) +
                                  quoted(l.text);
            own.append({box, l.text});
        }
        boxes += own;
    }
    return faults;
}

} // namespace trv::test

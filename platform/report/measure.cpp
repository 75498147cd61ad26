#include "platform/report/measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

constexpr double kDpi = 1200.0;
constexpr double kPxPerMm = kDpi / 25.4;

// The measuring device: 1200 dpi whatever the screen or printer is.
const QPaintDevice *referenceDevice()
{
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(47244);
        img.setDotsPerMeterY(47244);
        return img;
    }();
    return &image;
}

struct FontEntry
{
    QFont font;
    QFontMetricsF metrics;
};

const FontEntry &fontEntry(const QString &family, double pointSize, bool bold, bool italic)
{
    // Lives for the run, like the fonts themselves: never destroyed, so no font is released
    // after the application has gone; the static pointer keeps every entry reachable. Entries
    // are held by pointer so a reference given out stays valid when the hash grows.
    static auto *const cache = new QHash<QString, FontEntry *>;
    const QString key =
        family % u'|' % QString::number(pointSize) % u'|' % (bold ? u'b' : u'-') % (italic ? u'i' : u'-');
    if (FontEntry *e = cache->value(key))
        return *e;
    QFont f = reportFont(family, pointSize, bold, italic);
    auto *e = new FontEntry{f, QFontMetricsF(f, referenceDevice())};
    cache->insert(key, e);
    return *e;
}

double alignedX(int align, double inner, double width)
{
    if (align & Qt::AlignRight)
        return kPadX + inner - width;
    if (align & Qt::AlignHCenter)
        return kPadX + (inner - width) / 2;
    return kPadX;
}

} // namespace

QFont reportFont(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setKerning(true);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

Measured measureText(const TextOp &op)
{
    Measured m;
    if (op.text.isEmpty()) {
        m.height = 2 * kPadY;
        return m;
    }
    const FontEntry &fe = fontEntry(op.family, op.pointSize, op.bold, op.italic);
    const double inner = std::max(0.0, op.rect.width() - 2 * kPadX);
    const double ascent = fe.metrics.ascent() / kPxPerMm;
    const double lineH = fe.metrics.height() / kPxPerMm;

    // One short line: the metrics are enough, no layout needed.
    if (!op.text.contains(u'\n')) {
        const double w = fe.metrics.horizontalAdvance(op.text) / kPxPerMm;
        if (!op.wrap || w <= inner) {
            m.lines.append(TextLine{op.text, QPointF(alignedX(op.align, inner, w), kPadY + ascent)});
            m.lineTops.append(kPadY);
            m.lineBottoms.append(kPadY + lineH);
            m.height = lineH + 2 * kPadY;
            return m;
        }
    }

    QString text = op.text;
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, fe.font, referenceDevice());
    QTextOption option;
    option.setWrapMode(op.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Spaces at the end of a line count (a right-aligned "[name]   " keeps its distance).
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    const double innerPx = op.wrap ? inner * kPxPerMm : 1e9;
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(innerPx);
        line.setPosition(QPointF(0, y));
        QString lineText = text.mid(line.textStart(), line.textLength());
        while (lineText.endsWith(QChar::LineSeparator))
            lineText.chop(1);
        const double w = line.naturalTextWidth() / kPxPerMm;
        const double top = y / kPxPerMm;
        m.lines.append(
            TextLine{lineText, QPointF(alignedX(op.align, inner, w), kPadY + top + line.ascent() / kPxPerMm)});
        m.lineTops.append(kPadY + top);
        m.lineBottoms.append(kPadY + top + line.height() / kPxPerMm);
        y += line.height();
    }
    layout.endLayout();
    m.height = y / kPxPerMm + 2 * kPadY;
    return m;
}

void placeLines(TextOp &op, const Measured &m, bool clip)
{
    op.lines.clear();
    if (m.lines.isEmpty())
        return;
    const double avail = op.rect.height();
    double dy = 0;
    if (m.height < avail) {
        if (op.align & Qt::AlignBottom)
            dy = avail - m.height;
        else if (op.align & Qt::AlignVCenter)
            dy = (avail - m.height) / 2;
    }
    constexpr double kTolerance = 0.3; // a descender may touch the frame
    op.lines.reserve(m.lines.size());
    for (qsizetype i = 0; i < m.lines.size(); ++i) {
        if (clip && i > 0 && dy + m.lineBottoms[i] > avail + kTolerance)
            break;
        const TextLine &l = m.lines[i];
        op.lines.append(TextLine{l.text, op.rect.topLeft() + l.baseline + QPointF(0, dy)});
    }
}

void fontExtents(const TextOp &op, double *ascent, double *descent)
{
    const FontEntry &fe = fontEntry(op.family, op.pointSize, op.bold, op.italic);
    *ascent = fe.metrics.ascent() / kPxPerMm;
    *descent = fe.metrics.descent() / kPxPerMm;
}

void relayoutText(TextOp &op)
{
    placeLines(op, measureText(op), false);
}

} // namespace trv::report

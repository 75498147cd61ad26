#include "platform/report/measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <algorithm>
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

// Line n of a ruled text stands on the rule (n + 1) * pitch below the top, its descenders
// just clear of it, as a one-line value stands on its line.
void putOnRules(Measured &m, double pitch, const FontEntry &fe)
{
    const double ascent = fe.metrics.ascent() / kPxPerMm;
    const double descent = fe.metrics.descent() / kPxPerMm;
    for (qsizetype i = 0; i < m.lines.size(); ++i) {
        const double rule = double(i + 1) * pitch;
        const double baseline = rule - kPadY - descent;
        m.lines[i].baseline.setY(baseline);
        m.lineTops[i] = baseline - ascent;
        m.lineBottoms[i] = rule;
    }
    m.height = double(m.lines.size()) * pitch;
}

// The longest beginning of `text` that, followed by an ellipsis, is at most `width` mm wide.
QString ellipsized(const QString &text, double width, const FontEntry &fe)
{
    const QString ellipsis(QChar(0x2026));
    QString t = text;
    while (!t.isEmpty() && fe.metrics.horizontalAdvance(t + ellipsis) / kPxPerMm > width)
        t.chop(1);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t + ellipsis;
}

void endWithEllipsis(TextOp &op, qsizetype index, const FontEntry &fe)
{
    const double inner = std::max(0.0, op.rect.width() - 2 * kPadX);
    const double indent = index == 0 ? std::clamp(op.indent, 0.0, inner) : 0.0;
    TextLine &l = op.lines[index];
    l.text = ellipsized(l.text, inner - indent, fe);
    const double w = fe.metrics.horizontalAdvance(l.text) / kPxPerMm;
    l.baseline.setX(op.rect.left() + indent + alignedX(op.align, inner - indent, w));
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

namespace {

Measured measureUncached(const TextOp &op);

// The lines of a text depend on the text, the font and the width and settings of its object,
// never on where the object stands: a register repeats the same names, places and dates on
// every page, and each distinct one is shaped once. The cache lives for the thread and is
// emptied when it grows large.
struct MeasureKey
{
    QString text, family;
    double pointSize, width, pitch, indent;
    int align;
    bool bold, italic, wrap;
    bool operator==(const MeasureKey &o) const
    {
        return text == o.text && family == o.family && pointSize == o.pointSize && width == o.width &&
               pitch == o.pitch && indent == o.indent && align == o.align && bold == o.bold && italic == o.italic &&
               wrap == o.wrap;
    }
};

size_t qHash(const MeasureKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.family, k.pointSize, k.width, k.pitch, k.indent, k.align, k.bold, k.italic,
                      k.wrap);
}

} // namespace

Measured measureText(const TextOp &op)
{
    if (op.text.isEmpty())
        return measureUncached(op);
    constexpr qsizetype kMaxEntries = 200000;
    thread_local QHash<MeasureKey, Measured> cache;
    MeasureKey key{op.text,   op.family, op.pointSize, op.rect.width(), op.pitch,
                   op.indent, op.align,  op.bold,      op.italic,       op.wrap};
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return it.value();
    if (cache.size() >= kMaxEntries)
        cache.clear();
    Measured m = measureUncached(op);
    cache.insert(std::move(key), m);
    return m;
}

namespace {

Measured measureUncached(const TextOp &op)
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

    const double indent = std::clamp(op.indent, 0.0, inner);

    // One short line: the metrics are enough, no layout needed.
    if (!op.text.contains(u'\n')) {
        const double w = fe.metrics.horizontalAdvance(op.text) / kPxPerMm;
        if (!op.wrap || w <= inner - indent) {
            m.lines.append(TextLine{op.text, QPointF(indent + alignedX(op.align, inner - indent, w), kPadY + ascent)});
            m.lineTops.append(kPadY);
            m.lineBottoms.append(kPadY + lineH);
            m.height = lineH + 2 * kPadY;
            m.maxWidth = w;
            if (op.pitch > 0)
                putOnRules(m, op.pitch, fe);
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
        // The first line of an indented text starts after the label in front of it.
        const double lineIndent = m.lines.isEmpty() ? indent : 0;
        line.setLineWidth(std::max(1.0, innerPx - lineIndent * kPxPerMm));
        line.setPosition(QPointF(0, y));
        QString lineText = text.mid(line.textStart(), line.textLength());
        while (lineText.endsWith(QChar::LineSeparator))
            lineText.chop(1);
        const double w = line.naturalTextWidth() / kPxPerMm;
        const double top = y / kPxPerMm;
        m.lines.append(TextLine{lineText, QPointF(lineIndent + alignedX(op.align, inner - lineIndent, w),
                                                  kPadY + top + line.ascent() / kPxPerMm)});
        m.lineTops.append(kPadY + top);
        m.lineBottoms.append(kPadY + top + line.height() / kPxPerMm);
        m.maxWidth = std::max(m.maxWidth, w);
        const int end = line.textStart() + line.textLength();
        // A word broken inside, or a line that would start with the hyphen of a compound
        // name ("Римский" / "-Корсаков").
        if (op.wrap && end > 0 && end < text.size() && text.at(end - 1).isLetterOrNumber() &&
            (text.at(end).isLetterOrNumber() || text.at(end) == u'-'))
            m.brokeWord = true;
        y += line.height();
    }
    layout.endLayout();
    m.height = y / kPxPerMm + 2 * kPadY;
    if (op.pitch > 0)
        putOnRules(m, op.pitch, fe);
    return m;
}

} // namespace

void placeLines(TextOp &op, const Measured &m, bool clip)
{
    op.lines.clear();
    if (m.lines.isEmpty())
        return;
    const double avail = op.rect.height();
    double dy = 0;
    if (m.height < avail && op.pitch <= 0) {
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
    if (op.lines.size() < m.lines.size())
        endWithEllipsis(op, op.lines.size() - 1, fontEntry(op.family, op.pointSize, op.bold, op.italic));
}

bool fitsRect(const TextOp &op, const Measured &m)
{
    constexpr double kTolerance = 0.3; // as placeLines lets a descender touch the frame
    const double inner = std::max(0.0, op.rect.width() - 2 * kPadX);
    // A wrapped text keeps to the width by itself (only trailing spaces may reach past it).
    if (!op.wrap && m.maxWidth > inner + 1e-6)
        return false;
    if (m.brokeWord)
        return false;
    if (m.lines.size() <= 1)
        return true;
    // The test placeLines makes before it drops a line.
    return m.lineBottoms.last() <= op.rect.height() + kTolerance;
}

Measured shrinkToFit(TextOp &op, double minSize)
{
    Measured m = measureText(op);
    while (!fitsRect(op, m) && op.pointSize > minSize + 1e-9) {
        op.pointSize = std::max(minSize, op.pointSize - 0.5);
        m = measureText(op);
    }
    return m;
}

void cutWideLines(TextOp &op)
{
    // Wrapped lines keep to the width by construction.
    if (op.lines.isEmpty() || op.wrap)
        return;
    const FontEntry &fe = fontEntry(op.family, op.pointSize, op.bold, op.italic);
    const double inner = std::max(0.0, op.rect.width() - 2 * kPadX);
    for (qsizetype i = 0; i < op.lines.size(); ++i) {
        if (op.lines[i].text.endsWith(QChar(0x2026)))
            continue;
        const double room = inner - (i == 0 ? std::clamp(op.indent, 0.0, inner) : 0.0);
        // Spaces a wrapped line ends in print nothing.
        QString t = op.lines[i].text;
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        if (fe.metrics.horizontalAdvance(t) / kPxPerMm > room + 1e-6)
            endWithEllipsis(op, i, fe);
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

// Preparing a report: values asked of the provider, texts measured once, bands stretched and
// placed on paper pages. A band that does not fit goes to a new page; one that does not fit
// even a fresh page is cut at a line boundary, so preparing always comes to an end.
#include "platform/report/engine.h"

#include "platform/clock.h"
#include "platform/numfmt.h"
#include "platform/report/measure.h"
#include "platform/report/template.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

// Joins several lambdas into one object with a call operator for each, which is what std::visit
// needs. Each alternative of Value must be accepted by one of the lambdas, or formatValue does not
// compile.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets Overloaded{...} take its base types from the lambdas given in the braces.
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Slack for comparing coordinates, so that edges meant to touch still do after sums of doubles.
constexpr double kEps = 1e-6;

// A format counts as a date format when it is "short" or holds a d, m or y in either case. Literal
// letters count too, so "0 m" is a date format here.
bool isDateFormat(const QString &f)
{
    if (f == u"short"_s)
        return true;
    for (QChar c : f) {
        const QChar l = c.toLower();
        if (l == u'd' || l == u'm' || l == u'y')
            return true;
    }
    return false;
}

} // namespace

// The text of one value under an object's display format and hide-zero setting.
QString formatValue(const Value &value, const QString &format, bool hideZero)
{
    // The kind of format is settled before the value is looked at. A number under "dd.mm.yy"
    // therefore prints in its default format, and a date under "0.00" as a short date.
    const bool dateFormat = !format.isEmpty() && isDateFormat(format);
    const QString numberFormat = dateFormat ? QString() : format;
    return std::visit(Overloaded{
                          [&](const QString &s) { return s; },
                          [&](qint64 v) {
                              if (hideZero && v == 0)
                                  return QString();
                              return numberFormat.isEmpty() ? QString::number(v) : formatInteger(v, numberFormat);
                          },
                          [&](double v) {
                              // Only an exact zero is hidden: 0.001 under "0.00" still goes to
                              // formatFloat.
                              if (hideZero && v == 0)
                                  return QString();
                              return formatFloat(v, numberFormat.isEmpty() ? u"0.##########"_s : numberFormat);
                          },
                          [&](Money v) {
                              if (hideZero && v.isZero())
                                  return QString();
                              return formatMoney(v, numberFormat.isEmpty() ? u"0.####"_s : numberFormat);
                          },
                          [&](const QDate &d) {
                              // Day 0 of the calendar (30.12.1899) is the numeric zero of a date.
                              if (!d.isValid() || (hideZero && d == QDate(1899, 12, 30)))
                                  return QString();
                              if (!dateFormat || format == u"short"_s)
                                  return shortDate(d);
                              return formatDate(d, format);
                          },
                      },
                      value);
}

namespace {

// A text in its place within a band. The frame is kept as sides and a width because the rectangle
// may still grow or be cut by split; emit turns it into lines from the final rectangle.
struct PlacedText
{
    TextOp op;
    unsigned frame = 0;
    double frameWidth = 0.2;
    bool frameDotted = false;
};

// One laid-out band (or the fixed objects of a page): y relative to its top.
struct Instance
{
    QList<PlacedText> texts;
    QList<LineOp> lines;
    double height = 0;
};

void addFrame(QList<LineOp> &out, const QRectF &r, unsigned sides, double width, bool dotted)
{
    if (sides & FrameTop)
        out.append(LineOp{r.topLeft(), r.topRight(), width, dotted});
    if (sides & FrameBottom)
        out.append(LineOp{r.bottomLeft(), r.bottomRight(), width, dotted});
    if (sides & FrameLeft)
        out.append(LineOp{r.topLeft(), r.bottomLeft(), width, dotted});
    if (sides & FrameRight)
        out.append(LineOp{r.topRight(), r.bottomRight(), width, dotted});
}

// Clips a segment to the rows top..bottom; false when nothing of it is left there.
bool clipToRows(const LineOp &l, double top, double bottom, LineOp *out)
{
    // With the ends ordered from top to bottom, the tests and the interpolation below need one
    // case only. A clipped result may thus run opposite to l.
    QPointF a = l.p1, b = l.p2;
    if (a.y() > b.y())
        std::swap(a, b);
    if (b.y() < top - kEps || a.y() > bottom + kEps)
        return false;
    // A level line has no height to divide by, and it is either wholly in the rows or wholly out.
    if (std::abs(b.y() - a.y()) < kEps) {
        *out = l;
        return true;
    }
    // The point of the segment at row y. For a segment from (0,0) to (10,10) and rows 2..4, t is
    // 0.2 and 0.4, so the clipped ends are (2,2) and (4,4).
    auto at = [&](double y) {
        const double t = (y - a.y()) / (b.y() - a.y());
        return QPointF(a.x() + t * (b.x() - a.x()), y);
    };
    *out = l;
    out->p1 = a.y() < top ? at(top) : a;
    out->p2 = b.y() > bottom ? at(bottom) : b;
    return true;
}

// Turns one template into one report. run gives a fixed page template one page and sends a banded
// one through runBanded, which hands its data and summary bands to place; place lays a band out,
// then emits it or breaks the page. emit draws on the last page of out_, so an old page must be
// finished before a new one is started. The object holds references to its arguments and run moves
// the result out, so it serves a single run.
class Builder
{
public:
    Builder(const Template &t, const ValueProvider &provider, const QHash<QString, UserDataset> &datasets,
            const std::function<void(int)> &progress)
        : t_(t)
        , provider_(provider)
        , datasets_(datasets)
        , progress_(progress)
    {
    }

    PreparedReport run()
    {
        out_.name = t_.name;
        for (const PageTemplate &p : t_.pages) {
            if (p.isBanded())
                runBanded(p);
            else
                startPage(p, false);
        }
        // A last call with the exact total, as the calls on the way come only at multiples of 200.
        if (progress_)
            progress_(rows_);
        return std::move(out_);
    }

private:
    const Template &t_;
    const ValueProvider &provider_;
    const QHash<QString, UserDataset> &datasets_;
    const std::function<void(int)> &progress_;
    PreparedReport out_;
    // Data rows placed so far, counted over all the datasets of the report and not reset between
    // page templates.
    int rows_ = 0;

    // State of the banded page being filled.
    const PageTemplate *page_ = nullptr;
    // Bands of the current page template, pointing into t_; null where it has none of that kind.
    const Band *title_ = nullptr, *header_ = nullptr, *footer_ = nullptr, *summary_ = nullptr;
    // y_ is where the next band goes. limit_ is the row it should not pass: the bottom margin less
    // the height of the footer.
    double y_ = 0, limit_ = 0;
    // True until a band is placed below the heads of the page. It tells place that a fresh page
    // would give no more room.
    bool bodyEmpty_ = true;
    // Laid out when a page starts, because its height sets limit_, and drawn when the page ends.
    Instance footerInst_;

    // Counts the pages already added, so during layout it is the number of the current page, from
    // 1.
    int pageNumber() const { return int(out_.pages.size()); }

    QString valueText(const QString &name, const TextObject &o)
    {
        // The provider is asked first and can so give its own PAGE# or DATE. These two names are
        // matched in any case, and a name nobody knows prints as nothing.
        std::optional<Value> v;
        if (provider_)
            v = provider_(name);
        if (!v) {
            if (name.compare(u"PAGE#"_s, Qt::CaseInsensitive) == 0)
                v = Value(qint64(pageNumber()));
            else if (name.compare(u"DATE"_s, Qt::CaseInsensitive) == 0)
                v = Value(trv::today());
            else
                return QString();
        }
        return formatValue(*v, o.format, o.hideZero);
    }

    // The display format is applied to each name by itself; the literal text between names is
    // taken as it is.
    QString resolve(const TextObject &o)
    {
        if (o.segments.size() == 1)
            return o.segments[0].isName ? valueText(o.segments[0].text, o) : o.segments[0].text;
        QString s;
        for (const Segment &seg : o.segments)
            s += seg.isName ? valueText(seg.text, o) : seg.text;
        return s;
    }

    // The FastReport rule: grown texts push the objects under them down (those that overlap
    // them horizontally), the band takes the lowest bottom, "band" texts take its height.
    Instance layout(const ObjectList &objs, double height, bool stretchBand, bool shift)
    {
        // The steps depend on each other: texts are resolved and measured, shifts are found from
        // the template's rectangles, these give the height of the band, and only then are
        // band-high texts stretched and lines of text placed.
        Instance inst;
        const qsizetype n = objs.texts.size();
        QList<Measured> measured(n);
        QList<double> delta(n, 0.0), shiftBy(n, 0.0);
        inst.texts.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const TextObject &o = objs.texts[i];
            PlacedText &p = inst.texts[i];
            p.op.rect = o.rect;
            p.op.family = o.family;
            p.op.pointSize = o.pointSize;
            p.op.bold = o.bold;
            p.op.italic = o.italic;
            p.op.align = o.align;
            p.op.wrap = o.wrap;
            p.op.pitch = o.pitch;
            p.op.indent = o.indent;
            p.op.text = resolve(o);
            p.frame = o.frame;
            p.frameWidth = o.frameWidth;
            p.frameDotted = o.frameDotted;
            // Shrinking is for texts that keep their box. One that may grow or take the band's
            // height is measured at its own size.
            measured[i] =
                o.minSize > 0 && o.stretch == Stretch::None ? shrinkToFit(p.op, o.minSize) : measureText(p.op);
            // Only growth is recorded: a box of height 5 gets a delta of 3 when the text needs 8,
            // and 0 when it needs 4.
            if (o.stretch == Stretch::Grow && measured[i].height > o.rect.height())
                delta[i] = measured[i].height - o.rect.height();
        }
        const bool anyGrow = std::any_of(delta.cbegin(), delta.cend(), [](double d) { return d > 0; });
        // Shift of an object whose top and horizontal span are given: the largest push of a
        // grown text ending above it.
        auto pushFor = [&](double top, double left, double right) {
            double s = 0;
            for (qsizetype g = 0; g < n; ++g) {
                if (delta[g] <= 0)
                    continue;
                const QRectF &r = objs.texts[g].rect;
                // These are the rectangles of the template, not the moved ones. The slack lets a
                // text ending exactly at `top` push, while neighbours that only share a side edge
                // do not push each other.
                if (r.bottom() <= top + kEps && r.left() < right - kEps && left < r.right() - kEps)
                    s = std::max(s, shiftBy[g] + delta[g]);
            }
            return s;
        };
        // From the top down, the shifts of the texts above are known when they are needed, so
        // pushes add up. If a text grows by 3, the one under it moves by 3; if that one grows by
        // 2, the next moves by 5.
        if (shift && anyGrow) {
            QList<qsizetype> order(n);
            for (qsizetype i = 0; i < n; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
                return objs.texts[a].rect.top() < objs.texts[b].rect.top();
            });
            for (qsizetype i : order) {
                const QRectF &r = objs.texts[i].rect;
                shiftBy[i] = pushFor(r.top(), r.left(), r.right());
            }
        }
        double bottom = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Without `shift` nothing moves, but a growing text still gets its full height.
            QRectF &r = inst.texts[i].op.rect;
            r.translate(0, shiftBy[i]);
            r.setHeight(r.height() + delta[i]);
            bottom = std::max(bottom, r.bottom());
            // A cell that takes the row's height also makes the row tall enough for its text.
            if (shift && objs.texts[i].stretch == Stretch::Band)
                bottom = std::max(bottom, r.top() + measured[i].height);
        }
        for (const LineObject &l : objs.lines) {
            LineOp op{l.p1, l.p2, l.width, l.dotted};
            if (shift && anyGrow) {
                // A vertical line has no width and would overlap nothing, so its right side is
                // widened. At x = 10 it is then pushed by a text spanning 10..20, but not by one
                // spanning 0..10.
                const double s = pushFor(std::min(l.p1.y(), l.p2.y()), std::min(l.p1.x(), l.p2.x()),
                                         std::max(l.p1.x(), l.p2.x()) + kEps * 2);
                op.p1.ry() += s;
                op.p2.ry() += s;
            }
            bottom = std::max({bottom, op.p1.y(), op.p2.y()});
            inst.lines.append(op);
        }
        for (const RectObject &ro : objs.rects) {
            QRectF r = ro.rect;
            // A rectangle moves down whole and keeps its height.
            if (shift && anyGrow)
                r.translate(0, pushFor(r.top(), r.left(), r.right()));
            bottom = std::max(bottom, r.bottom());
            addFrame(inst.lines, r, FrameLeft | FrameTop | FrameRight | FrameBottom, ro.width, ro.dotted);
        }
        // A stretching band never gets smaller than in the template. Otherwise the template's
        // height stands, even if objects reach below it.
        inst.height = stretchBand ? std::max(height, bottom) : height;
        for (qsizetype i = 0; i < n; ++i) {
            PlacedText &p = inst.texts[i];
            // This needs the final height of the band. The maximum keeps a text that already
            // reaches lower from being made shorter.
            if (shift && objs.texts[i].stretch == Stretch::Band)
                p.op.rect.setBottom(std::max(p.op.rect.bottom(), inst.height));
            placeLines(p.op, measured[i]);
            if (objs.texts[i].minSize > 0)
                cutWideLines(p.op);
        }
        return inst;
    }

    Instance layoutBand(const Band &b) { return layout(b.objects, b.height, b.stretch, true); }

    // A fixed page with its table rows grown: each row takes the height its tallest "grow"
    // text needs, top row first, as long as the page has room below its lowest object; what
    // lies under a row moves down by the row's growth, what spans across the row's bottom
    // stretches with it. The texts then fit (or are cut) in their final rectangles.
    ObjectList grownRows(const ObjectList &objs)
    {
        struct Row
        {
            double bottom = 0;
            double need = 0;
        };
        QHash<QString, Row> rows;
        for (const TextObject &o : objs.texts) {
            if (o.row.isEmpty())
                continue;
            // Cells belong to one row when their row names are equal. Cells that do not grow still
            // count for the row's bottom.
            Row &r = rows[o.row];
            r.bottom = std::max(r.bottom, o.rect.bottom());
            if (o.stretch != Stretch::Grow)
                continue;
            TextOp op;
            op.rect = o.rect;
            op.family = o.family;
            op.pointSize = o.pointSize;
            op.bold = o.bold;
            op.italic = o.italic;
            op.align = o.align;
            op.wrap = o.wrap;
            op.pitch = o.pitch;
            op.indent = o.indent;
            // layout resolves the text again later, so the provider is asked twice for the names
            // in a growing cell and should give the same answer.
            op.text = resolve(o);
            const Measured m = measureText(op);
            const double needed = m.lines.isEmpty() ? 0 : m.lineBottoms.last() + kPadY;
            // `need` starts at 0, so a cell with room to spare does not make its row smaller.
            r.need = std::max(r.need, needed - o.rect.height());
        }
        if (rows.isEmpty())
            return objs;

        // The lowest edge of any object on the page. All rows together may grow only by the space
        // between it and the bottom margin.
        double lowest = 0;
        for (const TextObject &o : objs.texts)
            lowest = std::max(lowest, o.rect.bottom());
        for (const LineObject &l : objs.lines)
            lowest = std::max({lowest, l.p1.y(), l.p2.y()});
        for (const RectObject &r : objs.rects)
            lowest = std::max(lowest, r.rect.bottom());
        double room = std::max(0.0, t_.paperSize().height() - t_.margins.bottom() - lowest);

        // QHash keeps no order, so the rows are sorted by their bottoms; the upper rows then get
        // the room first.
        QList<Row> order = rows.values();
        std::sort(order.begin(), order.end(), [](const Row &a, const Row &b) { return a.bottom < b.bottom; });
        QList<std::pair<double, double>> growth; // (row bottom, growth)
        // With 8 of room, a row ending at 20 that needs 6 gets 6, and the next, ending at 30 and
        // needing 5, gets the 2 left.
        for (const Row &r : std::as_const(order)) {
            const double g = std::clamp(r.need, 0.0, room);
            room -= g;
            if (g > kEps)
                growth.append({r.bottom, g});
        }
        auto shiftAt = [&](double y) {
            double s = 0;
            for (const auto &[bottom, g] : std::as_const(growth))
                if (bottom <= y + kEps)
                    s += g;
            return s;
        };
        // Top and bottom move by their own shifts. In the same example a cell at 20..30 moves by 6
        // at the top and by 6 + 2 at the bottom, so it becomes 26..38.
        auto moved = [&](const QRectF &r) {
            return QRectF(QPointF(r.left(), r.top() + shiftAt(r.top())),
                          QPointF(r.right(), r.bottom() + shiftAt(r.bottom())));
        };

        ObjectList out = objs;
        for (TextObject &o : out.texts) {
            o.rect = moved(o.rect);
            if (o.stretch == Stretch::Grow)
                o.stretch = Stretch::None; // grown already; now fitted in its final height
        }
        for (LineObject &l : out.lines) {
            // The ends move separately, so a vertical line across the bottom of a row gets longer
            // with the row.
            l.p1.ry() += shiftAt(l.p1.y());
            l.p2.ry() += shiftAt(l.p2.y());
        }
        for (RectObject &r : out.rects)
            r.rect = moved(r.rect);
        return out;
    }

    void emit(const Instance &inst, double y)
    {
        // Coordinates in an instance start at the top of its band; adding y makes them page
        // coordinates. The instance itself stays unchanged.
        PreparedPage &page = out_.pages.last();
        const QPointF d(0, y);
        for (const PlacedText &p : inst.texts) {
            TextOp op = p.op;
            op.rect.translate(d);
            for (TextLine &l : op.lines)
                l.baseline += d;
            if (p.frame)
                addFrame(page.lines, op.rect, p.frame, p.frameWidth, p.frameDotted);
            page.texts.append(std::move(op));
        }
        for (const LineOp &l : inst.lines)
            page.lines.append(LineOp{l.p1 + d, l.p2 + d, l.width, l.dotted});
    }

    // A new paper page carrying the page template's fixed objects.
    void startPage(const PageTemplate &p, bool banded)
    {
        PreparedPage page;
        page.size = t_.paperSize();
        page.landscape = t_.landscape;
        // The page is added before anything is laid out, so PAGE# in the texts below already gives
        // its number.
        out_.pages.append(std::move(page));
        if (!p.objects.isEmpty()) {
            // Fixed objects are placed from the top of the paper, not from the margin. They do not
            // move y_, so bands are laid over them.
            const double h = t_.paperSize().height();
            emit(layout(banded ? p.objects : grownRows(p.objects), h, false, false), 0);
        }
        if (!banded)
            return;
        y_ = t_.margins.top();
        limit_ = t_.paperSize().height() - t_.margins.bottom();
        // The footer comes first, because the room it takes must be off limit_ before bands are
        // placed. It is laid out anew for each page, as its texts may hold the page number.
        if (footer_) {
            footerInst_ = layoutBand(*footer_);
            limit_ -= footerInst_.height;
        }
        if (pageNumber() == firstBandedPage_ && title_) {
            const Instance title = layoutBand(*title_);
            emit(title, y_);
            y_ += title.height;
        }
        if (header_) {
            const Instance head = layoutBand(*header_);
            emit(head, y_);
            y_ += head.height;
        }
        bodyEmpty_ = true;
    }

    void finishPage()
    {
        // Fills the room that startPage took off limit_, so the footer ends at the bottom margin.
        if (footer_)
            emit(footerInst_, t_.paperSize().height() - t_.margins.bottom() - footerInst_.height);
    }

    void newPage()
    {
        finishPage();
        startPage(*page_, true);
    }

    // Where a band may be cut at or above `avail`: not through a line of text.
    double cutPosition(const Instance &inst, double avail) const
    {
        // Each time the cut falls inside a line of text it moves up to the top of that line. This
        // may bring it into a line of another text, so all are checked again until nothing moves.
        // With room for 20 and a line at 17..22, the cut goes to 17.
        double c = avail;
        for (bool moved = true; moved;) {
            moved = false;
            for (const PlacedText &p : inst.texts) {
                if (p.op.lines.isEmpty() || p.op.rect.bottom() <= c || p.op.rect.top() >= c)
                    continue;
                double asc, desc;
                fontExtents(p.op, &asc, &desc);
                for (const TextLine &l : p.op.lines) {
                    const double top = l.baseline.y() - asc, bottom = l.baseline.y() + desc;
                    if (top < c - kEps && bottom > c + kEps) {
                        c = std::max(0.0, top);
                        moved = true;
                    }
                }
            }
        }
        // A line taller than the room left: cut through it rather than never get on.
        return c < 1.0 ? avail : c;
    }

    void split(const Instance &inst, double c, Instance *head, Instance *tail) const
    {
        // The two heights add up to that of the band, and everything in the tail is moved up by c
        // so that it starts at 0 again.
        head->height = c;
        tail->height = inst.height - c;
        const QPointF up(0, -c);
        for (const PlacedText &p : inst.texts) {
            const QRectF &r = p.op.rect;
            if (r.bottom() <= c + kEps) {
                head->texts.append(p);
                continue;
            }
            if (r.top() >= c - kEps) {
                PlacedText q = p;
                q.op.rect.translate(up);
                for (TextLine &l : q.op.lines)
                    l.baseline += up;
                tail->texts.append(std::move(q));
                continue;
            }
            double asc, desc;
            fontExtents(p.op, &asc, &desc);
            // Both parts copy the whole text item, frame included, so each page shows a framed
            // piece. Only the placed lines are shared out between them; nothing is measured again.
            PlacedText a = p, b = p;
            a.op.lines.clear();
            b.op.lines.clear();
            a.op.rect.setBottom(c);
            b.op.rect = QRectF(r.left(), 0, r.width(), r.bottom() - c);
            for (const TextLine &l : p.op.lines) {
                // A line stays in the head only if it ends above the cut, descenders included.
                if (l.baseline.y() + desc <= c + kEps)
                    a.op.lines.append(l);
                else
                    b.op.lines.append(TextLine{l.text, l.baseline + up});
            }
            head->texts.append(std::move(a));
            tail->texts.append(std::move(b));
        }
        for (const LineOp &l : inst.lines) {
            LineOp part;
            // A level line goes to one part only, and to the head when it lies on the cut itself.
            // Other lines are clipped to both parts.
            const bool flat = std::abs(l.p1.y() - l.p2.y()) < kEps;
            if (flat) {
                if (l.p1.y() <= c + kEps)
                    head->lines.append(l);
                else
                    tail->lines.append(LineOp{l.p1 + up, l.p2 + up, l.width, l.dotted});
                continue;
            }
            if (clipToRows(l, 0, c, &part))
                head->lines.append(part);
            if (clipToRows(l, c, inst.height, &part))
                tail->lines.append(LineOp{part.p1 + up, part.p2 + up, part.width, part.dotted});
        }
    }

    void place(const Band &b)
    {
        // Each pass of the loop draws the band, moves it to a new page or cuts it. A new page is
        // tried only when this one already has a band, since an empty page gives no more room.
        Instance inst = layoutBand(b);
        for (;;) {
            // The small allowance keeps a band that fills the page exactly from being moved by
            // rounding.
            if (y_ + inst.height <= limit_ + 1e-4) {
                emit(inst, y_);
                y_ += inst.height;
                bodyEmpty_ = false;
                return;
            }
            if (!bodyEmpty_) {
                newPage();
                // The text, and with it the height, may change with the page number, so the band
                // is laid out again before its fit is tested.
                if (b.usesPageNumber)
                    inst = layoutBand(b);
                continue;
            }
            const double avail = limit_ - y_;
            if (avail < 1.0) {
                // The heads leave no room at all: print the band as it is and go on.
                emit(inst, y_);
                y_ += inst.height;
                bodyEmpty_ = false;
                return;
            }
            Instance head, tail;
            // The cut is at least 1.0 down, because `avail` is and cutPosition returns nothing
            // smaller. The tail thus gets shorter with each page and the loop ends.
            split(inst, cutPosition(inst, avail), &head, &tail);
            emit(head, y_);
            y_ += head.height;
            bodyEmpty_ = false;
            newPage();
            inst = std::move(tail);
            bodyEmpty_ = true; // the rest of a cut band may be cut again
        }
    }

    // Number of the first page made from the current banded template, the one that carries the
    // title band.
    int firstBandedPage_ = 0;

    void runBanded(const PageTemplate &p)
    {
        page_ = &p;
        title_ = header_ = footer_ = summary_ = nullptr;
        // If the template has two bands of one kind, the last one is used. Data bands are not kept
        // here, as there may be several; the second loop walks them in template order.
        for (const Band &b : p.bands) {
            switch (b.kind) {
            case BandKind::Title:
                title_ = &b;
                break;
            case BandKind::PageHeader:
                header_ = &b;
                break;
            case BandKind::PageFooter:
                footer_ = &b;
                break;
            case BandKind::Summary:
                summary_ = &b;
                break;
            case BandKind::MasterData:
                break;
            }
        }
        // The page is not added yet, hence the 1: after two pages already made, the title goes on
        // page 3. This must be set before startPage, which compares with it.
        firstBandedPage_ = pageNumber() + 1;
        startPage(p, true);
        for (const Band &b : p.bands) {
            if (b.kind != BandKind::MasterData)
                continue;
            const auto it = datasets_.constFind(b.dataset);
            if (it == datasets_.cend() || !it->eof)
                continue; // no cursor: no rows
            const UserDataset &ds = *it;
            if (ds.first)
                ds.first();
            // The end is tested before each row, so an empty dataset prints nothing. place asks
            // the provider for values while the cursor stands on the row, so `next` must come
            // after it. The loop ends only when eof answers true.
            while (!ds.eof()) {
                place(b);
                if (++rows_ % 200 == 0 && progress_)
                    progress_(rows_);
                if (ds.next)
                    ds.next();
            }
        }
        // The summary follows the last row like any other band, and may move to a new page or be
        // cut.
        if (summary_)
            place(*summary_);
        finishPage();
    }
};

} // namespace

// A new Builder for each call, so page numbers and row counts start afresh.
PreparedReport prepare(const Template &t, const ValueProvider &provider, const QHash<QString, UserDataset> &datasets,
                       const std::function<void(int rows)> &progress)
{
    return Builder(t, provider, datasets, progress).run();
}

// Texts come in the order they were emitted: fixed objects, title, header, body and then footer. A
// text cut between two pages is listed in full on both, because split copies it whole.
QStringList PreparedPage::allTexts() const
{
    QStringList out;
    out.reserve(texts.size());
    for (const TextOp &t : texts)
        out.append(t.text);
    return out;
}

} // namespace trv::report

// Reading report templates from XML. Everything unknown is refused with the element, the
// attribute and the line, so a mistyped template fails at once instead of printing wrongly.
#include "platform/report/loader.h"

#include "platform/report/template.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace trv::report {

// The name is trimmed and then compared whole, ignoring case, so " arial cyr" gives "Arial" while
// "Arial Cyr Bold" matches neither alias and comes back as it is. A blank name stays empty, which
// readText() relies on to refuse it.
QString canonicalFamily(const QString &family)
{
    const QString f = family.trimmed();
    if (f.compare(u"Arial Cyr"_s, Qt::CaseInsensitive) == 0)
        return u"Arial"_s;
    if (f.compare(u"Times New Roman Cyr"_s, Qt::CaseInsensitive) == 0)
        return u"Times New Roman"_s;
    return f;
}

namespace {

// Goes once from left to right, gathering plain characters in `literal` and flushing them when a
// bracketed name begins. "No. [NUM] of" gives the literal "No. ", the name "NUM" and the literal "
// of". Names are not trimmed, and "[]" gives a name segment with an empty text. An empty text
// gives an empty list.
QList<Segment> splitSegments(const QString &text)
{
    QList<Segment> out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            // indexOf() returns -1 when no closing bracket follows. The test then fails and the
            // '[' is kept below as an ordinary character, so "a[b" stays one literal.
            if (close > i) {
                // The literal before the bracket must go out ahead of the name to keep the order
                // of the text. exchange() also empties it, so the next literal starts afresh.
                if (!literal.isEmpty())
                    out.append(Segment{false, std::exchange(literal, QString())});
                out.append(Segment{true, text.mid(i + 1, close - i - 1)});
                i = close + 1;
                continue;
            }
        }
        literal.append(text[i]);
        ++i;
    }
    if (!literal.isEmpty())
        out.append(Segment{false, literal});
    return out;
}

// Case is ignored but spaces are not: "[page#]" is recognised, "[ PAGE# ]" is not, because
// splitSegments() keeps the spaces.
bool isSystemPageName(const QString &name)
{
    return name.compare(u"PAGE#"_s, Qt::CaseInsensitive) == 0;
}

// A recursive reader over one XML stream, used for a single run. A read method is entered with the
// stream on the start tag of its element and, when it returns true, leaves it on the matching end
// tag. A false result means that fail() has already recorded the reason, so callers only pass it
// on. Attributes have to be taken before the stream moves, since it holds those of the current tag
// only.
class Loader
{
public:
    explicit Loader(const QByteArray &xml)
        : r_(xml)
    {
    }

    // Gives the finished template, or null with the message in `error` if the caller passed one. A
    // template that was only partly filled is dropped here, so the read methods need not undo what
    // they appended. On success `error` is left untouched.
    std::shared_ptr<Template> run(QString *error)
    {
        auto t = std::make_shared<Template>();
        if (!readDocument(*t)) {
            if (error)
                *error = error_;
            return nullptr;
        }
        return t;
    }

private:
    QXmlStreamReader r_;
    QString error_;
    QSet<QString> seen_;
    // The sheet and its printable height (between the top and bottom margins), in mm: no
    // coordinate or size may reach beyond the sheet and no band beyond the printable height,
    // so that laying out any template ends after a bounded number of pages.
    QSizeF paper_{210, 297};
    // 277 is the portrait height less the default margins: 297 - 10 - 10. readDocument() replaces
    // both limits before it reads the first page.
    double printableHeight_ = 277;
    static constexpr double kMaxLineWidth = 10;

    // Keeps the first message only, so a later failure on the way out cannot hide the real cause.
    // The line number is where the stream stands at the call. It returns false so that callers can
    // write "return fail(...)".
    bool fail(const QString &what)
    {
        if (error_.isEmpty())
            error_ = u"Шаблон отчета, строка %1: %2"_s.arg(r_.lineNumber()).arg(what);
        return false;
    }

    QString elementName() const { return r_.name().toString(); }

    // Checks that the element carries only the allowed attributes.
    bool checkAttributes(const QStringList &allowed)
    {
        for (const QXmlStreamAttribute &a : r_.attributes()) {
            const QString q = a.qualifiedName().toString();
            // xml:space is accepted on whichever element carries it and has no effect on the
            // result.
            if (q == u"xml:space"_s)
                continue;
            if (!allowed.contains(q))
                return fail(u"неизвестный атрибут \"%1\" у элемента <%2>."_s.arg(q, elementName()));
        }
        return true;
    }

    // attr() gives an empty string both for a missing attribute and for an empty one. Code that
    // must tell them apart asks has() first.
    bool has(const QString &name) const { return r_.attributes().hasAttribute(name); }
    QString attr(const QString &name) const { return r_.attributes().value(name).toString(); }

    // Quotes the attribute as written, so it has to be called while the stream is still on the
    // start tag.
    bool badValue(const QString &name)
    {
        return fail(
            u"неверное значение атрибута \"%1\" у элемента <%2>: \"%3\"."_s.arg(name, elementName(), attr(name)));
    }

    // A missing optional attribute sets *out to `def`, overwriting whatever the caller had there.
    // An attribute that is present but blank is a bad value, not a missing one. On failure *out is
    // not written.
    bool number(const QString &name, double *out, bool required, double def = 0)
    {
        if (!has(name)) {
            if (required)
                return fail(u"у элемента <%1> нет обязательного атрибута \"%2\"."_s.arg(elementName(), name));
            *out = def;
            return true;
        }
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok); // QString::toDouble is C locale: "."
        if (!ok || !std::isfinite(v))
            return badValue(name);
        *out = v;
        return true;
    }

    // Unlike number(), a missing attribute leaves *out alone, so the default is the initial value
    // in the object's struct. Only "1" and "0" are taken; "true" is an error.
    bool flag(const QString &name, bool *out)
    {
        if (!has(name))
            return true;
        const QString v = attr(name).trimmed();
        if (v == u"1"_s)
            *out = true;
        else if (v == u"0"_s)
            *out = false;
        else
            return badValue(name);
        return true;
    }

    // As with flag(), a missing attribute keeps the value already in *dotted.
    bool lineStyle(const QString &name, bool *dotted)
    {
        if (!has(name))
            return true;
        const QString v = attr(name).trimmed();
        if (v == u"solid"_s)
            *dotted = false;
        else if (v == u"dot"_s)
            *dotted = true;
        else
            return badValue(name);
        return true;
    }

    // Zero is accepted. On failure the message quotes the attribute `name`, so `v` must be the
    // value read from that same attribute.
    bool nonNegative(const QString &name, double v) { return v >= 0 ? true : badValue(name); }

    // A coordinate or size of at most `limit` either way: a position on the sheet, or a size
    // that fits on it.
    bool onSheet(const QString &name, double v, double limit)
    {
        // The absolute value is used because a position may be negative: on a portrait sheet x may
        // run from -210 to 210. The limit itself is still accepted.
        if (std::abs(v) <= limit)
            return true;
        return fail(u"значение атрибута \"%1\" у элемента <%2> (%3 мм) больше размера листа (%4 мм)."_s.arg(
            name, elementName(), QString::number(v), QString::number(limit)));
    }
    bool onSheetX(const QString &name, double v) { return onSheet(name, v, paper_.width()); }
    bool onSheetY(const QString &name, double v) { return onSheet(name, v, paper_.height()); }
    // Accepts 0 to kMaxLineWidth inclusive. The sign is checked first so that a negative width is
    // reported as a bad value and not as a thick line.
    bool lineWidth(const QString &name, double v)
    {
        if (!nonNegative(name, v))
            return false;
        if (v <= kMaxLineWidth)
            return true;
        return fail(u"толщина линии \"%1\" у элемента <%2> (%3 мм) больше %4 мм."_s.arg(
            name, elementName(), QString::number(v), QString::number(kMaxLineWidth)));
    }

    // Works in a fixed order: the attributes of the root, the size limits derived from them, the
    // pages, then whatever follows the root. The limits depend on orientation and margins, and the
    // pages are checked against the limits.
    bool readDocument(Template &t)
    {
        // False here means either broken XML or a document without a root element; hasError()
        // tells the two apart for the message.
        if (!r_.readNextStartElement()) {
            if (r_.hasError())
                return fail(u"неверный XML: %1."_s.arg(r_.errorString()));
            return fail(u"нет элемента <report>."_s);
        }
        if (r_.name() != u"report"_s)
            return fail(u"неизвестный элемент <%1>, ожидался <report>."_s.arg(elementName()));
        if (!checkAttributes({u"name"_s, u"orientation"_s, u"margins"_s}))
            return false;
        if (!has(u"name"_s) || attr(u"name"_s).trimmed().isEmpty())
            return fail(u"у элемента <report> нет обязательного атрибута \"name\"."_s);
        t.name = attr(u"name"_s).trimmed();
        if (has(u"orientation"_s)) {
            const QString o = attr(u"orientation"_s).trimmed();
            if (o == u"landscape"_s)
                t.landscape = true;
            else if (o != u"portrait"_s)
                return badValue(u"orientation"_s);
        }
        if (has(u"margins"_s)) {
            // simplified() turns each run of white space into one space and trims the ends, so "10
            // 5 10 5" still splits into exactly four parts.
            const QStringList parts = attr(u"margins"_s).simplified().split(u' ');
            if (parts.size() != 4)
                return badValue(u"margins"_s);
            double m[4];
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                m[i] = parts[i].toDouble(&ok);
                // With two margins at the 100 mm limit a landscape sheet still has 210 - 100 - 100
                // = 10 mm of printable height, and a portrait one 97 mm.
                if (!ok || m[i] < 0 || m[i] > 100)
                    return badValue(u"margins"_s);
            }
            t.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        // Must come before the page loop, as onSheet() and readBand() compare with these members.
        // A landscape sheet with 10 mm margins gets 210 - 10 - 10 = 190 mm, where the initial
        // value would allow bands of 277 mm.
        paper_ = t.paperSize();
        printableHeight_ = paper_.height() - t.margins.top() - t.margins.bottom();
        while (r_.readNextStartElement()) {
            if (r_.name() != u"page"_s)
                return fail(u"неизвестный элемент <%1> в <report>."_s.arg(elementName()));
            PageTemplate page;
            if (!readPage(page))
                return false;
            t.pages.append(std::move(page));
        }
        // readNextStartElement() returns false both at </report> and on broken XML, so a truncated
        // document would pass for a complete one without this check.
        if (r_.hasError())
            return fail(u"неверный XML: %1."_s.arg(r_.errorString()));
        if (t.pages.isEmpty())
            return fail(u"в шаблоне нет ни одной страницы <page>."_s);
        // Nothing may follow the root element.
        while (!r_.atEnd()) {
            r_.readNext();
            if (r_.isStartElement())
                return fail(u"лишний элемент <%1> после </report>."_s.arg(elementName()));
        }
        // Broken XML behind the root element shows up only because the loop above reads on to the
        // end.
        if (r_.hasError())
            return fail(u"неверный XML: %1."_s.arg(r_.errorString()));
        return true;
    }

    // Bands and fixed objects may be mixed in any order. The bands keep the order they are written
    // in, and the other elements go to the page's own object list.
    bool readPage(PageTemplate &page)
    {
        if (!checkAttributes({}))
            return false;
        QSet<BandKind> single;
        while (r_.readNextStartElement()) {
            if (r_.name() == u"band"_s) {
                Band b;
                if (!readBand(b))
                    return false;
                // Only masterData may be repeated on a page, for instance one band for each
                // dataset. `single` is local to the call, so another page may have its own title
                // or footer.
                if (b.kind != BandKind::MasterData) {
                    if (single.contains(b.kind))
                        return fail(u"полоса этого вида уже есть на странице."_s);
                    single.insert(b.kind);
                }
                page.bands.append(std::move(b));
            } else if (!readObject(page.objects)) {
                return false;
            }
        }
        return !r_.hasError() || fail(u"неверный XML: %1."_s.arg(r_.errorString()));
    }

    // Reads the band's attributes, then its objects. A missing height becomes 0, and a masterData
    // band is the only kind that takes a dataset, which it must have.
    bool readBand(Band &b)
    {
        if (!checkAttributes({u"kind"_s, u"height"_s, u"dataset"_s, u"stretch"_s}))
            return false;
        static const QHash<QString, BandKind> kinds{{u"title"_s, BandKind::Title},
                                                    {u"pageHeader"_s, BandKind::PageHeader},
                                                    {u"masterData"_s, BandKind::MasterData},
                                                    {u"summary"_s, BandKind::Summary},
                                                    {u"pageFooter"_s, BandKind::PageFooter}};
        if (!has(u"kind"_s))
            return fail(u"у элемента <band> нет обязательного атрибута \"kind\"."_s);
        // The lookup is case-sensitive: "title" is found, "Title" is a bad value.
        const auto k = kinds.constFind(attr(u"kind"_s).trimmed());
        if (k == kinds.cend())
            return badValue(u"kind"_s);
        b.kind = *k;
        if (!number(u"height"_s, &b.height, false) || !nonNegative(u"height"_s, b.height))
            return false;
        // Equality passes: with a printable height of 277 mm a band of 277 is accepted and one of
        // 277.5 is refused.
        if (b.height > printableHeight_)
            return fail(u"высота полосы (%1 мм) больше высоты области печати страницы (%2 мм)."_s.arg(
                QString::number(b.height), QString::number(printableHeight_)));
        if (!flag(u"stretch"_s, &b.stretch))
            return false;
        if (has(u"dataset"_s)) {
            if (b.kind != BandKind::MasterData)
                return fail(u"атрибут \"dataset\" допустим только у полосы masterData."_s);
            b.dataset = attr(u"dataset"_s).trimmed();
        }
        // The dataset was trimmed above, so an attribute holding only spaces is refused like a
        // missing one.
        if (b.kind == BandKind::MasterData && b.dataset.isEmpty())
            return fail(u"у полосы masterData нет атрибута \"dataset\"."_s);
        while (r_.readNextStartElement())
            if (!readObject(b.objects))
                return false;
        if (r_.hasError())
            return fail(u"неверный XML: %1."_s.arg(r_.errorString()));
        // The band takes the flag from its texts, so it is known to depend on the page number
        // without a walk through its segments. This has to wait until the objects are read.
        // as_const() keeps the loop from detaching the list.
        for (const TextObject &o : std::as_const(b.objects.texts))
            b.usesPageNumber = b.usesPageNumber || o.usesPageNumber;
        return true;
    }

    // Serves both pages and bands. The method it picks consumes the element up to its end tag, so
    // the caller's loop goes on with the next sibling. An unknown element fails here.
    bool readObject(ObjectList &list)
    {
        // This is a view into the stream's own data, so it may be used only until the stream moves
        // on.
        const auto name = r_.name();
        if (name == u"text"_s)
            return readText(list);
        if (name == u"line"_s)
            return readLine(list);
        if (name == u"rect"_s)
            return readRect(list);
        return fail(u"неизвестный элемент <%1>."_s.arg(elementName()));
    }

    // The order in the condition matters: the four numbers are read before they are checked, and
    // || stops at the first failure, so no uninitialised value is used. x and y may be negative, w
    // and h may not. Each value is compared with the sheet on its own. *rect is written only when
    // all of them pass.
    bool readRectAttrs(QRectF *rect)
    {
        double x, y, w, h;
        if (!number(u"x"_s, &x, true) || !number(u"y"_s, &y, true) || !number(u"w"_s, &w, true) ||
            !number(u"h"_s, &h, true) || !nonNegative(u"w"_s, w) || !nonNegative(u"h"_s, h) || !onSheetX(u"x"_s, x) ||
            !onSheetY(u"y"_s, y) || !onSheetX(u"w"_s, w) || !onSheetY(u"h"_s, h))
            return false;
        *rect = QRectF(x, y, w, h);
        return true;
    }

    // Takes the attributes first and the content last, because reading the content moves the
    // stream to the end tag, where the attributes are gone. The object joins the list only when it
    // is complete.
    bool readText(ObjectList &list)
    {
        if (!checkAttributes({u"x"_s,          u"y"_s,          u"w"_s,       u"h"_s,        u"font"_s,   u"size"_s,
                              u"bold"_s,       u"italic"_s,     u"align"_s,   u"valign"_s,   u"wrap"_s,   u"frame"_s,
                              u"frameWidth"_s, u"frameStyle"_s, u"stretch"_s, u"hideZero"_s, u"format"_s, u"pitch"_s,
                              u"indent"_s,     u"fit"_s,        u"minSize"_s, u"row"_s}))
            return false;
        TextObject o;
        if (!readRectAttrs(&o.rect))
            return false;
        if (has(u"font"_s)) {
            o.family = canonicalFamily(attr(u"font"_s));
            // canonicalFamily() trims, so a font of spaces only ends up empty and is refused.
            // Without the attribute the struct's default family stays.
            if (o.family.isEmpty())
                return badValue(u"font"_s);
        }
        if (!number(u"size"_s, &o.pointSize, false, 10))
            return false;
        if (o.pointSize < 1 || o.pointSize > 200)
            return badValue(u"size"_s);
        if (!flag(u"bold"_s, &o.bold) || !flag(u"italic"_s, &o.italic) || !flag(u"wrap"_s, &o.wrap) ||
            !flag(u"hideZero"_s, &o.hideZero))
            return false;
        // The horizontal and the vertical part are kept apart so that each attribute replaces only
        // its own default. They are joined once both are known.
        int h = Qt::AlignLeft, v = Qt::AlignTop;
        if (has(u"align"_s)) {
            const QString a = attr(u"align"_s).trimmed();
            if (a == u"left"_s)
                h = Qt::AlignLeft;
            else if (a == u"center"_s)
                h = Qt::AlignHCenter;
            else if (a == u"right"_s)
                h = Qt::AlignRight;
            else
                return badValue(u"align"_s);
        }
        if (has(u"valign"_s)) {
            const QString a = attr(u"valign"_s).trimmed();
            if (a == u"top"_s)
                v = Qt::AlignTop;
            else if (a == u"center"_s)
                v = Qt::AlignVCenter;
            else if (a == u"bottom"_s)
                v = Qt::AlignBottom;
            else
                return badValue(u"valign"_s);
        }
        o.align = h | v;
        if (has(u"frame"_s)) {
            // The letters may come in any order and may repeat, since the bits are combined with
            // OR: "lrl" gives 1 | 4 | 1 = 5. An empty value leaves the text without a frame.
            for (QChar c : attr(u"frame"_s).trimmed()) {
                switch (c.unicode()) {
                case u'l':
                    o.frame |= FrameLeft;
                    break;
                case u't':
                    o.frame |= FrameTop;
                    break;
                case u'r':
                    o.frame |= FrameRight;
                    break;
                case u'b':
                    o.frame |= FrameBottom;
                    break;
                default:
                    return badValue(u"frame"_s);
                }
            }
        }
        if (!number(u"frameWidth"_s, &o.frameWidth, false, 0.2) || !lineWidth(u"frameWidth"_s, o.frameWidth))
            return false;
        if (has(u"frameStyle"_s) && !lineStyle(u"frameStyle"_s, &o.frameDotted))
            return false;
        if (has(u"stretch"_s)) {
            const QString s = attr(u"stretch"_s).trimmed();
            if (s == u"none"_s)
                o.stretch = Stretch::None;
            else if (s == u"grow"_s)
                o.stretch = Stretch::Grow;
            else if (s == u"band"_s)
                o.stretch = Stretch::Band;
            else
                return badValue(u"stretch"_s);
        }
        if (!number(u"pitch"_s, &o.pitch, false, 0) || !nonNegative(u"pitch"_s, o.pitch) ||
            !number(u"indent"_s, &o.indent, false, 0) || !nonNegative(u"indent"_s, o.indent))
            return false;
        // "shrink" only sets the lower size limit to the default of 6 points. A minSize attribute,
        // read next, replaces it and works without "fit" too.
        if (has(u"fit"_s)) {
            const QString f = attr(u"fit"_s).trimmed();
            if (f == u"shrink"_s)
                o.minSize = kDefaultMinSize;
            else if (f != u"none"_s)
                return badValue(u"fit"_s);
        }
        if (has(u"minSize"_s)) {
            if (!number(u"minSize"_s, &o.minSize, false, kDefaultMinSize))
                return false;
            // The upper bound is the text's own size, so "size" has to be read earlier. With size
            // 10 a minSize of 7 passes, while 12 and 0 are refused.
            if (o.minSize < 1 || o.minSize > o.pointSize)
                return badValue(u"minSize"_s);
        }
        // The row name is trimmed, so "a" and " a" are the same row. The format below keeps its
        // spaces as written.
        o.row = attr(u"row"_s).trimmed();
        o.format = attr(u"format"_s);
        // A child element inside the text becomes a stream error instead of being skipped or
        // merged, and the check below reports it.
        const QString text = r_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r_.hasError())
            return fail(u"в тексте элемента <text> допустим только текст: %1."_s.arg(r_.errorString()));
        o.segments = splitSegments(text);
        // Only bracketed names count: a literal PAGE# without brackets does not set the flag.
        for (const Segment &s : std::as_const(o.segments))
            o.usesPageNumber = o.usesPageNumber || (s.isName && isSystemPageName(s.text));
        list.texts.append(std::move(o));
        return true;
    }

    // Moves to the end tag of an element that may hold nothing but white space and comments. A
    // child element or visible text is an error.
    bool skipEmptyElement()
    {
        while (r_.readNext() != QXmlStreamReader::EndElement) {
            // After an error readNext() keeps returning Invalid and never EndElement, so this
            // check is what ends the loop on broken XML.
            if (r_.hasError())
                return fail(u"неверный XML: %1."_s.arg(r_.errorString()));
            if (r_.isStartElement())
                return fail(u"неизвестный элемент <%1>."_s.arg(elementName()));
            if (r_.isCharacters() && !r_.isWhitespace())
                return fail(u"у элемента нет текста."_s);
        }
        return true;
    }

    // The two points are kept in the order written, with no sorting. Coordinates follow the same
    // limits as those of rectangles, and a missing width becomes 0.2 mm.
    bool readLine(ObjectList &list)
    {
        if (!checkAttributes({u"x1"_s, u"y1"_s, u"x2"_s, u"y2"_s, u"width"_s, u"style"_s}))
            return false;
        LineObject l;
        double x1, y1, x2, y2;
        if (!number(u"x1"_s, &x1, true) || !number(u"y1"_s, &y1, true) || !number(u"x2"_s, &x2, true) ||
            !number(u"y2"_s, &y2, true) || !number(u"width"_s, &l.width, false, 0.2) ||
            !lineWidth(u"width"_s, l.width) || !lineStyle(u"style"_s, &l.dotted) || !onSheetX(u"x1"_s, x1) ||
            !onSheetY(u"y1"_s, y1) || !onSheetX(u"x2"_s, x2) || !onSheetY(u"y2"_s, y2))
            return false;
        l.p1 = QPointF(x1, y1);
        l.p2 = QPointF(x2, y2);
        list.lines.append(l);
        // The line is already in the list when its content is checked. That does no harm, because
        // on failure run() discards the whole template.
        return skipEmptyElement();
    }

    // The outline's place and size go through readRectAttrs(), so a rectangle obeys the same
    // limits as the box of a text.
    bool readRect(ObjectList &list)
    {
        if (!checkAttributes({u"x"_s, u"y"_s, u"w"_s, u"h"_s, u"width"_s, u"style"_s}))
            return false;
        RectObject o;
        if (!readRectAttrs(&o.rect) || !number(u"width"_s, &o.width, false, 0.2) || !lineWidth(u"width"_s, o.width) ||
            !lineStyle(u"style"_s, &o.dotted))
            return false;
        list.rects.append(o);
        return skipEmptyElement();
    }
};

// The caller passes `out` and `seen` from one list to the next, so a name is reported once over
// all of them, where it is first met: "[B] [A] [B]" gives B, A. Names are compared exactly, so
// "Sum" and "SUM" are two names.
void collectNames(const ObjectList &objects, QStringList &out, QSet<QString> &seen)
{
    for (const TextObject &o : objects.texts)
        for (const Segment &s : o.segments)
            if (s.isName && !seen.contains(s.text)) {
                seen.insert(s.text);
                out.append(s.text);
            }
}

} // namespace

// The Loader lives only for this expression. The template outlives it through the shared pointer
// and is const from here on.
std::shared_ptr<const Template> parseTemplate(const QByteArray &xml, QString *error)
{
    return Loader(xml).run(error);
}

// Reads a template once per path and hands out the same shared object afterwards. `shownName`
// appears only in the messages and is not part of the key. On success `error` is not touched.
std::shared_ptr<const Template> loadTemplate(const QString &path, const QString &shownName, QString *error)
{
    // Lives until the program ends and is never emptied, so a file changed after its first
    // successful load is not read again.
    static QHash<QString, std::shared_ptr<const Template>> cache;
    if (const auto it = cache.constFind(path); it != cache.cend())
        return *it;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"Шаблон отчета \"%1\" не найден в программе."_s.arg(shownName);
        return nullptr;
    }
    // The parser's message is caught separately so that the template's shown name can be put in
    // front of it.
    QString why;
    auto t = parseTemplate(f.readAll(), &why);
    if (!t) {
        if (error)
            *error = u"Шаблон отчета \"%1\": %2"_s.arg(shownName, why);
        return nullptr;
    }
    // Only a template that parsed gets here. A failure is not remembered, so the next call tries
    // the file again.
    cache.insert(path, t);
    return t;
}

// For each page the fixed objects come before the bands, whatever their order in the XML.
// Page-number names are listed like the others.
QStringList variableNames(const Template &t)
{
    QStringList out;
    QSet<QString> seen;
    for (const PageTemplate &p : t.pages) {
        collectNames(p.objects, out, seen);
        for (const Band &b : p.bands)
            collectNames(b.objects, out, seen);
    }
    return out;
}

} // namespace trv::report

#pragma once
// A loaded report template: pages of fixed objects and bands, all lengths in millimetres.
// Texts are split into literal and bracketed-name segments once, when the template is read.
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace trv::report {

struct Segment
{
    bool isName = false; // true: a bracketed name, text holds the name without brackets
    QString text;
};

enum class Stretch { None, Grow, Band };

// The smallest size a fitted text is set in unless its template says otherwise, points.
inline constexpr double kDefaultMinSize = 6;

enum FrameSide : unsigned { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8 };

struct TextObject
{
    QRectF rect; // page objects: from the paper corner; band objects: y from the band's top
    QList<Segment> segments;
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    int align = 0; // Qt::Alignment, horizontal and vertical flags together
    bool wrap = false;
    // Ruled value: line n sits on the rule (n + 1) * pitch mm below the object's top.
    double pitch = 0;
    // The first line starts this many mm right of the left edge (after a label in front).
    double indent = 0;
    // Fit: a text that does not fit its object is set smaller, down to this size (points);
    // 0 keeps the size. What still does not fit is cut with an ellipsis.
    double minSize = 0;
    // Fixed pages: the table row the object belongs to. A row grows with the tallest of its
    // "grow" texts, as far as the page has room below, and moves everything under it down.
    QString row;
    unsigned frame = 0; // FrameSide bits
    double frameWidth = 0.2;
    bool frameDotted = false;
    Stretch stretch = Stretch::None;
    bool hideZero = false;
    QString format;
    bool usesPageNumber = false; // holds a name that may be the page number
};

struct LineObject
{
    QPointF p1, p2;
    double width = 0.2;
    bool dotted = false;
};

struct RectObject
{
    QRectF rect;
    double width = 0.2;
    bool dotted = false;
};

struct ObjectList
{
    QList<TextObject> texts;
    QList<LineObject> lines;
    QList<RectObject> rects;
    bool isEmpty() const { return texts.isEmpty() && lines.isEmpty() && rects.isEmpty(); }
};

enum class BandKind { Title, PageHeader, MasterData, Summary, PageFooter };

struct Band
{
    BandKind kind = BandKind::MasterData;
    double height = 0;
    QString dataset;
    bool stretch = false;
    ObjectList objects;
    bool usesPageNumber = false;
};

struct PageTemplate
{
    ObjectList objects; // fixed objects, drawn on every paper page this page makes
    QList<Band> bands;  // in the order written
    bool isBanded() const { return !bands.isEmpty(); }
};

struct Template
{
    QString name;
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10}; // left, top, right, bottom
    QList<PageTemplate> pages;

    QSizeF paperSize() const { return landscape ? QSizeF(297, 210) : QSizeF(210, 297); }
};

// The family a template's font name stands for: "Arial Cyr" is "Arial", "Times New Roman Cyr"
// is "Times New Roman" (the Cyrillic aliases of old Windows systems); others are kept.
QString canonicalFamily(const QString &family);

} // namespace trv::report

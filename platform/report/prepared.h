#pragma once
// A prepared report: pages of positioned drawing items in millimetres from the paper's
// top-left corner. Text is already broken into lines (measured once on a fixed 1200 dpi
// reference), so screen, printer and PDF draw exactly the same lines.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace trv::report {

struct TextLine
{
    QString text;
    QPointF baseline; // mm: the left end of the line's baseline
};

struct TextOp
{
    QRectF rect;    // mm, the object's rectangle as placed on the page (after stretching)
    QString family; // resolved family ("Arial", "Times New Roman")
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    int align = 0; // Qt::Alignment flags
    bool wrap = false;
    double pitch = 0;  // mm between the rules the lines sit on; 0: lines follow the font
    double indent = 0; // mm the first line starts right of the object's left edge
    QString text;      // the resolved text (values substituted), before line breaking
    QList<TextLine> lines;
};

struct LineOp
{
    QPointF p1, p2;     // mm
    double width = 0.2; // mm; 0 = hairline
    bool dotted = false;
};

struct PreparedPage
{
    QSizeF size; // mm (210×297 portrait, 297×210 landscape)
    bool landscape = false;
    QList<TextOp> texts;
    QList<LineOp> lines; // frames, rules and rectangles, drawn as one batch
    // The texts of the page, in order of placement (for find and for tests).
    QStringList allTexts() const;
};

struct PreparedReport
{
    QString name;  // the template's name
    QString title; // the document as a person calls it (PDF title, print job, file name)
    QList<PreparedPage> pages;
    bool isEmpty() const { return pages.isEmpty(); }
    // The title, or the template's name when the document has none.
    QString displayTitle() const { return title.isEmpty() ? name : title; }
};

} // namespace trv::report

#pragma once
// Line breaking on the fixed 1200 dpi reference device. Every text is measured here once, when
// the report is prepared (or when the user edits a text in the preview); screen, printer and
// PDF then draw the stored lines as they are.
#include "platform/report/prepared.h"

#include <QFont>

namespace trv::report {

// Inner padding of a text object, mm: the text keeps this distance from its frame.
inline constexpr double kPadX = 0.5;
inline constexpr double kPadY = 0.25;

// Lines of a text, measured at the op's width; baselines relative to the rect's top-left
// corner as if the text stood at the top.
struct Measured
{
    QList<TextLine> lines;
    QList<double> lineTops; // mm from the rect's top
    QList<double> lineBottoms;
    double height = 0;      // the height the text needs, padding included
    double maxWidth = 0;    // mm, the widest line without padding
    bool brokeWord = false; // a word too long for the width was broken inside
};

QFont reportFont(const QString &family, double pointSize, bool bold, bool italic);

// Breaks op.text into lines at op.rect's width (op.wrap) or only at line feeds.
Measured measureText(const TextOp &op);

// Places measured lines into op.lines for op.rect as it finally stands: vertical alignment,
// and lines that would fall below the rectangle dropped (the first line always stays). When
// lines are dropped the last one kept ends in an ellipsis, so a cut never goes unseen.
void placeLines(TextOp &op, const Measured &m, bool clip = true);

// Whether the measured text fits op.rect: every line inside the width, all of them inside the
// height (or on the rules a ruled text has there).
bool fitsRect(const TextOp &op, const Measured &m);

// Sets the text smaller, half a point at a time down to minSize, until it fits op.rect; gives
// the text measured at the size chosen (op.pointSize is changed).
Measured shrinkToFit(TextOp &op, double minSize);

// Placed lines of an unwrapped text wider than the object are cut to its width and end in an
// ellipsis.
void cutWideLines(TextOp &op);

// The ascent and descent of the op's font on the reference device, mm (where a line's ink
// begins and ends around its baseline).
void fontExtents(const TextOp &op, double *ascent, double *descent);

// measureText then placeLines: what the preview's text editor does after a change. The
// rectangle stays where it is (the rest of the page is not laid out again) and no line is
// dropped: a text the user made longer runs on below its frame rather than losing words.
void relayoutText(TextOp &op);

} // namespace trv::report

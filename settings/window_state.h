#pragma once
// How the clerk left the main window: its place and size, the two splitters, the trip list's
// column widths and which trips it shows (the choice above it, with a typed period), kept in trv.ini in a section of
// their own ("Window") beside "Param". Anything else in the file stays as it is; a hand-edited value that does not read
// is ignored and the window opens as on a first start.
#include "platform/atomic_file.h"
#include "platform/ini.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace trv {

struct WindowState
{
    QByteArray geometry;    // QWidget::saveGeometry of the main window
    QByteArray splitter;    // the splitter between the upper part and the trip list
    QByteArray splitterTop; // the splitter between the employee list and the editor
    QList<int> tripColumns; // the trip list's column widths (0: a column that fills the rest)
    QString tripPeriod;     // which trips the list shows, as the window names the choice
    QDate tripFrom;         // the typed period's dates
    QDate tripTo;
    bool isEmpty() const
    {
        return geometry.isEmpty() && splitter.isEmpty() && splitterTop.isEmpty() && tripColumns.isEmpty() &&
               tripPeriod.isEmpty() && tripFrom.isNull() && tripTo.isNull();
    }
    friend bool operator==(const WindowState &, const WindowState &) = default;
};

QString windowStateSection(); // "Window"

// The state as the file holds it; what does not read is left empty (a date as "2024-03-16").
WindowState readWindowState(const IniFile &ini);
// Writes the keys in one replacement of the file.
SaveResult writeWindowState(IniFile &ini, const WindowState &state);

// The size a dialog the clerk resized was left at, kept in the same section as "size_<key>"
// ("640,480"). A value that does not read, or is no size a window could have, reads as none.
std::optional<QSize> readDialogSize(const IniFile &ini, const QString &key);
SaveResult writeDialogSize(IniFile &ini, const QString &key, QSize size);
// The size a dialog opens at: the one kept, no smaller than the dialog can be nor larger than it
// may be, and no larger than the screen's free area (a screen smaller than when it was kept).
QSize fitDialogSize(QSize kept, QSize minimum, QSize maximum, QSize screen);

} // namespace trv

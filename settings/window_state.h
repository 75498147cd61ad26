#pragma once
// How the clerk left the main window: its place and size, the two splitters and the trip
// list's column widths, kept in trv.ini in a section of their own ("Window") beside "Param".
// Anything else in the file stays as it is; a hand-edited value that does not read is ignored
// and the window opens as on a first start.
#include "platform/atomic_file.h"
#include "platform/ini.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace trv {

struct WindowState
{
    QByteArray geometry;    // QWidget::saveGeometry of the main window
    QByteArray splitter;    // the splitter between the upper part and the trip list
    QByteArray splitterTop; // the splitter between the employee list and the editor
    QList<int> tripColumns; // the trip list's column widths (0: a column that fills the rest)
    bool isEmpty() const
    {
        return geometry.isEmpty() && splitter.isEmpty() && splitterTop.isEmpty() && tripColumns.isEmpty();
    }
    friend bool operator==(const WindowState &, const WindowState &) = default;
};

QString windowStateSection(); // "Window"

// The state as the file holds it; what does not read is left empty.
WindowState readWindowState(const IniFile &ini);
// Writes the four keys in one replacement of the file.
SaveResult writeWindowState(IniFile &ini, const WindowState &state);

} // namespace trv

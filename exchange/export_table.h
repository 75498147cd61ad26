#pragma once
// A list or a register as rows of values, ready for a spreadsheet: its title, its columns with
// their kinds, and the rows themselves (not a printed layout).
#include "platform/daycount.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace trv {

enum class CellKind {
    Text,    // QString
    Date,    // DayCount (double); 0 is an empty cell
    Money,   // double rubles, two decimals
    Integer, // qint64; 0 is written as 0
};

struct ExportColumn
{
    QString title;
    CellKind kind = CellKind::Text;
};

struct ExportTable
{
    QString title;     // names the list or the register and its period
    QString sheetName; // at most 31 characters, none of []:*?/\ (xlsx only)
    QList<ExportColumn> columns;
    // One value per column, of the column's kind; an invalid QVariant is an empty cell.
    QList<QList<QVariant>> rows;
};

// The text a cell shows in a CSV file and in the preview: dates "dd.mm.yyyy", sums with two
// decimals and a decimal comma, whole numbers in decimal; an empty date is empty.
QString cellText(const ExportColumn &column, const QVariant &value);

} // namespace trv

#include "platform/atomic_file.h"

namespace trv {

// Writes the table as CSV when the path ends in ".csv" (any case), otherwise as a workbook.
SaveResult exportTable(const ExportTable &table, const QString &path);

} // namespace trv

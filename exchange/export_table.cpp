#include "exchange/export_table.h"

#include "exchange/csv.h"
#include "exchange/xlsx_writer.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace trv {

QString cellText(const ExportColumn &column, const QVariant &value)
{
    if (!value.isValid())
        return QString();
    switch (column.kind) {
    case CellKind::Text:
        return value.toString();
    case CellKind::Date: {
        const double days = value.toDouble();
        if (days == 0)
            return QString();
        return dateFromDayCount(days).toString(u"dd.MM.yyyy"_s);
    }
    case CellKind::Money:
        return QString::number(value.toDouble(), 'f', 2).replace(u'.', u',');
    case CellKind::Integer:
        return QString::number(value.toLongLong());
    }
    return QString();
}

SaveResult exportTable(const ExportTable &table, const QString &path)
{
    if (path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        return writeCsv(table, path);
    return writeXlsx(table, path);
}

} // namespace trv

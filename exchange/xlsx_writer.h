#pragma once
// A list or a register as an Excel workbook (.xlsx) of one sheet: the title in bold on the
// first row, the column titles in bold on the second, frozen below it, the rows from the
// third; dates as dates shown "dd.mm.yyyy", sums as numbers with two decimals, columns as wide
// as their longest text (within reason). Written through libxlsxwriter into a private
// temporary folder, then saved over the target by the atomic save.
#include "exchange/export_table.h"
#include "platform/atomic_file.h"

#include <QByteArray>
#include <QString>

namespace trv {

SaveResult writeXlsx(const ExportTable &table, const QString &path);
// The workbook's bytes; false with a Russian reason when libxlsxwriter fails.
bool xlsxBytes(const ExportTable &table, QByteArray &out, QString *error);

// The sheet name Excel accepts: forbidden characters replaced, at most 31 characters, never empty.
QString xlsxSheetName(const QString &name);

} // namespace trv

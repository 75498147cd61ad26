#pragma once
// Prepared pages to PDF, drawn with paintPage like the preview and the printer.
#include "platform/report/prepared.h"

#include <QString>

class QIODevice;

namespace trv::report {

// The PDF into a file, replaced atomically. False with a Russian reason.
bool exportPdf(const PreparedReport &r, const QString &path, QString *error);
// The PDF into a device (no atomic replacement; exportPdf is for files).
bool writePdf(const PreparedReport &r, QIODevice *device, QString *error);
// The file name the save dialogs suggest: the document's title with the characters a file name
// cannot hold replaced, then `suffix` (".pdf").
QString suggestedFileName(const PreparedReport &r, const QString &suffix);
// «Отчет не подготовлен: в нем нет ни одной страницы.»
QString noPagesMessage();

} // namespace trv::report

#pragma once
// Prepared pages to the printer, drawn with paintPage like the preview and the PDF.
#include "platform/report/prepared.h"

#include <QString>

class QPrinter;

namespace trv::report {

// Prints every page to the printer (nullptr: the current default printer), one copy,
// uncollated, no dialog. False with a Russian reason when there is no printer or it fails.
bool printPrepared(const PreparedReport &r, QPrinter *printer, QString *error);
// Prints on a printer the user set up in the print dialog: its copies and page range count.
bool printOnPrinter(const PreparedReport &r, QPrinter &printer, bool userChoices, QString *error);
// «Принтер не установлен. ...»: what printing says when the system has no printer.
QString noPrinterMessage();

} // namespace trv::report

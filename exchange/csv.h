#pragma once
// CSV as a Russian spreadsheet opens it with a double-click: UTF-8 with a byte order mark,
// ';' between fields, CRLF between records, quotes as RFC 4180 has them. The reader takes any
// one-character separator and keeps quoted separators, quotes and line breaks inside values.
#include "exchange/export_table.h"
#include "platform/atomic_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace trv {

// The header row (column titles) and every row; the title is not written, so the file holds
// nothing but the rows. Text cells go through csvTextCell.
QByteArray csvBytes(const ExportTable &table, QChar separator = u';');
SaveResult writeCsv(const ExportTable &table, const QString &path);

// A text cell as CSV carries it: a text that begins with "=", "+", "-", "@", a tab or a
// carriage return — after any blanks (spaces of every kind, a byte order mark, other invisible
// format characters) — would be taken for a formula by a spreadsheet program, so it gets a
// leading apostrophe (which spreadsheets read as "this is text"). Numbers and dates are not text
// cells.
QString csvTextCell(const QString &value);

// One field quoted when it holds the separator, a quote, a line break or outer blanks.
QString csvField(const QString &value, QChar separator);

// The records of a CSV text. A record that is one empty line gives an empty list and is kept,
// so line numbers stay true. An unclosed quote runs to the end of the text.
QList<QStringList> parseCsv(QStringView text, QChar separator);

} // namespace trv

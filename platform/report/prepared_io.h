#pragma once
// The file of a prepared report (".trvrep"): the pages with their measured lines as JSON, so
// an opened report draws exactly as it was prepared.
#include "platform/report/prepared.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace trv::report {

QByteArray preparedToJson(const PreparedReport &r);
// Nothing, with the reason, when the text is not a prepared report of this program.
std::optional<PreparedReport> preparedFromJson(const QByteArray &json, QString *error);

bool savePrepared(const PreparedReport &r, const QString &path, QString *error);
// Reads only a regular file of at most maxPreparedFileSize bytes: a FIFO, a device or a larger
// file is refused with the reason, never waited on or read without end.
std::optional<PreparedReport> loadPrepared(const QString &path, QString *error);
inline constexpr qint64 maxPreparedFileSize = 256 * 1024 * 1024;

} // namespace trv::report

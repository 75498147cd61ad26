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
std::optional<PreparedReport> loadPrepared(const QString &path, QString *error);

} // namespace trv::report

#pragma once
// The answers of the trip documents' value providers: for each document a table of the names
// its template asks for, each with the getter of its value. The report host dispatches to
// them; a name not in the table is left to the engine.
#include "documents/report_host.h"
#include "platform/report/report.h"
#include "settings/settings.h"
#include "store/sort_list.h"

#include <QStringList>

#include <optional>

namespace trv {

// The travel certificate and the order on form No. Т-9 (rep_kom, rep_pr): `forCertificate`
// chooses the certificate's wording of the destinations.
std::optional<report::Value> komValue(const QString &name, const Tdatkp &d, const Settings &s, bool forCertificate);

// The group order (rep_pr9a) over `group`, a list of Tdatgr: trip n of the form (n = 1..3, the
// digit ending a per-trip name) is the group's item at cursor + n - 1; a trip beyond the end of
// the group gets empty texts. Answering "fio1".."fio3" for a trip that exists sets *formCount.
std::optional<report::Value> pr9aValue(const QString &name, const Settings &s, const TSortList &group, int cursor,
                                       int *formCount);

// The filled service assignment (rep_szvar).
std::optional<report::Value> szvarValue(const QString &name, const Tdatkp &d, const Settings &s);

// Every name each table answers (for checking the templates against them).
QStringList komNames();
QStringList pr9aNames();
QStringList szvarNames();

} // namespace trv

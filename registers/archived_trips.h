#pragma once
// The trips of the archive of old trips that a register's period reaches.
#include "registers/register_params.h"
#include "store/tables.h"
#include "store/trip_archive.h"

namespace trv {

// The archived trips of the years from the period's first year (less `yearsBefore`) to its
// last, those the trips table does not hold. Archive files that cannot be read are added to
// params.ArchiveProblems, and so is (once) a shared base's archive that could not be read from
// the server.
inline QList<Tkom> archivedTripsOfYears(Tables &tables, const RegisterParams &params, int yearsBefore)
{
    const QDate from = dateFromDayCount(params.PeriodFrom);
    const QDate to = dateFromDayCount(params.PeriodTo);
    QString unread;
    const QString archiveDir = tables.archiveBaseDir(&unread);
    if (!unread.isEmpty() && !params.ArchiveProblems.contains(unread))
        params.ArchiveProblems << unread;
    ArchivedTrips a = readArchivedTrips(tables.kbm_kom, archiveDir, from.year() - yearsBefore, to.year());
    params.ArchiveProblems += a.problems;
    return std::move(a.trips);
}

} // namespace trv

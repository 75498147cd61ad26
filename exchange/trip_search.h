#pragma once
// Finding trips of any day: filters over the trips table, walked in place in the order of its
// index "first" (start date, then short name), without a copy of it.
#include "exchange/export_table.h"
#include "platform/daycount.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace trv {

enum class SumStatus {
    All,
    WithoutSum, // the reported sum is 0: nothing was reported
    WithSum,
};

struct TripFilter
{
    QString employee;  // part of the short name, any case
    QString place;     // part of the destinations or organisations (either wording), any case
    DayCount from = 0; // first start day, inclusive; 0: open
    DayCount to = 0;   // last start day, inclusive; 0: open
    SumStatus status = SumStatus::All;
    QString nomk; // the certificate number, exactly (blanks around it ignored); empty: any
    bool isEmpty() const;
};

// The trips that pass every filter, by start date and then short name. The table's cursor is
// where it was afterwards.
QList<Tkom> findTrips(MemTable &kbm_kom, const TripFilter &filter);

// The trips of the archive of old trips (store/trip_archive.h) that pass every filter and that
// the trips table does not hold, by start date; only the archive years the period reaches are
// read. `problems`: archive files that could not be read.
QList<Tkom> findArchivedTrips(MemTable &kbm_kom, const QString &baseDir, const TripFilter &filter,
                              QStringList *problems = nullptr);

// The found trips as the trip list shows them, with the start date: for the export.
ExportTable foundTripsTable(const QList<Tkom> &trips, const QString &title);
// The trips of one list (the main window's trip list) for the export: of one day, or of the
// start days from `from` to `to`.
ExportTable tripListTable(const QList<Tkom> &trips, DayCount day);
ExportTable tripListTable(const QList<Tkom> &trips, DayCount from, DayCount to);

} // namespace trv

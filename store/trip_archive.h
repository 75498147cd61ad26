#pragma once
// The archive of old trips: trips that leave the trips table at its save (older than the
// retention cutoff) are first added to a yearly file of the same table layout in the folder
// "Архив" of the data folder, "Командировки-<год>.dbm" by the year the trip started. A trip is
// written to the archive before it leaves the trips table, so an interrupted save leaves it in
// one of the two or in both; a trip found in both is taken out of the archive at the next save
// (the trips table holds the newer version). An archive file that cannot be read is named and
// never written over.
//
// The payments of the archived trips (the rows of the advances table) go with them into
// "Авансы-<год>.dbm" of the same folder, the advances table's layout, by the year the trip
// started: written before they leave the advances table, which is written only after the trips
// table, so that an interrupted save leaves every payment in the advances table, in the archive
// or in both. The advances table holds the newer version of a trip's payments: a trip's archived
// payments count only when the advances table has none of its rows.
#include "platform/daycount.h"
#include "platform/memtable.h"
#include "store/trip.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trv {

// The folder of the archive files in the data folder, ending with '/'.
QString tripArchiveFolder(const QString &baseDir);
QString tripArchiveFolderName();       // "Архив"
QString tripArchiveFileName(int year); // "Командировки-2024.dbm"
QString tripArchivePath(const QString &baseDir, int year);
// The year an archive file name stands for; nullopt for any other name.
std::optional<int> tripArchiveYearOfName(const QString &fileName);
// The years whose archive file is in the folder, in ascending order.
QList<int> tripArchiveYears(const QString &baseDir);

// Reads one archive file into `t` (the trips layout, index "first" current). Gives the message
// (Russian, naming the file) of a file that cannot be read or is not a trips table; a missing
// file is an empty archive.
std::optional<QString> loadTripArchive(const QString &baseDir, int year, MemTable &t);

struct TripArchiveOutcome
{
    QList<int> failedYears; // years whose trips could not be archived: they stay in the table
    QStringList problems;   // Russian, one per failed or unreadable archive file
};

// Adds every trip of `kom` (the trips table, index "first") that started before `cutoff` to
// the archive file of its start year, replacing an archived trip of the same key (start date
// and short name). Each archive file is replaced atomically. The rows of `kom` are not changed; its cursor is.
TripArchiveOutcome archiveTripsBefore(MemTable &kom, DayCount cutoff, const QString &baseDir);

// Takes out of the archive files of the years `kom` spans every trip that `kom` holds too
// (left in both by an interrupted save). `skipYears` are not read.
QStringList removeArchivedDuplicates(MemTable &kom, const QString &baseDir, const QList<int> &skipYears);

struct ArchivedTrips
{
    QList<Tkom> trips;    // by year, then start date and short name
    QStringList problems; // archive files that could not be read (Russian, naming the file)
};
// The trips of the archive years fromYear..toYear that `kom` (the trips table) does not hold:
// the trips table has the newer version of a trip left in both.
ArchivedTrips readArchivedTrips(MemTable &kom, const QString &baseDir, int fromYear, int toYear);

// ---- the archived payments

QString advanceArchiveFileName(int year); // "Авансы-2024.dbm"
QString advanceArchivePath(const QString &baseDir, int year);
std::optional<int> advanceArchiveYearOfName(const QString &fileName);
QList<int> advanceArchiveYears(const QString &baseDir);
// Whether `fileName` names a file of the archive folder: a year of the trips or of the payments.
bool isArchiveFileName(const QString &fileName);
// Reads one payments archive file into `t` (the advances layout, index "first" current); as
// loadTripArchive.
std::optional<QString> loadAdvanceArchive(const QString &baseDir, int year, MemTable &t);

// A trip's key: its start date and short name.
struct ArchivedTripKey
{
    DayCount datn = 0;
    QString fiokr;
    friend bool operator==(const ArchivedTripKey &, const ArchivedTripKey &) = default;
};

struct AdvanceArchiveOutcome
{
    QList<int> failedYears;          // years whose payments could not be archived
    QStringList problems;            // Russian, one per failed or unreadable file
    QList<ArchivedTripKey> archived; // the trips whose payments the archive holds now
    int unsettled = 0;               // of those, the trips whose advance is not settled
};

// Puts into the payments archive of its year every payment of `avans` (the advances table) of a
// trip that leaves the trips table `kom` at this save (started before `cutoff`, its year not in
// `skipYears`) or that has left it before; the archived payments of each such trip that has rows
// in `avans` are replaced with those (a trip without rows there keeps its archived ones). Each file is replaced
// atomically; neither table is changed (their cursors are).
AdvanceArchiveOutcome archiveAdvancesBefore(MemTable &avans, MemTable &kom, DayCount cutoff, const QString &baseDir,
                                            const QList<int> &skipYears);

// Writes every payment of `rows` (the advances layout) into the payments archive file of its
// trip's start year, in place of the rows of the files there of the same trips (a copy of the
// server's archive). Gives the problems met.
QStringList writeAdvanceArchive(MemTable &rows, const QString &baseDir);

// How many trips of `kom` that started before `cutoff` have payments in `avans` and an advance
// not settled: issued and paid out less the reported spending and the remainder paid back is not
// zero (the spending counts once the trip is reported).
int unsettledTripsBefore(MemTable &kom, MemTable &avans, DayCount cutoff);

// What the clerk is told after a save that moved `n` trips with an advance not settled into the
// archive: how many, and that their payments are kept there.
QString archivedUnsettledText(int n);

// The archived payments of the trips that `kom` holds (the trip back in the trips table): those
// of a trip with rows in `avans` are dropped (the table has the newer version), the others come
// back into `avans`. Gives whether `avans` got rows; `saveAvans` writes it, and a payments
// archive file is rewritten only after that succeeded. `skipYears` are not read.
bool restoreArchivedAdvances(MemTable &avans, MemTable &kom, const QString &baseDir, const QList<int> &skipYears,
                             const std::function<bool()> &saveAvans, QStringList &problems);

// Copies the current row of `from` into the edit buffer of `to` field by field, by name; fields
// `to` lacks are dropped, fields `from` lacks stay empty.
void copyTripRow(const MemTable &from, MemTable &to);

} // namespace trv

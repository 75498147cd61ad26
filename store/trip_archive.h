#pragma once
// The archive of old trips: trips that leave the trips table at its save (older than the
// retention cutoff) are first added to a yearly file of the same table layout in the folder
// "Архив" of the data folder, "Командировки-<год>.dbm" by the year the trip started. A trip is
// written to the archive before it leaves the trips table, so an interrupted save leaves it in
// one of the two or in both; a trip found in both is taken out of the archive at the next save
// (the trips table holds the newer version). An archive file that cannot be read is named and
// never written over.
#include "platform/daycount.h"
#include "platform/memtable.h"
#include "store/trip.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// Copies the current row of `from` into the edit buffer of `to` field by field, by name; fields
// `to` lacks are dropped, fields `from` lacks stay empty.
void copyTripRow(const MemTable &from, MemTable &to);

} // namespace trv

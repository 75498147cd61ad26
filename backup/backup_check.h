#pragma once
// What a backup archive holds, judged before it is trusted: per table its rows, the dates of its
// trips and whether it is sound; and, before a restore, how the base would change: rows now and
// after per table, trips added, removed and changed by key (start date and short name). The
// archive itself is read and checked by the restore's own checks (backup/restore.h).
#include "platform/daycount.h"
#include "store/tables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace trv {

// One table file of an archive, checked and extracted by the restore's checks.
struct BackupEntry
{
    QString name; // as the archive stores it: "Сотрудники.dbm", "Архив\Командировки-2024.dbm"
    std::optional<TableId> table; // the table it is; nullopt for a year of the trips archive
    int archiveYear = 0;          // the year of a trips archive file; 0 otherwise
    QByteArray bytes;
    int advanceArchiveYear = 0; // the year of an archived payments file; 0 otherwise
};

struct TableSummary
{
    QString name;
    bool present = false; // in the archive
    int rows = 0;
    DayCount firstTrip = 0, lastTrip = 0; // start dates of the trips tables; 0 when none
    QString problem;                      // Russian; empty when sound
};

struct BackupCheck
{
    bool ok = false;
    QString error;              // Russian: why the restore would refuse the archive
    QList<BackupEntry> entries; // the table files, as checked
    QStringList skipped;        // entries that are not table files
    QList<TableSummary> tables; // summarizeBackup(entries)
    explicit operator bool() const { return ok; }
};

// Runs the restore's checks on the archive (names, sizes, checksums, each table through the
// table reader and the layout check) in a temporary folder, and summarizes what it holds.
BackupCheck checkBackup(const QString &archivePath);

// One line per table of the file list (absent ones say so), then one per archive year, then one
// per year of the archived payments.
QList<TableSummary> summarizeBackup(const QList<BackupEntry> &entries);
// "12 записей", "командировки с 01.02.2024 по 30.06.2025", "нет в копии".
QString summaryText(const TableSummary &s);

struct TableChange
{
    QString name;
    int rowsNow = -1;      // -1: no file now
    int rowsAfter = -1;    // -1: none after (the archive does not hold it and there is none now)
    bool replaced = false; // the restore writes this file
};

struct BaseComparison
{
    QList<TableChange> tables; // the nine tables, then the archive years of either side (the
                               // trips', then the payments')
    // Trips of the trips table and the archive together, by key.
    int tripsNow = 0, tripsAfter = 0;
    int tripsAdded = 0, tripsRemoved = 0, tripsChanged = 0;
    QStringList problems; // current archive files that could not be read
};

// The base as the restore would leave it against the tables in memory now and the archive
// files in the data folder: tables the archive lacks and archive years it lacks stay.
BaseComparison compareWithBase(const QList<BackupEntry> &entries, Tables &current);
// The comparison as the restore's confirmation shows it, one line per table.
QString comparisonText(const BaseComparison &c);

} // namespace trv

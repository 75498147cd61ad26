#pragma once
// What a backup archive holds, judged before it is trusted: per table (all twelve) and per file of
// the archive folder its rows, the dates of its trips and whether it is sound; and, before a
// restore, how the base would change: rows now and after per table, the entries of the reference
// books that come back, go or change, trips added, removed and changed by key (start date and
// short name), and the advance payments left without their trip. The archive itself is read and
// checked by the restore's own checks (backup/restore.h).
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
    std::optional<TableId> table;  // the table it is; nullopt for a year file of the archive folder
    int archiveYear = 0;           // the year of a file of the archive folder; 0 otherwise
    TableId layout = TableId::Kom; // the table whose layout the file has (its own for a table)
    QByteArray bytes;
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

// One line per table of the file list, all twelve (absent ones say so), then one per file of the
// archive folder: by kind, then year.
QList<TableSummary> summarizeBackup(const QList<BackupEntry> &entries);

// The files of the archive folder of a data folder: "Архив\<вид>-<год>.dbm", each kind of the
// layout of one table (the trips archive: "Командировки-<год>.dbm", of the trips table; the
// archived payments: "Авансы-<год>.dbm", of the advances table). Every
// walk of the archive folder (the check, the comparison) goes through this one list.
struct ArchiveFile
{
    TableId layout = TableId::Kom;
    int kind = 0; // the place of its kind in the list
    int year = 0;
    QString fileName; // "Командировки-2024.dbm"
};
std::optional<ArchiveFile> archiveFileOfName(const QString &fileName);
// The files of the archive folder of `baseDir` of a known kind, by kind, then year.
QList<ArchiveFile> archiveFilesOf(const QString &baseDir);
// "12 записей", "командировки с 01.02.2024 по 30.06.2025", "нет в копии".
QString summaryText(const TableSummary &s);

// How many names of entries or trips the comparison lists; the rest is counted.
constexpr int kComparisonNamesShown = 5;

struct TableChange
{
    QString name;
    int rowsNow = -1;      // -1: no file now
    int rowsAfter = -1;    // -1: none after (the archive does not hold it and there is none now)
    bool replaced = false; // the restore writes this file
    // A reference book replaced (employees, destinations, ..., typical expenses, norms, calendar):
    // its entries compared by key (a short name, a name, a date): those that come back (the copy
    // has them, the base now does not), those that go, those whose other fields differ, and the
    // first kComparisonNamesShown names of the first two, in key order.
    bool byEntry = false;
    int added = 0, removed = 0, changed = 0;
    QStringList addedNames, removedNames;
};

struct BaseComparison
{
    QList<TableChange> tables; // the twelve tables, then the files of the archive folder of either side
    // Trips of the trips table and the archive together, by key.
    int tripsNow = 0, tripsAfter = 0;
    int tripsAdded = 0, tripsRemoved = 0, tripsChanged = 0;
    // Advance payments (of the advances table and the archive) whose trip the base after the
    // restore holds neither in the trips table nor in the archive: they stay in the base, without
    // a trip. The same count for the base now, and the first trips of those after: "Петров П.П.,
    // командировка с 02.04.2024".
    int advancesWithoutTrip = 0, advancesWithoutTripNow = 0;
    QStringList advancesWithoutTripNames;
    QStringList problems; // current archive files that could not be read
};

// The base as the restore would leave it against the tables in memory now and the archive
// files in the data folder: tables the archive lacks and archive files it lacks stay.
BaseComparison compareWithBase(const QList<BackupEntry> &entries, Tables &current);
// The comparison as the restore's confirmation shows it, one line per table.
QString comparisonText(const BaseComparison &c);
// What changes in one table, in words: "вернется 2 (Петров П.П., Сидоров С.С.), исчезнет 1
// (Лишний Л.Л.), изменится 1"; empty when nothing does or the table is not compared by entry.
// A name longer than `nameLimit` characters (0: no limit) is shortened, ending with "…".
QString entryChangeText(const TableChange &t, int nameLimit = 0);
// The line on the advance payments left without their trip; empty when there are none.
QString advancesWithoutTripText(const BaseComparison &c);
// The verdict on a sound archive's tables: which of the twelve it holds, read and checked, and
// how many files of the archive folder; those it lacks stay as they are.
QString checkedTablesText(const QList<TableSummary> &tables);

} // namespace trv

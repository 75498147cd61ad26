#pragma once
// Restoring the table files of the data folder from a backup archive, guarded: the whole archive
// is checked and extracted into a private folder beside the data folder first, every table read
// back with the program's own reader, and only then the files are moved into place one by one,
// under a journal (backup/restore_journal.h) that lets the next start finish a restore that was
// cut off. Any failure leaves the data folder exactly as it was, and no temporary folder behind.
// The years of the trips archive in the backup ("Архив\Командировки-<год>.dbm") and of the
// archived payments ("Архив\Авансы-<год>.dbm") come back into the archive folder; archive years
// the backup does not hold are left alone. A table the backup does not hold keeps its current
// file: an archive of the nine tables made before the money side leaves advances, norms and the
// calendar as they are (the comparison before the restore names the advances whose trip the
// restored base no longer has, backup/backup_check.h).
#include "store/tables.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace trv {

// The largest table file a restore accepts. A size field beyond it is damage or malice.
constexpr quint32 kRestoreMaxTableSize = 1024u * 1024u * 1024u;

struct RestoreResult
{
    bool ok = false;
    QString error;                          // Russian: why nothing was restored
    QList<TableId> restored;                // the tables whose files were replaced, in file-list order
    QList<int> restoredArchiveYears;        // the years of the trips archive brought back
    QList<int> restoredAdvanceArchiveYears; // the years of the archived payments brought back
    QStringList skipped;                    // names of entries that are not table files (not written)
    explicit operator bool() const { return ok; }
};

RestoreResult restoreArchive(const QString &archivePath, const QString &baseDir);

} // namespace trv

#pragma once
// The journal of a restore: before the first file of the data folder is replaced, the restore
// writes (and syncs) a small file "trv.restore" into the data folder naming its private folder
// and every file that moves. While the journal is there the data folder may hold some files
// from the archive and some current ones; at the next start, before any table is loaded, the
// journal is played to its end: the restore is completed (every file from the archive), or,
// when it had already turned back, rolled back (every file as before). Either way the folder is
// whole again, and the user is told which.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace trv {

// The version the program writes. Version 1 (no sizes and checksums) is still read: its moves
// are played where what is on the disk shows what happened, and refused with the reason where it
// does not.
constexpr int kRestoreJournalVersion = 2;

struct RestoreJournal
{
    enum class Phase { Forward, Back };
    // A file's size and CRC-32, to tell it again at the next start.
    struct Digest
    {
        qint64 size = -1; // -1: not known (none, or a journal of version 1)
        quint32 crc = 0;
        bool known() const { return size >= 0; }
        bool operator==(const Digest &o) const { return size == o.size && crc == o.crc; }
    };
    struct Move
    {
        QString fresh;         // the file from the archive, in the private folder
        QString previous;      // the current file's second name in the private folder; empty: none
        QString target;        // the file of the data folder (a path relative to it)
        Digest freshDigest;    // of the file from the archive
        Digest previousDigest; // of the current file; not known when there was none
    };
    int version = kRestoreJournalVersion;
    QString folder; // the private folder's name, beside the data folder
    Phase phase = Phase::Forward;
    QList<Move> moves;
};

QString restoreJournalName(); // "trv.restore"

// Writes the journal into `baseDir` (ending with '/') through a temporary file, synced, renamed,
// and the folder synced. Gives the system's error text, or an empty text.
QString writeRestoreJournal(const QString &baseDir, const RestoreJournal &journal);

QByteArray serialiseRestoreJournal(const RestoreJournal &journal);
// Reads a journal of the data folder `baseDir`. It is trusted only within what a restore makes:
// the private folder is "<data folder>.restore-" and six characters, every target a table file
// or a year file of the archive folder, each once, every file of the private folder a bare
// name. Gives the reason (Russian) it is refused, or an empty text.
QString parseRestoreJournal(const QByteArray &bytes, const QString &baseDir, RestoreJournal &journal);

// A target the journal may name: a table file, or "Архив/" and a year file of the archive.
bool isRestoreTarget(const QString &target);
// A year file of the archive folder, of any of the kinds the backup holds.
bool isArchiveYearFileName(const QString &fileName);

// The size and CRC-32 of the regular file at `path`, not following a link; nullopt when there
// is no regular file there or it cannot be read.
std::optional<RestoreJournal::Digest> restoreFileDigest(const QString &path);

// Plays the moves of the journal in its phase. Forward: every file still in the private folder
// moves into the data folder, when every file no longer there is found at its target (or none
// is missing); otherwise, or when a move fails, the journal turns back. Back: every current
// file returns, a file that had none before is removed when it is the archive's file. Then
// the data folder is synced and the journal and the private folder are removed. A private
// folder or archive folder that is a link, or a file that cannot be put back, leaves the journal
// and the private folder as they are. Gives the reason the restore did not complete (empty when
// it did).
QString playRestoreJournal(const QString &baseDir, RestoreJournal &journal);

struct RestoreRecovery
{
    enum class Outcome { Nothing, Completed, RolledBack, Failed } outcome = Outcome::Nothing;
    QString message; // Russian: what the user is told (empty for Nothing)
};

// At start-up, before any table is loaded: finishes a restore that was interrupted, and clears
// away the private folders of restores interrupted before their journal was written.
RestoreRecovery recoverInterruptedRestore(const QString &baseDir);

// Test seam: called before every rename, removal and sync of a restore and of its recovery, with
// what comes ("rename", "remove" or "sync") and the path it is done to (for a rename, the
// target); answering true makes that step fail as if the system had refused it.
using RestoreStepHook = bool (*)(const char *step, const QString &path);
void setRestoreStepHook(RestoreStepHook hook);

namespace restore_detail {
bool step(const char *what, const QString &path); // true: the step is to fail
bool syncPath(const QString &path, bool directory);
int renamePath(const QString &from, const QString &to); // 0 or errno
QString scratchParent(const QString &baseDir);          // the folder holding the data folder
QString scratchPrefix(const QString &baseDir);          // "Base.restore-"
void removeScratchFolders(const QString &baseDir);
} // namespace restore_detail

} // namespace trv

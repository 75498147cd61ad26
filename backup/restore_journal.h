#pragma once
// The journal of a restore: before the first file of the data folder is replaced, the restore
// writes (and syncs) a small file "trv.restore" into the data folder naming its private folder
// and every file that moves. While the journal is there the data folder may hold some files
// from the archive and some current ones; at the next start, before any table is loaded, the
// journal is played to its end: the restore is completed (every file from the archive), or,
// when it had already turned back, rolled back (every file as before). Either way the folder is
// whole again, and the user is told which.
#include <QList>
#include <QString>

namespace trv {

struct RestoreJournal
{
    enum class Phase { Forward, Back };
    struct Move
    {
        QString fresh;    // the file from the archive, in the private folder
        QString previous; // the current file's second name in the private folder; empty: none
        QString target;   // the file of the data folder (a path relative to it)
    };
    QString folder; // the private folder's name, beside the data folder
    Phase phase = Phase::Forward;
    QList<Move> moves;
};

QString restoreJournalName(); // "trv.restore"

// Writes the journal into `baseDir` (ending with '/') through a temporary file, synced, renamed,
// and the folder synced. Gives the system's error text, or an empty text.
QString writeRestoreJournal(const QString &baseDir, const RestoreJournal &journal);

// Plays the moves of the journal in its phase. Forward: every file still in the private folder
// moves into the data folder; a move that fails turns the journal back. Back: every current
// file returns, a file that had none before is removed. Then the data folder is synced and the
// journal and the private folder are removed. Gives the error text of a move that failed (the
// journal then stands turned back), or an empty text.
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

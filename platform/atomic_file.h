#pragma once
// The one save routine every file the program writes goes through (table files, trv.ini,
// archives): a temporary file in the same folder (".<name>.trv-tmp-XXXXXX", locked while it is written), every write
// checked, fdatasync, rename over the old file, fsync of the folder. A failure at any step leaves the
// old file as it was and is reported; it is never called a success.
#include <QByteArray>
#include <QString>

#include <functional>

namespace trv {

struct SaveResult
{
    bool ok = false;
    // Saved, but the folder could not be synced: the new file may not survive a power cut.
    bool notDurable = false;
    QString error; // Russian, names the file
    explicit operator bool() const { return ok; }
};

SaveResult saveFileAtomically(const QString &path, const QByteArray &data);

// Personnel data is for its owner alone: a file the save routine creates is readable and
// writable by its owner only (0600) whatever the umask; a file it replaces keeps the
// permissions it had, so a base an administrator opened to a group on purpose stays so.
// makePrivateFolder creates a folder with the folders leading to it that are missing, each one
// new made 0700 whatever the umask; folders that exist keep their permissions. False when the
// path could not be made a folder.
bool makePrivateFolder(const QString &path);
// Syncs a folder's entries (a file created, renamed or removed in it) to the disk; false when
// the folder could not be opened or synced.
bool syncFolder(const QString &folder);

// Test seam: the I/O steps of a save, numbered from 1 for every save: open, write, flush,
// sync, rename (commit), folder sync. When set, the hook is asked before each step and the
// step fails (as if the system had refused it) when the hook answers true.
enum class SaveStep { Open, Write, Flush, Sync, Rename, DirSync };
using SaveFaultHook = std::function<bool(SaveStep step, int callNumber)>;
void setSaveFaultHook(SaveFaultHook hook);

// Temporary files that a killed save may leave beside the target: ".<name>.trv-tmp-" and six
// letters or digits, a form only this save routine writes. Start-up removes them; they are
// never loaded. Files the user named himself ("<name>.backup", "<name>.old001") are not these.
QStringList leftoverTemporaryFiles(const QString &folder, const QString &fileName);
void removeLeftoverTemporaryFiles(const QString &folder, const QString &fileName);

// Removes a temporary file of this save routine unless a save (of this or another running
// program, perhaps on another computer sharing the folder) is writing it: a save holds its
// temporary file locked until it has its final name. Where the file system has no locks, only
// a file untouched for an hour goes. Gives whether it was removed.
bool removeAbandonedTemporaryFile(const QString &path);

} // namespace trv

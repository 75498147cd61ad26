#pragma once
// Backups of the data folder: the nine table files packed into one cabinet archive
// "K<yyyymmdd>-<hhmm>.cab" in the backup folder, and the pruning of old archives beyond the
// number of generations kept.
#include "settings/settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trv {

class Messages;

// "K" + yyyymmdd + "-" + hhmm + ".cab" of the local moment given (now() by default).
QString archive_name();
QString archive_name(const QDateTime &moment);

// The name a year of the trips archive is stored under in a backup: "Архив\Командировки-2024.dbm".
QString backupNameOfArchiveYear(int year);
// "Архив\Авансы-2024.dbm": the payments of a year of the archive as a backup stores them.
QString backupNameOfAdvanceArchiveYear(int year);

// The message of a missing or unreadable table file, and of an archive that could not be written.
QString backupMissingTableMessage();
QString backupWriteFailedMessage();

// A leading drive letter and colon ("A:", "d:"), as written; nullopt when there is none.
std::optional<QString> driveOf(const QString &copyDir);
// "A:" or "B:" in any case: a floppy drive, for which the backup at closing asks for the medium.
bool isFloppyDrive(const QString &copyDir);
// The backup folder with one closing separator: "\" or "/" are both taken as one, "/" is added
// when there is none. Blanks around the value are removed.
QString withClosingSeparator(const QString &copyDir);
// The folder of this system that a backup folder setting names, ending with '/'; nullopt for a
// drive letter such as "A:\", which names no folder here, and for an empty value.
std::optional<QString> localFolder(const QString &copyDir);

// Generations kept: a hand-edited value below 1 counts as 1, above 50 as 50.
int generationsKept(int copyGen);

// The files of the folder (not folders, not in subfolders) whose names match "K20*.cab" without
// regard to case, ordered by full path, compared without regard to case: the oldest first.
QStringList listArchives(const QString &folder);
// Deletes the oldest archives beyond `copyGen` (see generationsKept); a file that cannot be
// deleted stays, silently. `keep` is never deleted.
void prune_archives(const QString &folder, int copyGen, const QString &keep = QString());

// The partial archives a backup cut off (the program killed, the computer switched off) leaves
// in the backup folder: hidden files ".K<yyyymmdd>-<hhmm>.cab.trv-tmp-" and six letters or digits,
// a form only the program's save routine writes. Nothing else of the folder is one.
QStringList backupLeftovers(const QString &folder);
// Removes them, passing by one a running backup is writing (platform/atomic_file.h); gives how
// many went. Called before every backup and at start.
int removeBackupLeftovers(const QString &folder);

struct BackupWrite
{
    enum Outcome { Done, MissingTable, FolderFailed, WriteFailed } outcome = WriteFailed;
    QString archivePath;
    QString detail; // Russian: what exactly failed
    bool notDurable = false;
};

// The table files of the data folder a backup holds, relative to it, in the order they are
// added; the years of the trips archive follow them.
QStringList backupFileNames();

// Opens the table files of `baseDir` and the files of its trips archive and streams them
// into an archive saved atomically as folder + archive_name(moment), creating the folder when
// needed. Any failure leaves no partial archive and deletes nothing; on success the old
// archives beyond `copyGen` are pruned.
BackupWrite writeBackup(const QString &baseDir, const QString &folder, int copyGen, const QDateTime &moment);

// What backup_data needs from the program around it.
struct BackupContext
{
    Settings &settings;
    Messages &messages;
    QString baseDir;
    // Step one: writes the changed tables to their files; gives the problems met (shown as errors).
    std::function<QStringList()> saveChangedTables;
    // The folder-browse dialog "Выбрать каталог для копии"; an empty text when cancelled.
    std::function<QString()> chooseFolder;
    // Turns the busy cursor on or off: on while saving and writing, off while asking the user.
    std::function<void(bool on)> busy;
};

// One backup, from the menu command (manual_copy) or at closing. Asks for the medium of a floppy
// drive at closing, asks for the folder when needed (the choice replaces copy_dir in memory),
// writes the archive and prunes old ones; failures are reported through the messages.
// Gives the path of the archive written, or an empty text.
QString backup_data(BackupContext &ctx, bool manual_copy);

} // namespace trv

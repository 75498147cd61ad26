#pragma once
// The backup and restore commands of the menu "Сервис" (N_copyClick, N_backupClick with the
// comparison of the archive with the base before it, N_checkcopyClick), the
// automatic backup when the program closes, and reload_all after a restore.
#include "backup/backup_dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace trv {

class CommandSet;
class ServerBase;
struct Settings;
class TF_main;

class BackupCommands : public QObject
{
    Q_OBJECT
public:
    BackupCommands(CommandSet &commands, TF_main &main);

    // The settings in memory, once they exist; both commands are enabled with them. A folder
    // chosen for a backup replaces copy_dir here for the rest of the run.
    void setSettings(Settings *settings);

    // The dialogs, replaceable for tests: the folder choice of a backup and the archive choice of
    // a restore; each gives an empty text when cancelled.
    std::function<QString()> chooseFolder;
    std::function<QString(const QString &startFolder)> chooseArchive;

    // At closing, after the tables were saved and closed, with copy_auto on.
    void automaticBackup();
    // Closes and reloads all tables, refills the pick-lists, the employee list and the trip list.
    void reload_all();

public Q_SLOTS:
    void N_copyClick();
    void N_backupClick();
    // "Проверить резервную копию...": the archive checked as the restore would check it, and
    // what it holds shown per table; the data folder is not touched.
    void N_checkcopyClick();

private:
    QString backup(bool manual_copy);
    QStringList reloadTables(); // gives the problems met
    // A restore on a shared base: gives the problems met.
    QStringList restoreOnServer(ServerBase &server, const QString &archive);

    CommandSet &commands_;
    TF_main &main_;
    Settings *settings_ = nullptr;
    ArchiveOpenDialog OD_;
};

} // namespace trv

#pragma once
// The backup and restore commands of the menu "Сервис" (N_copyClick, N_backupClick with the
// comparison of the archive with the base before it, N_checkcopyClick) and the automatic backup
// when the program closes. A restore reloads every table; what shows the tables, the trip list
// included, follows their announcements.
#include "backup/backup_dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace trv {

class CommandSet;
class Messages;
class ServerBase;
struct Settings;
class Tables;

class BackupCommands : public QObject
{
    Q_OBJECT
public:
    // settings: the settings in memory; a folder chosen for a backup replaces copy_dir there for
    // the rest of the run. owner: the dialogs' owner.
    BackupCommands(CommandSet &commands, Tables &tables, Messages &messages, Settings &settings, QWidget *owner);

    // The dialogs, replaceable for tests: the folder choice of a backup and the archive choice of
    // a restore; each gives an empty text when cancelled.
    std::function<QString()> chooseFolder;
    std::function<QString(const QString &startFolder)> chooseArchive;
    // Where what a backup or a restore has done is said (the main window's status bar).
    std::function<void(const QString &)> say;

    // At closing, after the tables were saved and closed, with copy_auto on.
    void automaticBackup();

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

    Tables &tables_;
    Messages &messages_;
    QWidget *owner_;
    Settings &settings_;
    ArchiveOpenDialog OD_;
};

} // namespace trv

#include "app/backup_commands.h"

#include "backup/check_dialogs.h"

#include "app/commands.h"
#include "app/main_window.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "platform/messages.h"
#include "refbooks/pick_lists.h"
#include "settings/settings.h"
#include "store/server_base.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace trv {

BackupCommands::BackupCommands(CommandSet &commands, TF_main &main)
    : QObject(&main)
    , commands_(commands)
    , main_(main)
{
    chooseFolder = [this] {
        const std::optional<QString> start = settings_ ? localFolder(settings_->copy_dir) : std::nullopt;
        return chooseBackupFolder(&main_, start.value_or(QString()));
    };
    chooseArchive = [this](const QString &startFolder) { return OD_.execute(&main_, startFolder); };
    commands.bind(Cmd::copy, [this] { N_copyClick(); });
    commands.bind(Cmd::backup, [this] { N_backupClick(); });
    commands.bind(Cmd::checkcopy, [this] { N_checkcopyClick(); });
}

void BackupCommands::setSettings(Settings *settings)
{
    settings_ = settings;
    commands_.setAvailable(Cmd::copy, settings != nullptr);
    commands_.setAvailable(Cmd::backup, settings != nullptr);
    commands_.setAvailable(Cmd::checkcopy, settings != nullptr);
}

QString BackupCommands::backup(bool manual_copy)
{
    if (!settings_)
        return QString();
    std::optional<BusyCursor> cursor;
    // On a shared base the archive is made from one snapshot of the server, written as the nine
    // table files into a private folder first: the same archive as the file mode makes.
    std::optional<QTemporaryDir> snapshot;
    QString baseDir = main_.tables().BaseDir();
    if (ServerBase *server = main_.tables().server()) {
        snapshot.emplace();
        const QString folder = snapshot->path() + u"/Base/"_s;
        std::optional<QString> e = snapshot->isValid() ? std::nullopt : std::optional(u"нет временной папки"_s);
        {
            BusyCursor busy;
            if (!e)
                e = exportBaseToFolder(*server, folder);
        }
        if (e) {
            main_.messages().error(u"Резервное копирование не может быть выполнено!\r"_s + *e);
            return QString();
        }
        baseDir = folder;
    }
    BackupContext ctx{*settings_, main_.messages(), baseDir, {}, chooseFolder, {}};
    ctx.busy = [&cursor](bool on) {
        if (on)
            cursor.emplace();
        else
            cursor.reset();
    };
    if (manual_copy && !main_.tables().isShared()) {
        ctx.saveChangedTables = [this] {
            QStringList problems;
            for (const TableProblem &p : main_.tables().SaveChangedTables(main_.retentionDays()))
                problems.append(p.message);
            return problems;
        };
    }
    // At closing the tables have just been saved and closed by the window.
    return backup_data(ctx, manual_copy);
}

void BackupCommands::N_copyClick()
{
    backup(true);
}

void BackupCommands::automaticBackup()
{
    backup(false);
}

void BackupCommands::N_backupClick()
{
    if (!settings_)
        return;
    const std::optional<QString> start = localFolder(settings_->copy_dir);
    const QString archive = chooseArchive(start.value_or(QString()));
    if (archive.isEmpty())
        return;
    // A sound archive is compared with the base first, so that a wrong one is seen before
    // anything happens; one the restore would refuse goes on to its refusal as before.
    BackupCheck check;
    {
        BusyCursor cursor;
        check = checkBackup(archive);
    }
    if (check) {
        BaseComparison comparison;
        {
            BusyCursor cursor;
            comparison = compareWithBase(check.entries, main_.tables());
        }
        TF_compare dialog(archive, comparison, &main_);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    if (!main_.messages().question(
            u"Все текущие данные будут утеряны и после восстановления будут загружены восстановленные данные! Вы уверены?"_s,
            captionConfirmQuery()))
        return;
    RestoreResult r;
    QStringList problems;
    if (ServerBase *server = main_.tables().server()) {
        BusyCursor cursor;
        problems = restoreOnServer(*server, archive);
    } else {
        BusyCursor cursor;
        r = restoreArchive(archive, main_.tables().BaseDir());
        if (r)
            problems = reloadTables();
    }
    if (main_.tables().isShared()) {
        for (const QString &p : problems)
            main_.messages().error(p);
        return;
    }
    if (!r)
        problems.append(r.error);
    for (const QString &p : problems)
        main_.messages().error(p);
}

void BackupCommands::N_checkcopyClick()
{
    if (!settings_)
        return;
    const std::optional<QString> start = localFolder(settings_->copy_dir);
    const QString archive = chooseArchive(start.value_or(QString()));
    if (archive.isEmpty())
        return;
    BackupCheck check;
    {
        BusyCursor cursor;
        check = checkBackup(archive);
    }
    TF_checkcopy dialog(archive, check, &main_);
    dialog.exec();
}

QStringList BackupCommands::restoreOnServer(ServerBase &server, const QString &archive)
{
    // The current snapshot first, so that tables the archive lacks keep what the server holds;
    // then the archive over it (checked whole before a file is moved), and the nine tables go to
    // the server in one transaction. Every running copy reads them again.
    QTemporaryDir work;
    if (!work.isValid())
        return {u"Восстановление не выполнено: нет временной папки."_s};
    const QString folder = work.path() + u"/Base/"_s;
    if (std::optional<QString> e = exportBaseToFolder(server, folder))
        return {*e};
    const RestoreResult r = restoreArchive(archive, folder);
    if (!r)
        return {r.error};
    Tables source(folder);
    for (int i = 0; i < kTableCount; ++i)
        if (std::optional<QString> e = source.LoadTable(TableId(i)))
            return {*e};
    if (std::optional<QString> e = server.replaceAll(source))
        return {*e};
    QStringList problems;
    if (std::optional<QString> e = main_.tables().loadFromServer())
        problems << *e;
    QList<TableId> all;
    for (int i = 0; i < kTableCount; ++i)
        all << TableId(i);
    main_.refreshTables(all);
    return problems;
}

void BackupCommands::reload_all()
{
    for (const QString &p : reloadTables())
        main_.messages().error(p);
}

QStringList BackupCommands::reloadTables()
{
    Tables &tables = main_.tables();
    tables.CloseAllTables();
    const MainPickLists lists{main_.CB1, main_.CB2, main_.CB3, main_.CB4};
    const TableId order[] = {TableId::Cel,   TableId::Kom,  TableId::Org,  TableId::Otdel, TableId::Prof,
                             TableId::Punkt, TableId::Sotr, TableId::Tema, TableId::Rash};
    QStringList problems;
    for (TableId id : order) {
        if (std::optional<QString> problem = tables.LoadTable(id))
            problems.append(*problem);
        fillPickListAfterLoad(tables, id, lists);
    }
    fill_cel(tables, main_.CB3);
    fill_org(tables, main_.CB2);
    fill_punkt(tables, main_.CB1);
    fill_tema(tables, main_.CB4);
    main_.FillEmployeeList();
    main_.FillTripList(main_.DTP3->date());
    return problems;
}

} // namespace trv

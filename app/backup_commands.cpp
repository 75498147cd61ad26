#include "app/backup_commands.h"

#include "app/commands.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "platform/messages.h"
#include "settings/settings.h"
#include "store/tables.h"

#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace trv {

BackupCommands::BackupCommands(CommandSet &commands, Tables &tables, Messages &messages,
                               std::function<void()> refillTrips, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
    , refillTrips_(std::move(refillTrips))
    , owner_(owner)
{
    chooseFolder = [this] {
        const std::optional<QString> start = settings_ ? localFolder(settings_->copy_dir) : std::nullopt;
        return chooseBackupFolder(owner_, start.value_or(QString()));
    };
    chooseArchive = [this](const QString &startFolder) { return OD_.execute(owner_, startFolder); };
    commands.bind(Cmd::copy, [this] { N_copyClick(); });
    commands.bind(Cmd::backup, [this] { N_backupClick(); });
}

void BackupCommands::setSettings(Settings *settings)
{
    settings_ = settings;
    commands_.setAvailable(Cmd::copy, settings != nullptr);
    commands_.setAvailable(Cmd::backup, settings != nullptr);
}

QString BackupCommands::backup(bool manual_copy)
{
    if (!settings_)
        return QString();
    std::optional<BusyCursor> cursor;
    BackupContext ctx{*settings_, messages_, tables_.BaseDir(), {}, chooseFolder, {}};
    ctx.busy = [&cursor](bool on) {
        if (on)
            cursor.emplace();
        else
            cursor.reset();
    };
    if (manual_copy) {
        ctx.saveChangedTables = [this] {
            QStringList problems;
            for (const TableProblem &p : tables_.SaveChangedTables(settings_->srok))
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
    if (!messages_.question(
            u"Все текущие данные будут утеряны и после восстановления будут загружены восстановленные данные! Вы уверены?"_s,
            captionConfirmQuery()))
        return;
    RestoreResult r;
    QStringList problems;
    {
        BusyCursor cursor;
        r = restoreArchive(archive, tables_.BaseDir());
        if (r)
            problems = reloadTables();
    }
    if (!r)
        problems.append(r.error);
    for (const QString &p : problems)
        messages_.error(p);
}

QStringList BackupCommands::reloadTables()
{
    const TableId order[] = {TableId::Cel,   TableId::Kom,  TableId::Org,  TableId::Otdel, TableId::Prof,
                             TableId::Punkt, TableId::Sotr, TableId::Tema, TableId::Rash};
    QStringList problems;
    {
        // What shows the tables follows once every table is back, each table announced once.
        const TableChanges::Batch batch(tables_.changes());
        tables_.CloseAllTables();
        for (TableId id : order)
            if (std::optional<QString> problem = tables_.LoadTable(id))
                problems.append(*problem);
    }
    if (refillTrips_)
        refillTrips_();
    return problems;
}

} // namespace trv

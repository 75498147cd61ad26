#include "app/backup_commands.h"

#include "backup/check_dialogs.h"

#include "app/commands.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "settings/settings.h"
#include "store/server_base.h"
#include "store/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace trv {

BackupCommands::BackupCommands(CommandSet &commands, Tables &tables, Messages &messages, Settings &settings,
                               QWidget *owner)
    : QObject(owner)
    , tables_(tables)
    , messages_(messages)
    , owner_(owner)
    , settings_(settings)
{
    chooseFolder = [this] {
        const std::optional<QString> start = localFolder(settings_.copy_dir);
        return chooseBackupFolder(owner_, start.value_or(QString()));
    };
    chooseArchive = [this](const QString &startFolder) { return OD_.execute(owner_, startFolder); };
    commands.bind(Cmd::copy, [this] { N_copyClick(); });
    commands.bind(Cmd::backup, [this] { N_backupClick(); });
    commands.bind(Cmd::checkcopy, [this] { N_checkcopyClick(); });
    for (Cmd id : {Cmd::copy, Cmd::backup, Cmd::checkcopy})
        commands.setAvailable(id, true);
}

QString BackupCommands::backup(bool manual_copy)
{
    std::optional<BusyCursor> cursor;
    // On a shared base the archive is made from one snapshot of the server, written as the table
    // files into a private folder first: the same archive as the file mode makes.
    std::optional<QTemporaryDir> snapshot;
    QString baseDir = tables_.BaseDir();
    if (ServerBase *server = tables_.server()) {
        snapshot.emplace();
        const QString folder = snapshot->path() + u"/Base/"_s;
        std::optional<QString> e = snapshot->isValid() ? std::nullopt : std::optional(u"нет временной папки"_s);
        {
            BusyCursor busy;
            if (!e)
                e = exportBaseToFolder(*server, folder);
        }
        if (e) {
            messages_.error(u"Резервное копирование не может быть выполнено!\r"_s + *e);
            return QString();
        }
        baseDir = folder;
    }
    BackupContext ctx{settings_, messages_, baseDir, {}, chooseFolder, {}};
    ctx.busy = [&cursor](bool on) {
        if (on)
            cursor.emplace();
        else
            cursor.reset();
    };
    if (manual_copy && !tables_.isShared()) {
        ctx.saveChangedTables = [this] {
            QStringList problems;
            for (const TableProblem &p : tables_.SaveChangedTables(settings_.srok))
                problems.append(p.message);
            return problems;
        };
    }
    // At closing the tables have just been saved and closed by the window.
    return backup_data(ctx, manual_copy);
}

void BackupCommands::N_copyClick()
{
    const QString archive = backup(true);
    if (!archive.isEmpty() && say)
        say(u"Резервная копия записана: %1, %2"_s.arg(QFileInfo(archive).fileName(),
                                                      fileSizeText(QFileInfo(archive).size())));
}

void BackupCommands::automaticBackup()
{
    backup(false);
}

void BackupCommands::N_backupClick()
{
    const std::optional<QString> start = localFolder(settings_.copy_dir);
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
            comparison = compareWithBase(check.entries, tables_);
        }
        TF_compare dialog(archive, comparison, owner_);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    if (!messages_.question(
            u"Все текущие данные будут утеряны и после восстановления будут загружены восстановленные данные! Вы уверены?"_s,
            captionConfirmQuery()))
        return;
    RestoreResult r;
    QStringList problems;
    if (ServerBase *server = tables_.server()) {
        BusyCursor cursor;
        problems = restoreOnServer(*server, archive);
    } else {
        BusyCursor cursor;
        r = restoreArchive(archive, tables_.BaseDir());
        if (r) {
            problems = reloadTables();
            // The journal of commits held changes of the tables now replaced.
            if (std::optional<QString> e = tables_.discardJournal())
                problems.append(*e);
        }
    }
    if (tables_.isShared()) {
        for (const QString &p : problems)
            messages_.error(p);
        if (problems.isEmpty() && say)
            say(u"Восстановлено из %1"_s.arg(QFileInfo(archive).fileName()));
        return;
    }
    if (!r)
        problems.append(r.error);
    for (const QString &p : problems)
        messages_.error(p);
    if (r && say) {
        // The tables replaced; those the archive lacks kept their files.
        QString what = countText(r.restored.size(), u"таблица"_s, u"таблицы"_s, u"таблиц"_s);
        if (r.restored.size() < kAllTableCount)
            what += u" из %1 (остальные оставлены как есть)"_s.arg(kAllTableCount);
        // The archive's files: the trips' years and their payments' years.
        const qsizetype archived = r.restoredArchiveYears.size() + r.restoredAdvanceArchiveYears.size();
        if (archived > 0)
            what += u", "_s + countText(archived, u"файл архива"_s, u"файла архива"_s, u"файлов архива"_s);
        say(u"Восстановлено из %1: %2"_s.arg(QFileInfo(archive).fileName(), what));
    }
}

void BackupCommands::N_checkcopyClick()
{
    const std::optional<QString> start = localFolder(settings_.copy_dir);
    const QString archive = chooseArchive(start.value_or(QString()));
    if (archive.isEmpty())
        return;
    BackupCheck check;
    {
        BusyCursor cursor;
        check = checkBackup(archive);
    }
    TF_checkcopy dialog(archive, check, owner_);
    dialog.exec();
}

QStringList BackupCommands::restoreOnServer(ServerBase &server, const QString &archive)
{
    // The current snapshot first, so that tables the archive lacks keep what the server holds;
    // then the archive over it (checked whole before a file is moved), and every table goes to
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
    for (int i = 0; i < kAllTableCount; ++i)
        if (std::optional<QString> e = source.LoadTable(TableId(i)))
            return {*e};
    if (std::optional<QString> e = server.replaceAll(source))
        return {*e};
    // Reading the base again announces every table; the lists follow (a trip being corrected
    // stays so if it is still there).
    QStringList problems;
    if (std::optional<QString> e = tables_.loadFromServer())
        problems << *e;
    return problems;
}

QStringList BackupCommands::reloadTables()
{
    const TableId order[] = {TableId::Cel,  TableId::Kom,   TableId::Org,  TableId::Otdel,
                             TableId::Prof, TableId::Punkt, TableId::Sotr, TableId::Tema,
                             TableId::Rash, TableId::Avans, TableId::Norm, TableId::Kalend};
    QStringList problems;
    // What shows the tables follows once every table is back, each table announced once.
    const TableChanges::Batch batch(tables_.changes());
    tables_.CloseAllTables();
    for (TableId id : order)
        if (std::optional<QString> problem = tables_.LoadTable(id))
            problems.append(*problem);
    return problems;
}

} // namespace trv

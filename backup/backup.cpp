#include "backup/backup.h"

#include "backup/restore.h"
#include "platform/atomic_file.h"
#include "platform/cabinet.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "store/tables.h"
#include "store/trip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {

QStringList backupFileNames()
{
    QStringList out;
    for (int i = 0; i < kAllTableCount; ++i)
        out.append(Tables::fileName(TableId(i)));
    return out;
}

QString backupNameOfArchiveYear(int year)
{
    return tripArchiveFolderName() + u'\\' + tripArchiveFileName(year);
}

QString backupNameOfAdvanceArchiveYear(int year)
{
    return tripArchiveFolderName() + u'\\' + advanceArchiveFileName(year);
}

QString archive_name()
{
    return archive_name(now());
}

QString archive_name(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    return u"K"_s + local.toString(u"yyyyMMdd-HHmm"_s) + u".cab"_s;
}

QString backupMissingTableMessage()
{
    return u"Резервное копирование не может быть выполнено!\rОтсутствует одна или несколько таблиц базы данных."_s;
}

QString backupWriteFailedMessage()
{
    return u"Резервное копирование не может быть выполнено!\rПроверьте установку носителя в устройство и наличие свободного места."_s;
}

std::optional<QString> driveOf(const QString &copyDir)
{
    const QString v = copyDir.trimmed();
    if (v.size() >= 2 && v[1] == u':' && v[0].isLetter() && v[0].unicode() < 128)
        return v.left(2);
    return std::nullopt;
}

bool isFloppyDrive(const QString &copyDir)
{
    const std::optional<QString> d = driveOf(copyDir);
    return d && (d->compare(u"A:"_s, Qt::CaseInsensitive) == 0 || d->compare(u"B:"_s, Qt::CaseInsensitive) == 0);
}

QString withClosingSeparator(const QString &copyDir)
{
    QString v = copyDir.trimmed();
    if (v.isEmpty() || v.endsWith(u'/') || v.endsWith(u'\\'))
        return v;
    return v + u'/';
}

std::optional<QString> localFolder(const QString &copyDir)
{
    QString v = withClosingSeparator(copyDir);
    if (v.isEmpty() || driveOf(v))
        return std::nullopt;
    // A closing backslash is the separator of the setting, not part of the folder's name.
    if (v.endsWith(u'\\'))
        v.chop(1);
    if (!v.endsWith(u'/'))
        v += u'/';
    return v;
}

int generationsKept(int copyGen)
{
    return std::clamp(copyGen, 1, 50);
}

QStringList listArchives(const QString &folder)
{
    static const QRegularExpression pattern(u"^K20.*\\.cab$"_s, QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (pattern.match(fi.fileName()).hasMatch())
            out.append(fi.filePath());
    }
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

void prune_archives(const QString &folder, int copyGen, const QString &keep)
{
    const QStringList all = listArchives(folder);
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).absoluteFilePath();
    QStringList others;
    bool keptListed = false;
    for (const QString &p : all) {
        if (!kept.isEmpty() && QFileInfo(p).absoluteFilePath() == kept)
            keptListed = true;
        else
            others.append(p);
    }
    const qsizetype room = generationsKept(copyGen) - (keptListed ? 1 : 0);
    for (qsizetype i = 0; i < others.size() - room; ++i)
        QFile::remove(others[i]);
}

QStringList backupLeftovers(const QString &folder)
{
    // Exactly what the save routine makes of an archive's name (archive_name): a leading dot, "K",
    // the date and time, ".cab", ".trv-tmp-" and six letters or digits.
    static const QRegularExpression own(u"^\\.K\\d{8}-\\d{4}\\.cab\\.trv-tmp-[A-Za-z0-9]{6}$"_s);
    QStringList out;
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (own.match(name).hasMatch())
            out.append(dir.filePath(name));
    }
    return out;
}

int removeBackupLeftovers(const QString &folder)
{
    int removed = 0;
    for (const QString &path : backupLeftovers(folder))
        removed += removeAbandonedTemporaryFile(path) ? 1 : 0;
    return removed;
}

BackupWrite writeBackup(const QString &baseDir, const QString &folder, int copyGen, const QDateTime &moment)
{
    BackupWrite w;
    // Every table is opened first, so a missing or unreadable one stops the backup before
    // anything is written. The open files are read while the archive is written: a table
    // replaced meanwhile (saves rename a new file over the old) is read as it was when opened.
    // Only a regular file is opened: a FIFO or a device in a table's place is refused at once,
    // never waited on or read without end.
    std::vector<std::unique_ptr<QFile>> open;
    QList<CabinetSource> files;
    auto add = [&](const QString &path, const QString &stored) {
        const OpenedFile opened = openRegularFile(path);
        QString reason = opened.reason;
        if (opened.ok() && opened.size > qint64(kRestoreMaxTableSize)) {
            ::close(opened.fd);
            reason =
                u"файл слишком велик (%1 байт, допустимо не более %2)"_s.arg(opened.size).arg(kRestoreMaxTableSize);
        } else if (opened.ok()) {
            auto f = std::make_unique<QFile>(path);
            if (f->open(opened.fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
                files.append({stored, f.get(), opened.size, QFileInfo(path).lastModified()});
                open.push_back(std::move(f));
                return true;
            }
            ::close(opened.fd);
            reason = f->errorString();
        }
        w.outcome = BackupWrite::MissingTable;
        w.detail = u"Файл \"%1\" не удалось прочитать: %2."_s.arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    for (const QString &name : backupFileNames()) {
        if (!add(QDir(baseDir).filePath(name), name))
            return w;
    }
    // The archive of old trips follows, each year under the folder name of the archive, and the
    // payments of the archived trips.
    for (int year : tripArchiveYears(baseDir)) {
        if (!add(tripArchivePath(baseDir, year), backupNameOfArchiveYear(year)))
            return w;
    }
    for (int year : advanceArchiveYears(baseDir)) {
        if (!add(advanceArchivePath(baseDir, year), backupNameOfAdvanceArchiveYear(year)))
            return w;
    }
    if (!makePrivateFolder(folder)) {
        w.outcome = BackupWrite::FolderFailed;
        w.detail = u"Резервное копирование не может быть выполнено!\rНе удалось создать папку \"%1\"."_s.arg(
            QDir::toNativeSeparators(folder));
        return w;
    }
    // What a killed backup left in the folder goes first, making room for the new archive.
    removeBackupLeftovers(folder);
    w.archivePath = QDir(folder).filePath(archive_name(moment));
    const SaveResult saved = writeCabinet(w.archivePath, files);
    if (!saved) {
        // A table that could not be read to its end is a missing table, not a failed medium.
        const bool readFailed =
            std::any_of(open.begin(), open.end(), [](const auto &f) { return f->error() != QFileDevice::NoError; });
        w.outcome = readFailed ? BackupWrite::MissingTable : BackupWrite::WriteFailed;
        w.detail = saved.error;
        return w;
    }
    w.notDurable = saved.notDurable;
    w.detail = saved.notDurable ? saved.error : QString();
    w.outcome = BackupWrite::Done;
    prune_archives(folder, copyGen, w.archivePath);
    return w;
}

QString backup_data(BackupContext &ctx, bool manual_copy)
{
    auto busy = [&](bool on) {
        if (ctx.busy)
            ctx.busy(on);
    };
    busy(true);
    const QStringList problems = ctx.saveChangedTables ? ctx.saveChangedTables() : QStringList();
    busy(false);
    // A change that could not be saved is reported; the files as they are still get packed.
    for (const QString &p : problems)
        ctx.messages.error(p);
    if (!manual_copy && isFloppyDrive(ctx.settings.copy_dir))
        ctx.messages.warning(u"Установить носитель для резервной копии в устройство "_s +
                             *driveOf(ctx.settings.copy_dir));
    if (manual_copy || ctx.settings.copy_dir.trimmed().isEmpty())
        ctx.settings.copy_dir = ctx.chooseFolder ? ctx.chooseFolder() : QString();
    if (ctx.settings.copy_dir.trimmed().isEmpty())
        return QString();
    ctx.settings.copy_dir = withClosingSeparator(ctx.settings.copy_dir);

    const std::optional<QString> folder = localFolder(ctx.settings.copy_dir);
    if (!folder) {
        // A drive letter names no folder on this system: as if there were no medium in it.
        ctx.messages.error(backupWriteFailedMessage());
        return QString();
    }
    busy(true);
    const BackupWrite w = writeBackup(ctx.baseDir, *folder, ctx.settings.copy_gen, now());
    busy(false);
    switch (w.outcome) {
    case BackupWrite::Done:
        if (w.notDurable)
            ctx.messages.warning(w.detail);
        return w.archivePath;
    case BackupWrite::MissingTable:
        ctx.messages.error(backupMissingTableMessage());
        break;
    case BackupWrite::FolderFailed:
        ctx.messages.error(w.detail);
        break;
    case BackupWrite::WriteFailed:
        ctx.messages.error(backupWriteFailedMessage());
        break;
    }
    return QString();
}

} // namespace trv

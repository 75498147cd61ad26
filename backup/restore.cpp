#include "backup/restore.h"

#include "backup/restore_journal.h"
#include "platform/cabinet.h"
#include "platform/memtable.h"
#include "store/trip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStorageInfo>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

using namespace restore_detail;

// Every table of the data folder, in file-list order.
QList<TableId> allTables()
{
    QList<TableId> out;
    for (int i = 0; i < kTableCount; ++i)
        out.append(TableId(i));
    return out;
}

QString unchanged()
{
    return u"\nВосстановление не выполнено, база данных оставлена без изменений."_s;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A stored name that is a bare file name: no folder or drive part, nothing that leads
// elsewhere, no control characters.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A stored name as the user is shown it: control characters as '?'.
QString shownName(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
    return out;
}

std::optional<TableId> tableOfName(const QString &name)
{
    for (TableId id : allTables()) {
        if (name.compare(Tables::fileName(id), Qt::CaseInsensitive) == 0)
            return id;
    }
    return std::nullopt;
}

// A year of the trips archive as a backup stores it: "Архив\Командировки-2024.dbm" (either
// separator; the folder name in any case).
std::optional<int> archiveYearOfName(const QString &name)
{
    const qsizetype sep = std::max(name.indexOf(u'\\'), name.indexOf(u'/'));
    if (sep < 0 || name.left(sep).compare(tripArchiveFolderName(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return tripArchiveYearOfName(name.mid(sep + 1));
}

void startWriteback(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// The private folder beside the data folder (the same file system, so that rename moves
// files): made with mkdtemp, mode 0700, removed with everything in it when done.
class ScratchFolder
{
public:
    explicit ScratchFolder(const QString &baseDir)
    {
        QByteArray templ = QFile::encodeName(scratchParent(baseDir) + u'/' + scratchPrefix(baseDir) + u"XXXXXX"_s);
        if (::mkdtemp(templ.data()))
            path_ = QFile::decodeName(templ);
        else
            errno_ = errno;
    }
    ~ScratchFolder()
    {
        if (!path_.isEmpty())
            QDir(path_).removeRecursively();
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool ok() const { return !path_.isEmpty(); }
    int error() const { return errno_; }
    const QString &path() const { return path_; }
    QString name() const { return QFileInfo(path_).fileName(); }
    // The journal's replay owns the folder from now on.
    void release() { path_.clear(); }
    QString file(const QString &name) const { return path_ + u'/' + name; }

private:
    QString path_;
    int errno_ = 0;
};

QString scratchName(TableId id)
{
    return u"t%1.dbm"_s.arg(int(id));
}

QString previousName(TableId id)
{
    return u"prev%1.dbm"_s.arg(int(id));
}

// One year of the trips archive being restored.
struct ArchiveYear
{
    int year = 0;
    int entry = -1;
    bool hadFile = false;
    QString scratch() const { return u"a%1.dbm"_s.arg(year); }
    QString previous() const { return u"preva%1.dbm"_s.arg(year); }
};

} // namespace

RestoreResult restoreArchive(const QString &archivePath, const QString &baseDir)
{
    RestoreResult r;
    const QString shownArchive = QDir::toNativeSeparators(archivePath);
    QString base = QDir::fromNativeSeparators(baseDir);
    if (!base.endsWith(u'/'))
        base += u'/';

    if (QFileInfo::exists(base + restoreJournalName())) {
        r.error =
            u"Предыдущее восстановление базы данных не завершено. Закройте программу и запустите ее снова: при запуске оно будет доведено до конца."_s +
            unchanged();
        return r;
    }

    CabinetReader reader;
    if (!reader.open(archivePath)) {
        r.error = reader.error() + unchanged();
        return r;
    }

    // Every entry is judged before anything is written.
    const QList<TableId> tables = allTables();
    std::array<int, kTableCount> entryOf;
    entryOf.fill(-1);
    quint64 total = 0;
    const QList<CabinetEntry> &entries = reader.entries();
    QList<ArchiveYear> years;
    for (int i = 0; i < int(entries.size()); ++i) {
        const CabinetEntry &e = entries[i];
        if (const std::optional<int> year = archiveYearOfName(e.name)) {
            for (const ArchiveYear &y : std::as_const(years)) {
                if (y.year == *year) {
                    r.error =
                        u"Архив \"%1\" содержит файл \"%2\" более одного раза."_s.arg(shownArchive, shownName(e.name)) +
                        unchanged();
                    return r;
                }
            }
            if (e.method != int(CabinetMethod::None) && e.method != int(CabinetMethod::MsZip)) {
                r.error =
                    u"Файл \"%1\" в архиве \"%2\" сжат неподдерживаемым способом (%3)."_s.arg(e.name, shownArchive)
                        .arg(e.method) +
                    unchanged();
                return r;
            }
            if (e.size > kRestoreMaxTableSize) {
                r.error =
                    u"Архив \"%1\" поврежден: размер файла \"%2\" указан как %3 байт, что невозможно для таблицы."_s
                        .arg(shownArchive, e.name)
                        .arg(e.size) +
                    unchanged();
                return r;
            }
            years.append({*year, i, false});
            total += e.size;
            continue;
        }
        if (!isPlainName(e.name)) {
            r.error =
                u"Архив \"%1\" содержит файл с недопустимым именем \"%2\": имя указывает на папку или диск. Такой архив не является резервной копией этой программы."_s
                    .arg(shownArchive, shownName(e.name)) +
                unchanged();
            return r;
        }
        const std::optional<TableId> id = tableOfName(e.name);
        if (!id) {
            r.skipped.append(e.name);
            continue;
        }
        if (entryOf[size_t(*id)] >= 0) {
            r.error =
                u"Архив \"%1\" содержит файл \"%2\" более одного раза."_s.arg(shownArchive, Tables::fileName(*id)) +
                unchanged();
            return r;
        }
        if (e.method != int(CabinetMethod::None) && e.method != int(CabinetMethod::MsZip)) {
            r.error = u"Файл \"%1\" в архиве \"%2\" сжат неподдерживаемым способом (%3)."_s.arg(e.name, shownArchive)
                          .arg(e.method) +
                      unchanged();
            return r;
        }
        if (e.size > kRestoreMaxTableSize) {
            r.error = u"Архив \"%1\" поврежден: размер файла \"%2\" указан как %3 байт, что невозможно для таблицы."_s
                          .arg(shownArchive, e.name)
                          .arg(e.size) +
                      unchanged();
            return r;
        }
        entryOf[size_t(*id)] = i;
        total += e.size;
    }
    QMap<int, QString> targets;
    for (TableId id : tables) {
        if (entryOf[size_t(id)] >= 0)
            targets.insert(entryOf[size_t(id)], scratchName(id));
    }
    for (const ArchiveYear &y : std::as_const(years))
        targets.insert(y.entry, y.scratch());
    if (targets.isEmpty()) {
        r.error = u"В архиве \"%1\" нет ни одной таблицы базы данных."_s.arg(shownArchive) + unchanged();
        return r;
    }

    if (!QDir().mkpath(base)) {
        r.error = u"Не удалось создать папку данных \"%1\"."_s.arg(QDir::toNativeSeparators(base)) + unchanged();
        return r;
    }
    const QStorageInfo storage(base);
    // The old files stay until the new ones are in place (as second names: no extra room).
    if (storage.isValid() && storage.bytesAvailable() >= 0 && quint64(storage.bytesAvailable()) < total) {
        r.error =
            u"Для восстановления из архива \"%1\" на диске с папкой данных недостаточно места: нужно %2 байт, свободно %3."_s
                .arg(shownArchive)
                .arg(total)
                .arg(storage.bytesAvailable()) +
            unchanged();
        return r;
    }

    removeScratchFolders(base);
    ScratchFolder scratch(base);
    if (!scratch.ok()) {
        r.error = u"Не удалось создать временную папку рядом с папкой данных \"%1\": %2."_s.arg(
                      QDir::toNativeSeparators(base), systemError(scratch.error())) +
                  unchanged();
        return r;
    }
    // Each entry's first bytes are checked as they come out: what is no table file stops the
    // extraction before the rest of it is written.
    const auto headCheck = [&](int entry, const QByteArray &head) -> QString {
        const QString why = tableFileHeadProblem(head, entries[entry].size);
        if (why.isEmpty())
            return QString();
        return u"Архив \"%1\": %2"_s.arg(shownArchive, damagedTableFileMessage(entries[entry].name, why));
    };
    if (!reader.extract(scratch.path(), targets, headCheck, kTableFileHeadSize)) {
        r.error = reader.error() + unchanged();
        return r;
    }

    // The disk starts writing the extracted files now, while they are read back and checked;
    // the sync below then has little left to wait for.
    for (TableId id : tables) {
        if (entryOf[size_t(id)] >= 0)
            startWriteback(scratch.file(scratchName(id)));
    }
    for (const ArchiveYear &y : std::as_const(years))
        startWriteback(scratch.file(y.scratch()));

    // Each table is read back as the program will load it, and made durable before it moves.
    QList<TableId> restoring;
    for (TableId id : tables) {
        const int i = entryOf[size_t(id)];
        if (i < 0)
            continue;
        QFile f(scratch.file(scratchName(id)));
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        if (!f.isOpen() || f.error() != QFileDevice::NoError || quint64(bytes.size()) != entries[i].size) {
            r.error =
                u"Файл \"%1\" из архива \"%2\" распакован не полностью."_s.arg(Tables::fileName(id), shownArchive) +
                unchanged();
            return r;
        }
        if (std::optional<QString> problem = Tables::checkTableBytes(id, bytes, Tables::fileName(id))) {
            r.error = u"Архив \"%1\": %2"_s.arg(shownArchive, *problem) + unchanged();
            return r;
        }
        f.close();
        if (!syncPath(scratch.file(scratchName(id)), false)) {
            r.error = u"Файл \"%1\" из архива не удалось записать на диск: %2."_s.arg(Tables::fileName(id),
                                                                                      systemError(errno)) +
                      unchanged();
            return r;
        }
        restoring.append(id);
    }
    // The archive's years are trips tables too, read back the same way.
    for (const ArchiveYear &y : std::as_const(years)) {
        const QString stored = tripArchiveFolderName() + u'\\' + tripArchiveFileName(y.year);
        QFile f(scratch.file(y.scratch()));
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        if (!f.isOpen() || f.error() != QFileDevice::NoError || quint64(bytes.size()) != entries[y.entry].size) {
            r.error =
                u"Файл \"%1\" из архива \"%2\" распакован не полностью."_s.arg(stored, shownArchive) + unchanged();
            return r;
        }
        if (std::optional<QString> problem = Tables::checkTableBytes(TableId::Kom, bytes, stored)) {
            r.error = u"Архив \"%1\": %2"_s.arg(shownArchive, *problem) + unchanged();
            return r;
        }
        f.close();
        if (!syncPath(scratch.file(y.scratch()), false)) {
            r.error = u"Файл \"%1\" из архива не удалось записать на диск: %2."_s.arg(stored, systemError(errno)) +
                      unchanged();
            return r;
        }
    }

    // The current files are kept in the private folder (a second name for the same file), so
    // that the restore can be turned back until its last move.
    const QString baseNative = QDir::toNativeSeparators(base);
    RestoreJournal journal;
    journal.folder = scratch.name();
    for (TableId id : restoring) {
        const QByteArray current = QFile::encodeName(base + Tables::fileName(id));
        const QByteArray kept = QFile::encodeName(scratch.file(previousName(id)));
        RestoreJournal::Move move{scratchName(id), QString(), Tables::fileName(id)};
        struct stat st = {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno != ENOENT) {
                r.error = u"Файл \"%1\" в папке данных \"%2\" недоступен: %3."_s.arg(Tables::fileName(id), baseNative,
                                                                                     systemError(errno)) +
                          unchanged();
                return r;
            }
        } else {
            if (::link(current.constData(), kept.constData()) != 0 &&
                !QFile::copy(QFile::decodeName(current), QFile::decodeName(kept))) {
                r.error = u"Файл \"%1\" в папке данных \"%2\" не удалось сохранить на время восстановления: %3."_s.arg(
                              Tables::fileName(id), baseNative, systemError(errno)) +
                          unchanged();
                return r;
            }
            move.previous = previousName(id);
        }
        journal.moves.append(move);
    }
    // The archive folder is made only now that everything has been checked; a failure before
    // the journal takes it away again.
    const QString archiveFolder = tripArchiveFolder(base);
    const bool madeArchiveFolder = !years.isEmpty() && !QFileInfo(archiveFolder).isDir();
    if (madeArchiveFolder && !QDir().mkpath(archiveFolder)) {
        r.error =
            u"Не удалось создать папку архива \"%1\"."_s.arg(QDir::toNativeSeparators(archiveFolder)) + unchanged();
        return r;
    }
    struct MadeFolder
    {
        QString path;
        ~MadeFolder()
        {
            if (!path.isEmpty())
                QDir().rmdir(path);
        }
    } madeFolder{madeArchiveFolder ? archiveFolder : QString()};
    // The archive's years move first: a trip the restored table no longer holds is then already
    // there.
    QList<RestoreJournal::Move> yearMoves;
    for (const ArchiveYear &y : std::as_const(years)) {
        const QString target = QDir(base).relativeFilePath(tripArchivePath(base, y.year));
        const QByteArray current = QFile::encodeName(tripArchivePath(base, y.year));
        const QByteArray kept = QFile::encodeName(scratch.file(y.previous()));
        RestoreJournal::Move move{y.scratch(), QString(), target};
        struct stat st = {};
        if (::lstat(current.constData(), &st) != 0) {
            if (errno != ENOENT) {
                r.error =
                    u"Файл \"%1\" в папке архива \"%2\" недоступен: %3."_s.arg(
                        tripArchiveFileName(y.year), QDir::toNativeSeparators(archiveFolder), systemError(errno)) +
                    unchanged();
                return r;
            }
        } else {
            if (::link(current.constData(), kept.constData()) != 0 &&
                !QFile::copy(QFile::decodeName(current), QFile::decodeName(kept))) {
                r.error =
                    u"Файл \"%1\" в папке архива \"%2\" не удалось сохранить на время восстановления: %3."_s.arg(
                        tripArchiveFileName(y.year), QDir::toNativeSeparators(archiveFolder), systemError(errno)) +
                    unchanged();
                return r;
            }
            move.previous = y.previous();
        }
        yearMoves.append(move);
    }
    journal.moves = yearMoves + journal.moves;
    if (!syncPath(scratch.path(), true)) {
        r.error = u"Временную папку \"%1\" не удалось записать на диск: %2."_s.arg(
                      QDir::toNativeSeparators(scratch.path()), systemError(errno)) +
                  unchanged();
        return r;
    }
    // From the journal on, the restore ends whole even if the program does not: the next start
    // plays the journal to its end.
    if (const QString e = writeRestoreJournal(base, journal); !e.isEmpty()) {
        ::unlink(QFile::encodeName(base + restoreJournalName() + u".tmp"_s).constData());
        r.error =
            u"Журнал восстановления не удалось записать в папку данных \"%1\": %2."_s.arg(baseNative, e) + unchanged();
        return r;
    }
    scratch.release();
    madeFolder.path.clear();
    const QString failure = playRestoreJournal(base, journal);
    if (!failure.isEmpty()) {
        if (QFileInfo::exists(base + restoreJournalName()))
            r.error =
                failure +
                u"\nВосстановление не выполнено; прежние файлы базы данных будут возвращены на место при следующем запуске программы."_s;
        else
            r.error = failure + unchanged();
        return r;
    }
    r.restored = restoring;
    for (const ArchiveYear &y : std::as_const(years))
        r.restoredArchiveYears.append(y.year);
    r.ok = true;
    return r;
}

} // namespace trv

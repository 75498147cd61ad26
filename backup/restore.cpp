#include "backup/restore.h"

#include "backup/restore_journal.h"
#include "platform/atomic_file.h"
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
    for (int i = 0; i < kAllTableCount; ++i)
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
// separator; the folder name in any case); with `advances`, of the archived payments
// ("Архив\Авансы-2024.dbm").
std::optional<int> archiveYearOfName(const QString &name, bool advances = false)
{
    const qsizetype sep = std::max(name.indexOf(u'\\'), name.indexOf(u'/'));
    if (sep < 0 || name.left(sep).compare(tripArchiveFolderName(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return advances ? advanceArchiveYearOfName(name.mid(sep + 1)) : tripArchiveYearOfName(name.mid(sep + 1));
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

// One year of the trips archive (or of the archived payments) being restored.
struct ArchiveYear
{
    int year = 0;
    int entry = -1;
    bool hadFile = false;
    bool advances = false;
    QString scratch() const { return (advances ? u"v%1.dbm"_s : u"a%1.dbm"_s).arg(year); }
    QString previous() const { return (advances ? u"prevv%1.dbm"_s : u"preva%1.dbm"_s).arg(year); }
    QString fileName() const { return advances ? advanceArchiveFileName(year) : tripArchiveFileName(year); }
    QString stored() const { return tripArchiveFolderName() + u'\\' + fileName(); }
    QString path(const QString &base) const
    {
        return advances ? advanceArchivePath(base, year) : tripArchivePath(base, year);
    }
    TableId table() const { return advances ? TableId::Avans : TableId::Kom; }
};

// What the archive brings back, judged from its file list alone.
struct RestorePlan
{
    std::array<int, kAllTableCount> entryOf{}; // the entry of each table, -1 when none
    QList<ArchiveYear> years;
    quint64 total = 0;          // the bytes to be written
    QMap<int, QString> targets; // entry -> its file in the private folder
};

// An entry the restore would write: stored in a way it can read, of a size a table can have.
QString judgeStored(const CabinetEntry &e, const QString &shownArchive)
{
    if (e.method != int(CabinetMethod::None) && e.method != int(CabinetMethod::MsZip))
        return u"Файл \"%1\" в архиве \"%2\" сжат неподдерживаемым способом (%3)."_s.arg(e.name, shownArchive)
            .arg(e.method);
    if (e.size > kRestoreMaxTableSize)
        return u"Архив \"%1\" поврежден: размер файла \"%2\" указан как %3 байт, что невозможно для таблицы."_s
            .arg(shownArchive, e.name)
            .arg(e.size);
    return QString();
}

// Every entry is judged before anything is written: each table and archive year once, each
// name a bare file name. Entries that are no table file are listed in `skipped`.
QString planRestore(const QList<CabinetEntry> &entries, const QString &shownArchive, RestorePlan &plan,
                    QStringList &skipped)
{
    plan.entryOf.fill(-1);
    for (int i = 0; i < int(entries.size()); ++i) {
        const CabinetEntry &e = entries[i];
        const std::optional<int> tripsYear = archiveYearOfName(e.name);
        const std::optional<int> advancesYear = archiveYearOfName(e.name, true);
        if (const std::optional<int> year = tripsYear ? tripsYear : advancesYear) {
            const bool advances = !tripsYear;
            for (const ArchiveYear &y : std::as_const(plan.years)) {
                if (y.year == *year && y.advances == advances)
                    return u"Архив \"%1\" содержит файл \"%2\" более одного раза."_s.arg(shownArchive,
                                                                                         shownName(e.name));
            }
            if (const QString why = judgeStored(e, shownArchive); !why.isEmpty())
                return why;
            plan.years.append({*year, i, false, advances});
            plan.total += e.size;
            continue;
        }
        if (!isPlainName(e.name))
            return u"Архив \"%1\" содержит файл с недопустимым именем \"%2\": имя указывает на папку или диск. Такой архив не является резервной копией этой программы."_s
                .arg(shownArchive, shownName(e.name));
        const std::optional<TableId> id = tableOfName(e.name);
        if (!id) {
            skipped.append(e.name);
            continue;
        }
        if (plan.entryOf[size_t(*id)] >= 0)
            return u"Архив \"%1\" содержит файл \"%2\" более одного раза."_s.arg(shownArchive, Tables::fileName(*id));
        if (const QString why = judgeStored(e, shownArchive); !why.isEmpty())
            return why;
        plan.entryOf[size_t(*id)] = i;
        plan.total += e.size;
    }
    for (TableId id : allTables()) {
        if (plan.entryOf[size_t(id)] >= 0)
            plan.targets.insert(plan.entryOf[size_t(id)], scratchName(id));
    }
    for (const ArchiveYear &y : std::as_const(plan.years))
        plan.targets.insert(y.entry, y.scratch());
    if (plan.targets.isEmpty())
        return u"В архиве \"%1\" нет ни одной таблицы базы данных."_s.arg(shownArchive);
    return QString();
}

// The data folder exists and has room for the new files beside the old ones (kept as second
// names until the end: no extra room for them).
QString checkRoom(const QString &base, quint64 total, const QString &shownArchive)
{
    if (!makePrivateFolder(base))
        return u"Не удалось создать папку данных \"%1\"."_s.arg(QDir::toNativeSeparators(base));
    const QStorageInfo storage(base);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && quint64(storage.bytesAvailable()) < total)
        return u"Для восстановления из архива \"%1\" на диске с папкой данных недостаточно места: нужно %2 байт, свободно %3."_s
            .arg(shownArchive)
            .arg(total)
            .arg(storage.bytesAvailable());
    return QString();
}

// The planned entries into the private folder. Each entry's first bytes are checked as they
// come out: what is no table file stops the extraction before the rest of it is written.
QString extractEntries(CabinetReader &reader, const ScratchFolder &scratch, const RestorePlan &plan,
                       const QString &shownArchive)
{
    const QList<CabinetEntry> &entries = reader.entries();
    const auto headCheck = [&](int entry, const QByteArray &head) -> QString {
        const QString why = tableFileHeadProblem(head, entries[entry].size);
        if (why.isEmpty())
            return QString();
        return u"Архив \"%1\": %2"_s.arg(shownArchive, damagedTableFileMessage(entries[entry].name, why));
    };
    if (!reader.extract(scratch.path(), plan.targets, headCheck, kTableFileHeadSize))
        return reader.error();
    return QString();
}

// One extracted file read back as the program will load it: whole, and a table of `id`.
QString checkExtracted(TableId id, const QString &path, const CabinetEntry &entry, const QString &stored,
                       const QString &shownArchive)
{
    const QFileInfo info(path);
    if (!info.isFile() || quint64(info.size()) != entry.size)
        return u"Файл \"%1\" из архива \"%2\" распакован не полностью."_s.arg(stored, shownArchive);
    if (std::optional<QString> problem = Tables::checkTableFile(id, path, stored))
        return u"Архив \"%1\": %2"_s.arg(shownArchive, *problem);
    return QString();
}

// Reads back every extracted table and archive year; the tables to be replaced go to
// `restoring`, in file-list order.
QString checkAllExtracted(const ScratchFolder &scratch, const RestorePlan &plan, const QList<CabinetEntry> &entries,
                          const QString &shownArchive, QList<TableId> &restoring)
{
    // The disk starts writing the extracted files now, while they are read back and checked;
    // the syncs later have little left to wait for.
    for (TableId id : allTables()) {
        if (plan.entryOf[size_t(id)] >= 0)
            startWriteback(scratch.file(scratchName(id)));
    }
    for (const ArchiveYear &y : std::as_const(plan.years))
        startWriteback(scratch.file(y.scratch()));

    for (TableId id : allTables()) {
        const int i = plan.entryOf[size_t(id)];
        if (i < 0)
            continue;
        if (const QString e =
                checkExtracted(id, scratch.file(scratchName(id)), entries[i], Tables::fileName(id), shownArchive);
            !e.isEmpty())
            return e;
        restoring.append(id);
    }
    // The archive's years are trips tables (or advances tables) too.
    for (const ArchiveYear &y : std::as_const(plan.years)) {
        if (const QString e =
                checkExtracted(y.table(), scratch.file(y.scratch()), entries[y.entry], y.stored(), shownArchive);
            !e.isEmpty())
            return e;
    }
    return QString();
}

// Keeping a current file of the data folder in the private folder, so that the restore can be
// turned back until its last move.
struct Keeping
{
    enum class Failure { None, Unreachable, NotKept } failure = Failure::None;
    int error = 0; // errno of the failure
};

// The current file at `current` gets the second name `kept`; `move.previous` then names it
// (`keptName`). A file that is not there has nothing to keep.
Keeping keepCurrent(const QString &current, const QString &kept, const QString &keptName, RestoreJournal::Move &move)
{
    const QByteArray from = QFile::encodeName(current);
    struct stat st = {};
    if (::lstat(from.constData(), &st) != 0)
        return errno == ENOENT ? Keeping{} : Keeping{Keeping::Failure::Unreachable, errno};
    if (::link(from.constData(), QFile::encodeName(kept).constData()) != 0 && !QFile::copy(current, kept))
        return Keeping{Keeping::Failure::NotKept, errno};
    move.previous = keptName;
    return Keeping{};
}

// What the user is told when the file `name` of the folder `folder` could not be kept.
QString keepingFailure(const Keeping &k, const QString &name, const QString &folder)
{
    if (k.failure == Keeping::Failure::Unreachable)
        return u"Файл \"%1\" в %2 недоступен: %3."_s.arg(name, folder, systemError(k.error));
    return u"Файл \"%1\" в %2 не удалось сохранить на время восстановления: %3."_s.arg(name, folder,
                                                                                       systemError(k.error));
}

// The sizes and checksums of a move's files, for the next start to tell a file moved from one
// lost.
QString recordDigests(const ScratchFolder &scratch, RestoreJournal::Move &move)
{
    const std::optional<RestoreJournal::Digest> fresh = restoreFileDigest(scratch.file(move.fresh));
    // A current file that is a link is kept as the link; it has no checksum of its own.
    const QFileInfo kept(scratch.file(move.previous));
    const std::optional<RestoreJournal::Digest> previous = move.previous.isEmpty() || kept.isSymLink()
                                                               ? RestoreJournal::Digest{}
                                                               : restoreFileDigest(scratch.file(move.previous));
    if (!fresh || !previous)
        return u"Файл \"%1\" во временной папке \"%2\" не удалось прочитать."_s.arg(
            move.target, QDir::toNativeSeparators(scratch.path()));
    move.freshDigest = *fresh;
    move.previousDigest = *previous;
    return QString();
}

// The moves of the journal, the current files kept beside them: the archive's years first, so
// that a trip the restored table no longer holds is already there when it goes.
QString planMoves(const QString &base, const ScratchFolder &scratch, const RestorePlan &plan,
                  const QList<TableId> &restoring, RestoreJournal &journal)
{
    const QString archiveFolder = u"папке архива \"%1\""_s.arg(QDir::toNativeSeparators(tripArchiveFolder(base)));
    for (const ArchiveYear &y : std::as_const(plan.years)) {
        const QString current = y.path(base);
        RestoreJournal::Move move{y.scratch(), QString(), QDir(base).relativeFilePath(current), {}, {}};
        const Keeping k = keepCurrent(current, scratch.file(y.previous()), y.previous(), move);
        if (k.failure != Keeping::Failure::None)
            return keepingFailure(k, y.fileName(), archiveFolder);
        if (const QString e = recordDigests(scratch, move); !e.isEmpty())
            return e;
        journal.moves.append(move);
    }
    const QString dataFolder = u"папке данных \"%1\""_s.arg(QDir::toNativeSeparators(base));
    for (TableId id : restoring) {
        RestoreJournal::Move move{scratchName(id), QString(), Tables::fileName(id), {}, {}};
        const Keeping k =
            keepCurrent(base + Tables::fileName(id), scratch.file(previousName(id)), previousName(id), move);
        if (k.failure != Keeping::Failure::None)
            return keepingFailure(k, Tables::fileName(id), dataFolder);
        if (const QString e = recordDigests(scratch, move); !e.isEmpty())
            return e;
        journal.moves.append(move);
    }
    return QString();
}

// Every new file of the private folder made durable, one after another once all are written
// (the disk has been writing them since the extraction), then the folder with its names.
QString syncScratch(const ScratchFolder &scratch, const RestorePlan &plan, const QList<TableId> &restoring)
{
    for (const ArchiveYear &y : std::as_const(plan.years)) {
        if (!syncPath(scratch.file(y.scratch()), false))
            return u"Файл \"%1\" из архива не удалось записать на диск: %2."_s.arg(y.stored(), systemError(errno));
    }
    for (TableId id : restoring) {
        if (!syncPath(scratch.file(scratchName(id)), false))
            return u"Файл \"%1\" из архива не удалось записать на диск: %2."_s.arg(Tables::fileName(id),
                                                                                   systemError(errno));
    }
    if (!syncPath(scratch.path(), true))
        return u"Временную папку \"%1\" не удалось записать на диск: %2."_s.arg(
            QDir::toNativeSeparators(scratch.path()), systemError(errno));
    return QString();
}

// A folder made by the restore that goes again unless it is let go.
struct MadeFolder
{
    QString path;
    ~MadeFolder()
    {
        if (!path.isEmpty())
            QDir().rmdir(path);
    }
};

} // namespace

RestoreResult restoreArchive(const QString &archivePath, const QString &baseDir)
{
    RestoreResult r;
    const QString shownArchive = QDir::toNativeSeparators(archivePath);
    QString base = QDir::fromNativeSeparators(baseDir);
    if (!base.endsWith(u'/'))
        base += u'/';
    const auto refuse = [&](const QString &why) {
        r.error = why + unchanged();
        return r;
    };

    if (QFileInfo::exists(base + restoreJournalName()))
        return refuse(
            u"Предыдущее восстановление базы данных не завершено. Закройте программу и запустите ее снова: при запуске оно будет доведено до конца."_s);

    CabinetReader reader;
    if (!reader.open(archivePath))
        return refuse(reader.error());
    const QList<CabinetEntry> &entries = reader.entries();
    RestorePlan plan;
    if (const QString e = planRestore(entries, shownArchive, plan, r.skipped); !e.isEmpty())
        return refuse(e);
    if (const QString e = checkRoom(base, plan.total, shownArchive); !e.isEmpty())
        return refuse(e);

    // The years of the archive go into the archive folder itself, never through a link.
    if (!plan.years.isEmpty()) {
        struct stat st = {};
        const QString folder = tripArchiveFolder(base).chopped(1);
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return refuse(
                u"Папка архива \"%1\" является ссылкой на другую папку; годы архива командировок восстанавливаются только в папку архива внутри папки данных."_s
                    .arg(QDir::toNativeSeparators(folder)));
    }

    removeScratchFolders(base);
    ScratchFolder scratch(base);
    if (!scratch.ok())
        return refuse(u"Не удалось создать временную папку рядом с папкой данных \"%1\": %2."_s.arg(
            QDir::toNativeSeparators(base), systemError(scratch.error())));
    // The private folder's name made durable, so that the journal never outlives it.
    if (!syncPath(scratchParent(base), true))
        return refuse(u"Временную папку \"%1\" не удалось записать на диск: %2."_s.arg(
            QDir::toNativeSeparators(scratch.path()), systemError(errno)));
    if (const QString e = extractEntries(reader, scratch, plan, shownArchive); !e.isEmpty())
        return refuse(e);

    QList<TableId> restoring;
    if (const QString e = checkAllExtracted(scratch, plan, entries, shownArchive, restoring); !e.isEmpty())
        return refuse(e);

    // The archive folder is made only now that everything has been checked; a failure before
    // the journal takes it away again.
    const QString archiveFolder = tripArchiveFolder(base);
    const bool madeArchiveFolder = !plan.years.isEmpty() && !QFileInfo(archiveFolder).isDir();
    if (madeArchiveFolder && !makePrivateFolder(archiveFolder))
        return refuse(u"Не удалось создать папку архива \"%1\"."_s.arg(QDir::toNativeSeparators(archiveFolder)));
    MadeFolder madeFolder{madeArchiveFolder ? archiveFolder : QString()};

    RestoreJournal journal;
    journal.folder = scratch.name();
    if (const QString e = planMoves(base, scratch, plan, restoring, journal); !e.isEmpty())
        return refuse(e);
    if (const QString e = syncScratch(scratch, plan, restoring); !e.isEmpty())
        return refuse(e);

    // From the journal on, the restore ends whole even if the program does not: the next start
    // plays the journal to its end.
    if (const QString e = writeRestoreJournal(base, journal); !e.isEmpty()) {
        ::unlink(QFile::encodeName(base + restoreJournalName() + u".tmp"_s).constData());
        return refuse(u"Журнал восстановления не удалось записать в папку данных \"%1\": %2."_s.arg(
            QDir::toNativeSeparators(base), e));
    }
    scratch.release();
    madeFolder.path.clear();
    if (const QString failure = playRestoreJournal(base, journal); !failure.isEmpty()) {
        if (QFileInfo::exists(base + restoreJournalName()))
            r.error =
                failure +
                u"\nВосстановление не выполнено; прежние файлы базы данных будут возвращены на место при следующем запуске программы."_s;
        else
            r.error = failure + unchanged();
        return r;
    }
    r.restored = restoring;
    for (const ArchiveYear &y : std::as_const(plan.years))
        (y.advances ? r.restoredAdvanceArchiveYears : r.restoredArchiveYears).append(y.year);
    r.ok = true;
    return r;
}

} // namespace trv

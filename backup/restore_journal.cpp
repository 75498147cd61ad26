#include "backup/restore_journal.h"

#include "platform/regular_file.h"
#include "store/tables.h"
#include "store/trip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <libdeflate.h>

#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

RestoreStepHook g_stepHook = nullptr;

const QByteArray kMagic = "trv-restore-journal ";

// The name patterns of the archive folder's year files the backup holds (one per kind of
// archive).
const QStringList kArchiveYearPatterns = {u"Командировки-"_s, u"Авансы-"_s};

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A name of a file in the private folder: a bare name, nothing that leads elsewhere.
bool isBareName(const QString &p)
{
    if (p.isEmpty() || p == u"."_s || p == u".."_s)
        return false;
    for (QChar c : p) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QByteArray digestText(const RestoreJournal::Digest &d)
{
    if (!d.known())
        return "-";
    return QByteArray::number(d.size) + ':' + QByteArray::number(d.crc, 16).rightJustified(8, '0');
}

bool parseDigest(const QByteArray &text, RestoreJournal::Digest &d)
{
    if (text == "-") {
        d = {};
        return true;
    }
    const qsizetype colon = text.indexOf(':');
    if (colon < 1 || colon > 12 || text.size() - colon - 1 != 8)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok =
            i < colon ? (c >= '0' && c <= '9') : i == colon || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!ok)
            return false;
    }
    bool ok = false;
    d.size = text.left(colon).toLongLong(&ok);
    if (!ok)
        return false;
    d.crc = text.mid(colon + 1).toUInt(&ok, 16);
    return ok;
}

// The private folder's name a restore of the data folder makes: the prefix and what mkdtemp
// puts in place of "XXXXXX".
bool isScratchName(const QString &name, const QString &prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QString withSlash(QString dir)
{
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

bool exists(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A regular file at the path itself (a link is none).
bool isPlainFile(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A current file kept in the private folder: a regular file, or the link that stood at the
// target (put back as the link it was, never followed).
bool isKeptFile(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString scratchPath(const QString &base, const RestoreJournal &j)
{
    return restore_detail::scratchParent(base) + u'/' + j.folder + u'/';
}

// Whether `path` is a real folder: gives the reason it is not (empty when it is, or when
// nothing is there and `mayBeMissing`).
QString folderProblem(const QString &path, bool mayBeMissing)
{
    QString p = path;
    while (p.endsWith(u'/'))
        p.chop(1);
    struct stat st = {};
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0) {
        if (errno == ENOENT && mayBeMissing)
            return QString();
        return u"папка \"%1\" недоступна: %2"_s.arg(QDir::toNativeSeparators(p), systemError(errno));
    }
    if (S_ISLNK(st.st_mode))
        return u"папка \"%1\" является ссылкой"_s.arg(QDir::toNativeSeparators(p));
    if (!S_ISDIR(st.st_mode))
        return u"\"%1\" не является папкой"_s.arg(QDir::toNativeSeparators(p));
    return QString();
}

} // namespace

bool isArchiveYearFileName(const QString &fileName)
{
    for (const QString &prefix : kArchiveYearPatterns) {
        if (fileName.size() != prefix.size() + 8 || !fileName.startsWith(prefix) || !fileName.endsWith(u".dbm"_s))
            continue;
        bool digits = true;
        for (qsizetype i = prefix.size(); i < prefix.size() + 4; ++i)
            digits = digits && fileName[i] >= u'0' && fileName[i] <= u'9';
        if (digits)
            return true;
    }
    return false;
}

bool isRestoreTarget(const QString &target)
{
    for (int i = 0; i < kAllTableCount; ++i) {
        if (target == Tables::fileName(TableId(i)))
            return true;
    }
    const QString folder = tripArchiveFolderName() + u'/';
    return target.startsWith(folder) && isArchiveYearFileName(target.mid(folder.size()));
}

std::optional<RestoreJournal::Digest> restoreFileDigest(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    RestoreJournal::Digest d;
    d.size = 0;
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        d.crc = libdeflate_crc32(d.crc, buf.data(), size_t(n));
        d.size += n;
    }
    ::close(fd);
    return d;
}

QByteArray serialiseRestoreJournal(const RestoreJournal &j)
{
    const bool v1 = j.version == 1;
    QByteArray out = kMagic + QByteArray::number(v1 ? 1 : kRestoreJournalVersion) + '\n';
    out += "folder\t" + j.folder.toUtf8() + '\n';
    out += QByteArray("phase\t") + (j.phase == RestoreJournal::Phase::Forward ? "forward" : "back") + '\n';
    for (const RestoreJournal::Move &m : j.moves) {
        out += "move\t" + m.fresh.toUtf8() + '\t' + (m.previous.isEmpty() ? QByteArray("-") : m.previous.toUtf8()) +
               '\t' + m.target.toUtf8();
        if (!v1)
            out += '\t' + digestText(m.freshDigest) + '\t' + digestText(m.previousDigest);
        out += '\n';
    }
    out += "end\n";
    return out;
}

QString parseRestoreJournal(const QByteArray &bytes, const QString &baseDir, RestoreJournal &j)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // magic, folder, phase, moves..., end, and the empty piece after the last line break
    if (lines.size() < 5 || !lines[0].startsWith(kMagic) || lines[lines.size() - 2] != "end" || !lines.last().isEmpty())
        return u"журнал неполон или это не журнал восстановления"_s;
    const QByteArray version = lines[0].mid(kMagic.size());
    if (version == "1")
        j.version = 1;
    else if (version == "2")
        j.version = 2;
    else
        return u"журнал записан другой версией программы (версия журнала %1)"_s.arg(
            QString::fromUtf8(version.left(20)));
    const QList<QByteArray> folder = lines[1].split('\t');
    const QList<QByteArray> phase = lines[2].split('\t');
    if (folder.size() != 2 || folder[0] != "folder" || phase.size() != 2 || phase[0] != "phase")
        return u"журнал поврежден"_s;
    j.folder = QString::fromUtf8(folder[1]);
    if (!isScratchName(j.folder, restore_detail::scratchPrefix(baseDir)))
        return u"журнал называет временной папкой восстановления \"%1\", а такую папку восстановление не создает"_s.arg(
            j.folder.left(100));
    if (phase[1] == "forward")
        j.phase = RestoreJournal::Phase::Forward;
    else if (phase[1] == "back")
        j.phase = RestoreJournal::Phase::Back;
    else
        return u"журнал поврежден"_s;
    j.moves.clear();
    QStringList targets;
    QStringList inScratch;
    const qsizetype fields = j.version == 1 ? 4 : 6;
    for (qsizetype i = 3; i < lines.size() - 2; ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        if (f.size() != fields || f[0] != "move")
            return u"журнал поврежден"_s;
        RestoreJournal::Move m{QString::fromUtf8(f[1]),
                               f[2] == "-" ? QString() : QString::fromUtf8(f[2]),
                               QString::fromUtf8(f[3]),
                               {},
                               {}};
        if (!isRestoreTarget(m.target))
            return u"журнал называет файл \"%1\", который не является таблицей базы данных"_s.arg(
                QString(m.target.left(100)).replace(u'\t', u' '));
        if (!isBareName(m.fresh) || (!m.previous.isEmpty() && !isBareName(m.previous)))
            return u"журнал поврежден: файлы временной папки названы неверно"_s;
        if (targets.contains(m.target))
            return u"журнал называет файл \"%1\" более одного раза"_s.arg(m.target);
        if (inScratch.contains(m.fresh) || (!m.previous.isEmpty() && inScratch.contains(m.previous)) ||
            m.fresh == m.previous)
            return u"журнал поврежден: файлы временной папки повторяются"_s;
        if (fields == 6) {
            if (!parseDigest(f[4], m.freshDigest) || !m.freshDigest.known() || !parseDigest(f[5], m.previousDigest) ||
                (m.previous.isEmpty() && m.previousDigest.known()))
                return u"журнал поврежден: размеры и контрольные суммы файлов записаны неверно"_s;
        }
        targets.append(m.target);
        inScratch.append(m.fresh);
        if (!m.previous.isEmpty())
            inScratch.append(m.previous);
        j.moves.append(m);
    }
    return QString();
}

namespace restore_detail {

bool step(const char *what, const QString &path)
{
    return g_stepHook && g_stepHook(what, path);
}

bool syncPath(const QString &path, bool directory)
{
    if (step("sync", path)) {
        errno = EIO;
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int renamePath(const QString &from, const QString &to)
{
    if (step("rename", to))
        return EIO;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

QString scratchParent(const QString &baseDir)
{
    QString b = QDir::fromNativeSeparators(baseDir);
    while (b.endsWith(u'/'))
        b.chop(1);
    return QFileInfo(b).absolutePath();
}

QString scratchPrefix(const QString &baseDir)
{
    QString b = QDir::fromNativeSeparators(baseDir);
    while (b.endsWith(u'/'))
        b.chop(1);
    return QFileInfo(b).fileName() + u".restore-"_s;
}

void removeScratchFolders(const QString &baseDir)
{
    const QString pattern = scratchPrefix(baseDir) + u"??????"_s;
    for (const QFileInfo &fi : QDir(scratchParent(baseDir)).entryInfoList({pattern}, QDir::Dirs | QDir::Hidden)) {
        if (!fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
    }
}

} // namespace restore_detail

using namespace restore_detail;

QString restoreJournalName()
{
    return u"trv.restore"_s;
}

void setRestoreStepHook(RestoreStepHook hook)
{
    g_stepHook = hook;
}

QString writeRestoreJournal(const QString &baseDir, const RestoreJournal &journal)
{
    const QString base = withSlash(baseDir);
    const QString path = base + restoreJournalName();
    const QString temp = path + u".tmp"_s;
    const QByteArray bytes = serialiseRestoreJournal(journal);
    // Whatever stands at the temporary name goes first: a link there is never written through.
    ::unlink(QFile::encodeName(temp).constData());
    const int fd =
        ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(QFile::encodeName(temp).constData());
            return systemError(e);
        }
        done += n;
    }
    const bool refused = step("sync", temp);
    if (refused || ::fsync(fd) != 0) {
        const int e = refused ? EIO : errno;
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        return systemError(e);
    }
    ::close(fd);
    if (const int e = renamePath(temp, path)) {
        ::unlink(QFile::encodeName(temp).constData());
        return systemError(e);
    }
    if (!syncPath(base, true))
        return systemError(errno);
    return QString();
}

namespace {

// What the disk shows of one move of a journal going forward.
enum class MoveState {
    Waiting, // the archive's file is still in the private folder
    Moved,   // it is at its target
    Lost,    // neither: the restore cannot be completed
};

MoveState forwardState(const QString &base, const QString &scratch, const RestoreJournal::Move &m)
{
    const QString fresh = scratch + m.fresh;
    if (isPlainFile(fresh)) {
        if (!m.freshDigest.known())
            return MoveState::Waiting;
        const std::optional<RestoreJournal::Digest> d = restoreFileDigest(fresh);
        return d && *d == m.freshDigest ? MoveState::Waiting : MoveState::Lost;
    }
    if (m.freshDigest.known()) {
        const std::optional<RestoreJournal::Digest> d = restoreFileDigest(base + m.target);
        return d && *d == m.freshDigest ? MoveState::Moved : MoveState::Lost;
    }
    // A journal of version 1 knows no checksums: the move was made when the archive's file is
    // gone from a private folder still there (its names were synced before the journal was
    // written, and the file leaves it only by its move) and the target is there.
    return isFolder(scratch) && !exists(fresh) && isPlainFile(base + m.target) ? MoveState::Moved : MoveState::Lost;
}

QString lostReason(const QString &scratch, const RestoreJournal &j, const RestoreJournal::Move &m)
{
    if (j.version == 1)
        return u"Журнал восстановления записан прежней версией программы, и по нему нельзя проверить, записан ли файл \"%1\" из архива (во временной папке \"%2\" его нет)."_s
            .arg(m.target, QDir::toNativeSeparators(QDir::cleanPath(scratch)));
    return u"Файл \"%1\" из архива не найден ни во временной папке \"%2\", ни в папке данных."_s.arg(
        m.target, QDir::toNativeSeparators(QDir::cleanPath(scratch)));
}

// Puts the current file of one move back. Gives the reason it cannot be (empty when it is
// back, or had never gone).
QString moveBack(const QString &base, const QString &scratch, const RestoreJournal::Move &m)
{
    const QString target = base + m.target;
    if (!m.previous.isEmpty()) {
        if (isKeptFile(scratch + m.previous)) {
            // When the file was never replaced, both names are one file: nothing to put back.
            if (sameFile(scratch + m.previous, target))
                return QString();
            if (const int e = renamePath(scratch + m.previous, target)) {
                const std::optional<RestoreJournal::Digest> d = restoreFileDigest(target);
                if (m.previousDigest.known() && d && *d == m.previousDigest)
                    return QString(); // the same file there already
                return u"Прежний файл \"%1\" не удалось вернуть в папку данных: %2."_s.arg(m.target, systemError(e));
            }
            return QString();
        }
        // Gone from the private folder: put back already. A journal of version 1 cannot tell more.
        if (!m.previousDigest.known())
            return QString();
        const std::optional<RestoreJournal::Digest> d = restoreFileDigest(target);
        if (d && *d == m.previousDigest)
            return QString();
        return u"Прежний файл \"%1\" не найден ни во временной папке \"%2\", ни в папке данных."_s.arg(
            m.target, QDir::toNativeSeparators(QDir::cleanPath(scratch)));
    }
    // There was no file before the restore: only the archive's file goes again.
    if (!exists(target))
        return QString();
    if (m.freshDigest.known()) {
        const std::optional<RestoreJournal::Digest> d = restoreFileDigest(target);
        if (!d || !(*d == m.freshDigest))
            return QString(); // not the restore's file: it stays
        if (step("remove", target) || ::unlink(QFile::encodeName(target).constData()) != 0)
            return u"Файл \"%1\" не удалось удалить из папки данных."_s.arg(m.target);
        return QString();
    }
    if (isPlainFile(scratch + m.fresh))
        return QString(); // the archive's file never left the private folder
    return u"Журнал восстановления записан прежней версией программы, и по нему нельзя проверить, из архива ли файл \"%1\"; файл оставлен в папке данных."_s
        .arg(m.target);
}

// Every folder a file moved into (the data folder last), synced.
void syncTargets(const QString &base, const RestoreJournal &journal)
{
    QStringList folders;
    for (const RestoreJournal::Move &m : journal.moves) {
        const QString folder = QFileInfo(base + m.target).absolutePath();
        if (!folders.contains(folder) && QDir(base).absolutePath() != folder)
            folders.append(folder);
    }
    for (const QString &folder : std::as_const(folders))
        syncPath(folder, true);
    syncPath(base, true);
}

} // namespace

QString playRestoreJournal(const QString &baseDir, RestoreJournal &journal)
{
    const QString base = withSlash(baseDir);
    const QString scratch = scratchPath(base, journal);
    // Nothing moves through a link: the private folder and the archive folder are real folders.
    QString problem = folderProblem(scratch, true);
    for (const RestoreJournal::Move &m : journal.moves) {
        if (problem.isEmpty() && m.target.contains(u'/'))
            problem = folderProblem(tripArchiveFolder(base), true);
    }
    if (!problem.isEmpty())
        return u"Восстановление не продолжено: %1."_s.arg(problem);

    QString failure;
    if (journal.phase == RestoreJournal::Phase::Forward) {
        // Completed only when every file of the archive is still in the private folder or at its
        // target already.
        for (const RestoreJournal::Move &m : journal.moves) {
            if (forwardState(base, scratch, m) == MoveState::Lost) {
                failure = lostReason(scratch, journal, m);
                break;
            }
        }
        for (qsizetype i = 0; failure.isEmpty() && i < journal.moves.size(); ++i) {
            const RestoreJournal::Move &m = journal.moves[i];
            if (!isPlainFile(scratch + m.fresh))
                continue; // moved already
            if (const int e = renamePath(scratch + m.fresh, base + m.target))
                failure = u"Файл \"%1\" не удалось записать в папку данных \"%2\": %3."_s.arg(
                    m.target, QDir::toNativeSeparators(base), systemError(e));
        }
        if (!failure.isEmpty()) {
            // The files moved so far go back: the journal says so first, so that an end met
            // while they go back still ends with every file as it was.
            journal.phase = RestoreJournal::Phase::Back;
            if (const QString e = writeRestoreJournal(base, journal); !e.isEmpty())
                return failure;
        }
    }
    if (journal.phase == RestoreJournal::Phase::Back) {
        QString notBack;
        for (const RestoreJournal::Move &m : journal.moves) {
            const QString why = moveBack(base, scratch, m);
            if (notBack.isEmpty())
                notBack = why;
        }
        if (!notBack.isEmpty()) {
            // The journal and the private folder stay, with what could not be put back.
            syncTargets(base, journal);
            return failure.isEmpty() ? notBack : failure + u' ' + notBack;
        }
    }
    syncTargets(base, journal);
    if (!step("remove", base + restoreJournalName()))
        ::unlink(QFile::encodeName(base + restoreJournalName()).constData());
    syncPath(base, true);
    QDir(scratch).removeRecursively();
    return failure;
}

RestoreRecovery recoverInterruptedRestore(const QString &baseDir)
{
    RestoreRecovery r;
    const QString base = withSlash(baseDir);
    const QString path = base + restoreJournalName();
    // A journal never renamed into place is no journal: nothing had moved yet.
    ::unlink(QFile::encodeName(path + u".tmp"_s).constData());
    if (!exists(path)) {
        removeScratchFolders(base);
        return r;
    }
    // Whatever stands at the journal's name is read only if it is a regular file of a journal's
    // size: a FIFO there does not hold the start.
    const FileRead read = readRegularFile(path, 1 << 20);
    RestoreJournal journal;
    const QString why = read.ok() ? parseRestoreJournal(read.bytes, base, journal) : read.reason;
    const QString shownBase = QDir::toNativeSeparators(QDir::cleanPath(base));
    if (!why.isEmpty()) {
        r.outcome = RestoreRecovery::Outcome::Failed;
        r.message =
            u"В папке данных \"%1\" найден журнал прерванного восстановления из архива (\"%2\"), но по нему нельзя продолжить: %3. Таблицы могут быть частью из архива, частью прежними, поэтому программа не открывает базу данных. Восстановите базу данных из архива заново в другой папке или обратитесь к администратору."_s
                .arg(shownBase, QDir::toNativeSeparators(path), why);
        return r;
    }
    const bool forward = journal.phase == RestoreJournal::Phase::Forward;
    const QString failure = playRestoreJournal(base, journal);
    if (exists(path)) {
        r.outcome = RestoreRecovery::Outcome::Failed;
        r.message =
            u"Восстановление базы данных из архива было прервано, и его не удалось довести до конца: %1 Программа не открывает базу данных, пока восстановление не завершено. Устраните причину и запустите программу снова."_s
                .arg(failure.isEmpty() ? u"журнал восстановления не удалось удалить."_s : failure);
        return r;
    }
    removeScratchFolders(base);
    if (forward && failure.isEmpty()) {
        r.outcome = RestoreRecovery::Outcome::Completed;
        r.message =
            u"Восстановление базы данных из архива было прервано (программа завершилась во время восстановления). Восстановление завершено: все таблицы архива записаны в папку данных \"%1\" и загружены."_s
                .arg(shownBase);
    } else {
        r.outcome = RestoreRecovery::Outcome::RolledBack;
        r.message =
            u"Восстановление базы данных из архива было прервано (программа завершилась во время восстановления) и отменено: база данных в папке \"%1\" осталась такой, какой была до восстановления.%2"_s
                .arg(shownBase, failure.isEmpty() ? QString() : u"\n"_s + failure);
    }
    return r;
}

} // namespace trv

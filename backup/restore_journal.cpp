#include "backup/restore_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

RestoreStepHook g_stepHook = nullptr;

const QByteArray kMagic = "trv-restore-journal 1";

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A path inside the data folder or the private folder: relative, no empty, "." or ".." part.
bool isInnerPath(const QString &p)
{
    if (p.isEmpty() || p.startsWith(u'/') || p.contains(u'\\') || p.contains(u'\t') || p.contains(u'\n'))
        return false;
    for (const QString &part : p.split(u'/')) {
        if (part.isEmpty() || part == u"."_s || part == u".."_s)
            return false;
    }
    return true;
}

QByteArray serialise(const RestoreJournal &j)
{
    QByteArray out = kMagic + '\n';
    out += "folder\t" + j.folder.toUtf8() + '\n';
    out += QByteArray("phase\t") + (j.phase == RestoreJournal::Phase::Forward ? "forward" : "back") + '\n';
    for (const RestoreJournal::Move &m : j.moves)
        out += "move\t" + m.fresh.toUtf8() + '\t' + (m.previous.isEmpty() ? QByteArray("-") : m.previous.toUtf8()) +
               '\t' + m.target.toUtf8() + '\n';
    out += "end\n";
    return out;
}

bool parse(const QByteArray &bytes, RestoreJournal &j)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // magic, folder, phase, moves..., end, and the empty piece after the last line break
    if (lines.size() < 5 || lines[0] != kMagic || lines[lines.size() - 2] != "end" || !lines.last().isEmpty())
        return false;
    const QList<QByteArray> folder = lines[1].split('\t');
    const QList<QByteArray> phase = lines[2].split('\t');
    if (folder.size() != 2 || folder[0] != "folder" || phase.size() != 2 || phase[0] != "phase")
        return false;
    j.folder = QString::fromUtf8(folder[1]);
    if (!isInnerPath(j.folder) || j.folder.contains(u'/'))
        return false;
    if (phase[1] == "forward")
        j.phase = RestoreJournal::Phase::Forward;
    else if (phase[1] == "back")
        j.phase = RestoreJournal::Phase::Back;
    else
        return false;
    j.moves.clear();
    for (qsizetype i = 3; i < lines.size() - 2; ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        if (f.size() != 4 || f[0] != "move")
            return false;
        RestoreJournal::Move m{QString::fromUtf8(f[1]), f[2] == "-" ? QString() : QString::fromUtf8(f[2]),
                               QString::fromUtf8(f[3])};
        if (!isInnerPath(m.fresh) || (!m.previous.isEmpty() && !isInnerPath(m.previous)) || !isInnerPath(m.target))
            return false;
        j.moves.append(m);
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

QString scratchPath(const QString &base, const RestoreJournal &j)
{
    return restore_detail::scratchParent(base) + u'/' + j.folder + u'/';
}

} // namespace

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
    const QByteArray bytes = serialise(journal);
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

QString playRestoreJournal(const QString &baseDir, RestoreJournal &journal)
{
    const QString base = withSlash(baseDir);
    const QString scratch = scratchPath(base, journal);
    QString failure;
    if (journal.phase == RestoreJournal::Phase::Forward) {
        for (const RestoreJournal::Move &m : journal.moves) {
            if (!exists(scratch + m.fresh))
                continue; // moved already
            if (const int e = renamePath(scratch + m.fresh, base + m.target)) {
                failure = u"Файл \"%1\" не удалось записать в папку данных \"%2\": %3."_s.arg(
                    m.target, QDir::toNativeSeparators(base), systemError(e));
                break;
            }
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
        for (const RestoreJournal::Move &m : journal.moves) {
            if (!m.previous.isEmpty()) {
                // When the file was never replaced, both names are one file and this changes nothing.
                if (exists(scratch + m.previous))
                    renamePath(scratch + m.previous, base + m.target);
            } else if (!exists(scratch + m.fresh)) {
                ::unlink(QFile::encodeName(base + m.target).constData());
            }
        }
    }
    // Every folder a file moved into (the data folder, the trips archive's folder).
    QStringList folders;
    for (const RestoreJournal::Move &m : journal.moves) {
        const QString folder = QFileInfo(base + m.target).absolutePath();
        if (!folders.contains(folder) && QDir(base).absolutePath() != folder)
            folders.append(folder);
    }
    for (const QString &folder : std::as_const(folders))
        syncPath(folder, true);
    syncPath(base, true);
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
    QFile f(path);
    RestoreJournal journal;
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(1 << 20);
    const QString shownBase = QDir::toNativeSeparators(QDir::cleanPath(base));
    if (!f.isOpen() || !parse(bytes, journal)) {
        r.outcome = RestoreRecovery::Outcome::Failed;
        r.message =
            u"В папке данных \"%1\" найден журнал прерванного восстановления из архива \"%2\", но его не удалось прочитать. Таблицы могут быть частью из архива, частью прежними, поэтому программа не открывает базу данных. Восстановите базу данных из архива заново в другой папке или обратитесь к администратору."_s
                .arg(shownBase, QDir::toNativeSeparators(path));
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

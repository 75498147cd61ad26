#include "platform/save_stream.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv {
namespace {

SaveFaultHook &hook()
{
    static SaveFaultHook h;
    return h;
}

bool injected(SaveStep step, int &counter)
{
    ++counter;
    return hook() && hook()(step, counter);
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// What only the save routine puts into a name: ".<file>.trv-tmp-" and six letters or digits.
// Nobody names a copy of their own like that, so start-up may delete such files.
const QString kMarker = QStringLiteral(".trv-tmp-");

// Creates a new temporary file for `fileName` in `folder`, for its owner only; gives its descriptor (or -1 with errno
// set) and its path in `path`.
int createTemporary(const QString &folder, const QString &fileName, QString &path)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
        path = QDir(folder).filePath(u'.' + fileName + kMarker + suffix);
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fd;
        if (fd < 0)
            continue;
        ::fchmod(fd, 0600);
        // The file is held locked while it is written, so that the removal of the leftovers of
        // killed saves (removeAbandonedTemporaryFile) passes it by. One that such a removal took
        // away before the lock was set is not written: another name is taken.
        ::flock(fd, LOCK_EX);
        struct stat mine = {}, named = {};
        if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void setSaveFaultHook(SaveFaultHook h)
{
    hook() = std::move(h);
}

namespace {

class FileStream final : public SaveStream
{
public:
    FileStream(int fd, int &calls)
        : fd_(fd)
        , calls_(calls)
    {
    }
    bool write(QByteArrayView chunk) override
    {
        if (!writeAll(chunk, -1))
            return false;
        written_ += chunk.size();
        return true;
    }
    bool rewrite(qint64 offset, QByteArrayView bytes) override
    {
        if (offset < 0 || offset + bytes.size() > written_) {
            if (error_.isEmpty())
                error_ = QStringLiteral("ошибка записи");
            return false;
        }
        return writeAll(bytes, offset);
    }
    qint64 written() const override { return written_; }
    const QString &error() const { return error_; }

private:
    // Writes in pieces of at most 1 MiB; `at` < 0: at the end, else at that offset.
    bool writeAll(QByteArrayView data, qint64 at)
    {
        if (!error_.isEmpty())
            return false;
        qint64 done = 0;
        while (done < data.size()) {
            if (injected(SaveStep::Write, calls_)) {
                error_ = QStringLiteral("ошибка записи");
                return false;
            }
            const qint64 chunk = std::min<qint64>(data.size() - done, 1 << 20);
            const ssize_t n = at < 0 ? ::write(fd_, data.data() + done, size_t(chunk))
                                     : ::pwrite(fd_, data.data() + done, size_t(chunk), off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? systemError(errno) : QStringLiteral("ошибка записи");
                return false;
            }
            done += n;
        }
        return true;
    }

    int fd_;
    int &calls_;
    qint64 written_ = 0;
    QString error_;
};

} // namespace

SaveResult saveFileAtomically(const QString &path, const QByteArray &data)
{
    return saveFileAtomically(path, [&](SaveStream &out) {
        out.write(data);
        return QString();
    });
}

SaveResult saveFileAtomically(const QString &path, const std::function<QString(SaveStream &)> &produce)
{
    SaveResult r;
    const QString shown = QDir::toNativeSeparators(path);
    int calls = 0;
    // Where there was no file before, no "old file" is spoken of.
    const bool hadOld = QFileInfo::exists(path);
    auto fail = [&](const QString &what) {
        r.ok = false;
        r.error = QStringLiteral("Не удалось сохранить файл \"%1\": %2.").arg(shown, what);
        if (hadOld)
            r.error += QStringLiteral(" Прежний файл оставлен без изменений.");
        return r;
    };

    // Through a symbolic link the file it points to is replaced; the link stays.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty())
            target = info.symLinkTarget();
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QByteArray targetName = QFile::encodeName(target);

    if (injected(SaveStep::Open, calls))
        return fail(QStringLiteral("нет доступа к папке"));
    // A file protected against writing stays protected: it is not replaced behind the user's back.
    if (targetInfo.exists() && ::access(targetName.constData(), W_OK) != 0)
        return fail(QStringLiteral("файл защищен от записи"));
    QString temporary;
    const int fd = createTemporary(folder, targetInfo.fileName(), temporary);
    if (fd < 0)
        return fail(systemError(errno));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // The lock of the temporary file lasts until it has its final name (a duplicate descriptor
    // shares it; the file itself is closed before the rename, to hear of a failed write).
    struct Held
    {
        int fd;
        ~Held()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } held{::dup(fd)};
    // The new file keeps the old one's permissions.
    struct stat st = {};
    if (::stat(targetName.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);

    auto abandon = [&](const QString &what) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        return fail(what);
    };

    FileStream stream(fd, calls);
    QString produced;
    try {
        produced = produce(stream);
    } catch (const std::bad_alloc &) {
        produced = QStringLiteral("не хватает памяти");
    }
    if (!stream.error().isEmpty())
        return abandon(stream.error());
    if (!produced.isEmpty())
        return abandon(produced);
    // Every write went straight to the system; the flush step is kept for the fault seam.
    if (injected(SaveStep::Flush, calls))
        return abandon(QStringLiteral("ошибка записи на диск"));
    if (injected(SaveStep::Sync, calls))
        return abandon(QStringLiteral("ошибка синхронизации с диском"));
    if (::fdatasync(fd) != 0)
        return abandon(systemError(errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(err));
    }
    if (injected(SaveStep::Rename, calls)) {
        ::unlink(temporaryName.constData());
        return fail(QStringLiteral("не удалось заменить файл"));
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(temporaryName.constData());
        return fail(systemError(err));
    }

    r.ok = true;
    bool dirSynced = false;
    if (!injected(SaveStep::DirSync, calls))
        dirSynced = syncFolder(folder);
    if (!dirSynced) {
        r.notDurable = true;
        r.error = QStringLiteral("Файл \"%1\" сохранен, но папка не синхронизирована с диском.").arg(shown);
    }
    return r;
}

bool syncFolder(const QString &folder)
{
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool ok = ::fsync(dfd) == 0;
    ::close(dfd);
    return ok;
}

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString at = clean;
    for (;;) {
        struct stat st = {};
        if (::stat(QFile::encodeName(at).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            break;
        }
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &dir : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(dir);
        if (::mkdir(name.constData(), 0700) != 0) {
            struct stat st = {};
            // Made meanwhile by another process: what exists is taken as it is.
            if (errno == EEXIST && ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            return false;
        }
        ::chmod(name.constData(), 0700);
    }
    return true;
}

QStringList leftoverTemporaryFiles(const QString &folder, const QString &fileName)
{
    QStringList out;
    const QDir dir(folder);
    const QRegularExpression re(QStringLiteral("^\\.%1%2[A-Za-z0-9]{6}$")
                                    .arg(QRegularExpression::escape(fileName), QRegularExpression::escape(kMarker)));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        if (re.match(n).hasMatch())
            out << dir.filePath(n);
    return out;
}

void removeLeftoverTemporaryFiles(const QString &folder, const QString &fileName)
{
    for (const QString &f : leftoverTemporaryFiles(folder, fileName))
        QFile::remove(f);
}

bool removeAbandonedTemporaryFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat mine = {}, named = {};
    const bool regular = ::fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode);
    bool abandoned = false;
    if (regular) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            abandoned = true;
        else if (errno != EWOULDBLOCK) {
            // A file system without locks: only a file untouched for an hour is taken for abandoned.
            abandoned = ::time(nullptr) - mine.st_mtim.tv_sec > 3600;
        }
    }
    if (abandoned && ::lstat(name.constData(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace trv

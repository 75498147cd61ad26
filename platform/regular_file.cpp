/*
 * Opens a path only when a regular file stands behind it, and reads such a file whole under a size
 * limit. openRegularFile looks at the path with lstat, opens it and then checks the type of the
 * descriptor with fstat; readRegularFile takes that descriptor, compares the size, reads to the
 * end and closes it. A failure comes back as a status with a Russian reason, and no descriptor is
 * left open.
 */
#include "platform/regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// Called with the mode of the path itself when open fails, and with that of the opened file
// otherwise. A link matches none of the tests and gets the general text.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"это папка, а не файл"_s;
    if (S_ISFIFO(mode))
        return u"это не обычный файл, а канал (FIFO)"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"это не обычный файл, а устройство"_s;
    if (S_ISSOCK(mode))
        return u"это не обычный файл, а сокет"_s;
    return u"это не обычный файл"_s;
}

QString systemError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

FileRead refused(FileRead::Status status, const QString &reason)
{
    FileRead r;
    r.status = status;
    r.reason = reason;
    return r;
}

} // namespace

OpenedFile openRegularFile(const QString &path)
{
    const auto refusedOpen = [](FileRead::Status status, const QString &reason) {
        OpenedFile o;
        o.status = status;
        o.reason = reason;
        return o;
    };
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow a link, so a link without a target still passes here. Its mode is kept
    // to tell a broken link from other errors of open.
    struct stat link;
    if (::lstat(native.constData(), &link) != 0) {
        if (errno == ENOENT)
            return refusedOpen(FileRead::Status::Missing, u"файл не найден"_s);
        return refusedOpen(FileRead::Status::Failed, systemError(errno));
    }
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is then checked
    // on the opened file itself, so nothing can be swapped in between.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (S_ISLNK(link.st_mode) && (e == ENOENT || e == ELOOP || e == ENOTDIR))
            return refusedOpen(FileRead::Status::BrokenLink, e == ELOOP ? u"это ссылка, замкнутая сама на себя"_s
                                                                        : u"это ссылка на несуществующий файл"_s);
        if (e == ENXIO) // a socket, or a device that is not there
            return refusedOpen(FileRead::Status::NotAFile, kindOf(link.st_mode));
        return refusedOpen(FileRead::Status::Failed, systemError(e));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so it is saved first.
        const int e = errno;
        ::close(fd);
        return refusedOpen(FileRead::Status::Failed, systemError(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refusedOpen(FileRead::Status::NotAFile, kindOf(st.st_mode));
    }
    // O_NONBLOCK was needed only for the open itself.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    OpenedFile o;
    o.status = FileRead::Status::Ok;
    o.fd = fd;
    o.size = st.st_size;
    return o;
}

FileRead readRegularFile(const QString &path, qint64 maxSize)
{
    const OpenedFile opened = openRegularFile(path);
    if (!opened.ok())
        return refused(opened.status, opened.reason);
    const int fd = opened.fd;
    if (opened.size > maxSize) {
        ::close(fd);
        return refused(FileRead::Status::TooLarge,
                       u"файл слишком велик (%1 байт, допустимо не более %2)"_s.arg(opened.size).arg(maxSize));
    }
    FileRead r;
    r.bytes.resize(qsizetype(opened.size));
    qsizetype got = 0;
    // Read one byte past the size seen, so a file that grew meanwhile is noticed, never cut.
    for (;;) {
        // With maxSize 100 and a file of 100 bytes, the full buffer grows by one byte. The next
        // read then gives 0 and the file fits, or 1, which makes got 101 and the file too large.
        if (got == r.bytes.size()) {
            if (got > maxSize)
                break;
            r.bytes.resize(got + std::min<qsizetype>(64 * 1024, maxSize + 1 - got));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
        // A signal came before any byte was read, so the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return refused(FileRead::Status::Failed, systemError(e));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxSize)
        return refused(FileRead::Status::TooLarge, u"файл слишком велик (больше %1 байт)"_s.arg(maxSize));
    // Drops the spare room added for the last read, and the unread rest if the file got shorter
    // meanwhile.
    r.bytes.truncate(got);
    r.status = FileRead::Status::Ok;
    return r;
}

} // namespace trv

#include "store/base_lock.h"

#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace trv {

BaseLock::BaseLock(const QString &baseDir)
    : baseDir_(QDir::fromNativeSeparators(baseDir))
{
    if (!baseDir_.endsWith(u'/'))
        baseDir_ += u'/';
}

BaseLock::~BaseLock() = default;

QString BaseLock::fileName()
{
    return u"trv.lock"_s;
}

QString BaseLock::filePath() const
{
    return baseDir_ + fileName();
}

bool BaseLock::isLocked() const
{
    return lock_ && lock_->isLocked();
}

std::optional<QString> BaseLock::acquire()
{
    if (isLocked())
        return std::nullopt;
    writeProblem_.clear();
    makePrivateFolder(baseDir_);
    const QString shownBase = QDir::toNativeSeparators(QDir::cleanPath(baseDir_));
    // The lock file is looked at before it is opened: a FIFO or a device there would stop the
    // start-up for good, and a huge file would be read whole.
    struct stat st = {};
    if (::lstat(QFile::encodeName(filePath()).constData(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || st.st_size > kMaxLockFileSize)) {
        const QString what = S_ISDIR(st.st_mode)    ? u"это папка, а не файл"_s
                             : S_ISFIFO(st.st_mode) ? u"это не обычный файл, а канал (FIFO)"_s
                             : S_ISLNK(st.st_mode)  ? u"это ссылка, а не файл"_s
                             : S_ISREG(st.st_mode) ? u"файл слишком велик (%1 байт)"_s.arg(st.st_size)
                                                   : u"это не обычный файл"_s;
        return u"Файл блокировки базы данных \"%1\" не может быть использован: %2. Программа не открывает базу данных \"%3\". Удалите этот файл и запустите программу снова."_s
            .arg(QDir::toNativeSeparators(filePath()), what, shownBase);
    }
    lock_ = std::make_unique<QLockFile>(filePath());
    // A running copy never refreshes its lock, so a lock is never stale by its age alone; a
    // lock whose process is gone from this computer is.
    lock_->setStaleLockTime(0);
    errno = 0;
    if (lock_->tryLock(0)) {
        // It names the process and the computer: the owner's alone, as the data beside it.
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return std::nullopt;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        const int err = errno;
        QString why = lock_->error() == QLockFile::PermissionError ? u"нет права записи в папку"_s
                                                                   : u"файл блокировки не удалось создать"_s;
        if (err != 0)
            why += u" (%1)"_s.arg(QString::fromLocal8Bit(std::strerror(err)));
        writeProblem_ =
            u"В папку данных \"%1\" нельзя записывать: %2.\nБаза данных будет открыта, но изменения не удастся сохранить: все изменения, сделанные в этой работе, будут потеряны при закрытии программы. Проверьте права доступа к папке и место на диске и запустите программу снова."_s
                .arg(shownBase, why);
        return std::nullopt;
    }

    qint64 pid = 0;
    QString host;
    QString app;
    QString who;
    bool elsewhere = true; // on another computer, or unknown: this copy cannot tell if it still runs
    if (lock_->getLockInfo(&pid, &host, &app)) {
        if (!host.isEmpty())
            who = u" (компьютер %1, процесс %2)"_s.arg(host).arg(pid);
        else
            who = u" (процесс %1)"_s.arg(pid);
        elsewhere = !host.isEmpty() && host != QSysInfo::machineHostName();
    }
    QString text =
        u"База данных \"%1\" уже открыта другой копией программы%2.\nДве копии программы не могут работать с одной базой: изменения одной из них были бы потеряны. Закройте другую копию и запустите программу снова."_s
            .arg(QDir::toNativeSeparators(QDir::cleanPath(baseDir_)), who);
    if (elsewhere)
        text +=
            u"\nЕсли другая копия не работает (например, тот компьютер выключили во время ее работы), удалите файл \"%1\"."_s
                .arg(QDir::toNativeSeparators(filePath()));
    return text;
}

} // namespace trv

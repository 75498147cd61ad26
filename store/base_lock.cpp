#include "store/base_lock.h"

#include <QDir>
#include <QSysInfo>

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
    QDir().mkpath(baseDir_);
    lock_ = std::make_unique<QLockFile>(filePath());
    // A running copy never refreshes its lock, so a lock is never stale by its age alone; a
    // lock whose process is gone from this computer is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return std::nullopt;
    if (lock_->error() != QLockFile::LockFailedError)
        return std::nullopt;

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

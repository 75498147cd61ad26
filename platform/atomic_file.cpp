#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

void setSaveFaultHook(SaveFaultHook h)
{
    hook() = std::move(h);
}

SaveResult saveFileAtomically(const QString &path, const QByteArray &data)
{
    SaveResult r;
    const QString shown = QDir::toNativeSeparators(path);
    int calls = 0;
    auto fail = [&](const QString &what) {
        r.ok = false;
        r.error = QStringLiteral("Не удалось сохранить файл \"%1\": %2. Прежний файл оставлен без изменений.")
                      .arg(shown, what);
        return r;
    };

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (injected(SaveStep::Open, calls))
        return fail(QStringLiteral("нет доступа к папке"));
    // Unbuffered: every write reaches the system at once, so a failure shows at the write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());

    auto abandon = [&](const QString &what) {
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return fail(what);
    };

    qint64 done = 0;
    while (done < data.size()) {
        if (injected(SaveStep::Write, calls))
            return abandon(QStringLiteral("ошибка записи"));
        const qint64 chunk = std::min<qint64>(data.size() - done, 1 << 20);
        const qint64 n = file.write(data.constData() + done, chunk);
        if (n <= 0)
            return abandon(file.errorString());
        done += n;
    }
    if (injected(SaveStep::Flush, calls) || !file.flush())
        return abandon(QStringLiteral("ошибка записи на диск"));
    if (injected(SaveStep::Sync, calls))
        return abandon(QStringLiteral("ошибка синхронизации с диском"));
    if (::fdatasync(int(file.handle())) != 0)
        return abandon(systemError(errno));
    if (injected(SaveStep::Rename, calls)) {
        file.cancelWriting();
        file.commit();
        return fail(QStringLiteral("не удалось заменить файл"));
    }
    if (!file.commit())
        return fail(file.errorString());

    r.ok = true;
    const QString folder = QFileInfo(path).absolutePath();
    bool dirSynced = false;
    if (!injected(SaveStep::DirSync, calls)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            dirSynced = ::fsync(fd) == 0;
            ::close(fd);
        }
    }
    if (!dirSynced) {
        r.notDurable = true;
        r.error = QStringLiteral("Файл \"%1\" сохранен, но папка не синхронизирована с диском.").arg(shown);
    }
    return r;
}

QStringList leftoverTemporaryFiles(const QString &folder, const QString &fileName)
{
    QStringList out;
    const QDir dir(folder);
    const QRegularExpression re(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(fileName)));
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

} // namespace trv

#include "platform/app_paths.h"

#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace trv {
namespace {
QString &overrideRoot()
{
    static QString r;
    return r;
}

bool folderWritable(const QString &folder)
{
    QDir d(folder);
    if (!d.exists())
        return false;
    QTemporaryFile probe(d.filePath(QStringLiteral(".trv-write-probe-XXXXXX")));
    return probe.open();
}

QString withSlash(QString p)
{
    if (!p.endsWith(u'/'))
        p.append(u'/');
    return p;
}
} // namespace

QString programFolder()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString dataRoot()
{
    if (!overrideRoot().isEmpty())
        return overrideRoot();
    static const QString root = [] {
        const QString prog = programFolder();
        // Base/ and trv.ini live together: beside the program when its folder can be
        // written; an installed, read-only program keeps its data per user.
        if (folderWritable(prog))
            return prog;
        QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (user.isEmpty())
            user = QDir::homePath() + QStringLiteral("/.local/share/trv");
        makePrivateFolder(user);
        return withSlash(user);
    }();
    return root;
}

QString serverCacheRoot()
{
    if (!overrideRoot().isEmpty())
        return overrideRoot() + QStringLiteral("server-cache");
    QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (user.isEmpty())
        user = QDir::homePath() + QStringLiteral("/.local/share/trv");
    return user + QStringLiteral("/server-cache");
}

void setDataRootForTests(const QString &folder)
{
    overrideRoot() = folder.isEmpty() ? QString() : withSlash(folder);
}

} // namespace trv

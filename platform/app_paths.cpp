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
    // Creating a real file shows what the system permits here, which permission bits alone may not
    // tell. QTemporaryFile deletes the probe on scope exit.
    QTemporaryFile probe(d.filePath(QStringLiteral(".trv-write-probe-XXXXXX")));
    return probe.open();
}

// A folder of the system's programs (/usr/bin and the like, /opt): the program was installed for
// all users, and each user's data belongs in his own folder even when this one can be written
// (as by root).
bool systemProgramFolder(const QString &folder)
{
    const QString f = QDir::cleanPath(QFileInfo(folder).canonicalFilePath());
    for (const char *d :
         {"/usr/bin", "/usr/local/bin", "/bin", "/usr/games", "/usr/local/games", "/usr/lib", "/usr/libexec"})
        if (f == QLatin1StringView(d) || f.startsWith(QLatin1StringView(d) + u'/'))
            return true;
    return f.startsWith(QStringLiteral("/opt/"));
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
        // written; a program installed for all users keeps its data per user.
        if (!systemProgramFolder(prog) && folderWritable(prog))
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

// A child program for the restore tests: a restore, or the start-up's recovery of one, that
// ends by kill -9 at a chosen step.
//
//   restore_child restore ARCHIVE BASEDIR N [FAIL]   restores ARCHIVE into BASEDIR and is killed
//                                                    before its N-th rename, removal or sync
//                                                    (0: never); with FAIL, the move of that
//                                                    file into the data folder fails
//   restore_child recover BASEDIR N                  the start-up's recovery, killed likewise
// Prints "done" and ends with 0 when it got to the end. With TRV_CRASH_LOG naming a folder, every
// sync of a folder that completes is recorded there first (what the folder then holds: names,
// inodes, bytes), for the test to tell what a power cut would keep.
#include "backup/restore.h"
#include "backup/restore_journal.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

int g_killAt = 0;
int g_steps = 0;
QString g_fail;

QString g_log;

// The folder as the sync makes it durable: each entry's name, inode, kind and bytes.
void recordSync(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    struct stat st = {};
    if (g_log.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    QFile out(g_log + u"/%1.snap"_s.arg(g_steps, 6, 10, QChar(u'0')));
    if (!out.open(QIODevice::WriteOnly))
        return;
    QDataStream s(&out);
    s << folder;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    s << qint32(names.size());
    for (const QString &name : names) {
        struct stat e = {};
        ::lstat(QFile::encodeName(folder + u'/' + name).constData(), &e);
        QByteArray bytes;
        if (S_ISREG(e.st_mode)) {
            QFile f(folder + u'/' + name);
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
        }
        s << name << quint64(e.st_ino) << bool(S_ISDIR(e.st_mode)) << bytes;
    }
}

bool onStep(const char *step, const QString &path)
{
    if (++g_steps == g_killAt)
        ::raise(SIGKILL);
    if (std::strcmp(step, "sync") == 0)
        recordSync(path);
    return !g_fail.isEmpty() && path.endsWith(u'/' + g_fail);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    setRestoreStepHook(&onStep);
    g_log = qEnvironmentVariable("TRV_CRASH_LOG");
    if ((args.size() == 5 || args.size() == 6) && args[1] == u"restore"_s) {
        g_killAt = args[4].toInt();
        if (args.size() == 6)
            g_fail = args[5];
        const RestoreResult r = restoreArchive(args[2], args[3]);
        std::printf("%s\n", r ? "done" : qPrintable(u"refused: "_s + r.error));
        return 0;
    }
    if (args.size() == 4 && args[1] == u"recover"_s) {
        g_killAt = args[3].toInt();
        const RestoreRecovery r = recoverInterruptedRestore(args[2]);
        std::printf("done %d\n", int(r.outcome));
        return 0;
    }
    std::fprintf(stderr, "usage: restore_child restore ARCHIVE BASEDIR N [FAIL] | recover BASEDIR N\n");
    return 1;
}

// A child program for the restore tests: a restore, or the start-up's recovery of one, that
// ends by kill -9 at a chosen step.
//
//   restore_child restore ARCHIVE BASEDIR N [FAIL]   restores ARCHIVE into BASEDIR and is killed
//                                                    before its N-th rename, removal or sync
//                                                    (0: never); with FAIL, the move of that
//                                                    file into the data folder fails
//   restore_child recover BASEDIR N                  the start-up's recovery, killed likewise
// Prints "done" and ends with 0 when it got to the end.
#include "backup/restore.h"
#include "backup/restore_journal.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

int g_killAt = 0;
int g_steps = 0;
QString g_fail;

bool onStep(const char *, const QString &path)
{
    if (++g_steps == g_killAt)
        ::raise(SIGKILL);
    return !g_fail.isEmpty() && path.endsWith(u'/' + g_fail);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    setRestoreStepHook(&onStep);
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

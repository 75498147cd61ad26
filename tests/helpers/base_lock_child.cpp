// A child program for the base-lock tests: the other copy of the program on the same data
// folder.
//
//   base_lock_child second FOLDER   builds the program the way main() does over FOLDER and runs
//                                   it; prints "started 1" or "started 0", "exit N" and each
//                                   message as "message CAPTION<TAB>TEXT".
//   base_lock_child hold FOLDER     takes the lock of FOLDER's base, prints "locked" and waits
//                                   to be killed.
#include "app/program.h"
#include "platform/app_paths.h"
#include "store/base_lock.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QLocale>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int second(const QString &folder)
{
    trv::setDataRootForTests(folder);
    trv::test::MessageRecorder messages;
    trv::Program program(messages);
    std::printf("started %d\n", program.started() ? 1 : 0);
    std::printf("exit %d\n", program.exec());
    for (const auto &m : messages.entries())
        std::printf("message %s\t%s\n", m.caption.toUtf8().constData(), m.text.toUtf8().constData());
    return 0;
}

int hold(const QString &folder)
{
    trv::BaseLock lock(folder + u"Base/"_s);
    if (const auto refused = lock.acquire()) {
        std::fprintf(stderr, "%s\n", refused->toUtf8().constData());
        return 3;
    }
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"second"_s)
        return second(args[2]);
    if (args.size() == 3 && args[1] == u"hold"_s)
        return hold(args[2]);
    std::fprintf(stderr, "usage: base_lock_child second FOLDER | base_lock_child hold FOLDER\n");
    return 2;
}

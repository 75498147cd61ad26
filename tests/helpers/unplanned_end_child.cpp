// A child program for the unplanned-end test: builds the program the way main() does over the
// data folder FOLDER, changes one table and the settings, prints "ready" once the message loop
// runs and waits there for the parent's signal.
//
//   unplanned_end_child FOLDER [--saves-fail]    exit code: the program's; 3 when a message was shown
//   --saves-fail: every save fails at its rename, as on a full or vanished disk
#include "app/main_window.h"
#include "app/program.h"
#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "settings/settings_store.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != u"--saves-fail"_s)) {
        std::fprintf(stderr, "usage: unplanned_end_child FOLDER [--saves-fail]\n");
        return 2;
    }
    trv::setDataRootForTests(args[1]);
    trv::test::MessageRecorder messages;
    trv::Program program(messages);
    trv::Tables &t = program.mainWindow().tables();
    t.kbm_punkt.append();
    t.kbm_punkt.setString(u"naim", u"Екатеринбург"_s);
    if (!t.kbm_punkt.post())
        return 4;
    if (!t.MarkTableChanged(trv::TableId::Punkt))
        return 4;
    program.settingsStore().values().num = 77;
    if (args.size() == 3)
        trv::setSaveFaultHook([](trv::SaveStep step, int) { return step == trv::SaveStep::Rename; });
    QTimer::singleShot(0, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    const int rc = program.exec();
    for (const auto &m : messages.entries())
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
    return rc != 0 ? rc : (messages.empty() ? 0 : 3);
}

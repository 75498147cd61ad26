// Ending on a termination signal saves the changed tables like closing does. The test runs
// this executable again as a child that builds the program the way main() does and waits in
// the message loop; the parent then sends the signal.
#include "app/main_window.h"
#include "app/program.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "settings/settings_store.h"
#include "tests/app/app_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <tuple>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

const char *const kChildFolder = "TRV_UNPLANNED_END_CHILD";
const char *const kChildSavesFail = "TRV_UNPLANNED_END_SAVES_FAIL";

// The child's part: only runs when the parent started this executable for it.
TEST(UnplannedEndChild, Run)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of UnplannedEnd";
    setDataRootForTests(folder);
    const bool savesFail = qEnvironmentVariableIsSet(kChildSavesFail);
    MessageRecorder messages;
    Program program(messages);
    Tables &t = program.mainWindow().tables();
    t.kbm_punkt.append();
    t.kbm_punkt.setString(u"naim", u"Екатеринбург"_s);
    ASSERT_TRUE(t.kbm_punkt.post());
    t.MarkTableChanged(TableId::Punkt);
    program.settingsStore().values().num = 77;
    if (savesFail) // every save fails at its rename, as on a full or vanished disk
        setSaveFaultHook([](SaveStep step, int) { return step == SaveStep::Rename; });
    QTimer::singleShot(0, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    const int code = program.exec();
    std::printf("exit=%d\n", code);
    std::fflush(stdout);
    setSaveFaultHook({});
    EXPECT_TRUE(messages.empty());
}

std::string signalName(int sig)
{
    switch (sig) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "SIGHUP";
    }
}

// The signal, and whether every save of the child fails.
class UnplannedEnd : public AppFolder, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P(UnplannedEnd, SignalSavesChangedTableAndCounterAndTellsAFailureByTheExitCode)
{
    const auto [sig, savesFail] = GetParam();
    // First start creates the files, so the child only changes one of them.
    {
        Tables(root() + u"Base/"_s).CreateMissingTables();
    }
    const Stamp orgBefore = stamp(TableId::Org);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), root());
    if (savesFail)
        env.insert(QString::fromLatin1(kChildSavesFail), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=UnplannedEndChild.Run"_s});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("ready") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << out.constData() << child.readAllStandardError().constData();

    ::kill(pid_t(child.processId()), sig);
    ASSERT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_TRUE(out.contains(savesFail ? "exit=1" : "exit=0")) << out.constData() << err.constData();

    MemTable punkt;
    ASSERT_TRUE(punkt.loadFromFile(tableFile(TableId::Punkt)));
    EXPECT_EQ(punkt.recordCount(), savesFail ? 0 : 1);
    EXPECT_EQ(stamp(TableId::Org), orgBefore);

    SettingsStore settings(root() + u"trv.ini"_s);
    ASSERT_TRUE(settings.load());
    EXPECT_EQ(settings.values().num, savesFail ? Settings{}.num : 77);
}

INSTANTIATE_TEST_SUITE_P(Signals, UnplannedEnd,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP), ::testing::Bool()),
                         [](const auto &info) {
                             return signalName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_SavesFail" : "");
                         });

} // namespace
} // namespace trv::test

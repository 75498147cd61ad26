// Ending on a termination signal saves the changed tables like closing does. The test runs
// this executable again as a child that builds the program the way main() does and waits in
// the message loop; the parent then sends the signal.
#include "app/main_window.h"
#include "app/program.h"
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

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

const char *const kChildFolder = "TRV_UNPLANNED_END_CHILD";

// The child's part: only runs when the parent started this executable for it.
TEST(UnplannedEndChild, Run)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of UnplannedEnd";
    setDataRootForTests(folder);
    MessageRecorder messages;
    Program program(messages);
    Tables &t = program.mainWindow().tables();
    t.kbm_punkt.append();
    t.kbm_punkt.setString(u"naim", u"Екатеринбург"_s);
    ASSERT_TRUE(t.kbm_punkt.post());
    t.MarkTableChanged(TableId::Punkt);
    program.settingsStore().values().num = 77;
    QTimer::singleShot(0, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    EXPECT_EQ(program.exec(), 0);
    EXPECT_TRUE(messages.empty());
}

class UnplannedEnd : public AppFolder, public ::testing::WithParamInterface<int>
{
};

TEST_P(UnplannedEnd, SignalSavesChangedTableAndCounter)
{
    const int sig = GetParam();
    // First start creates the files, so the child only changes one of them.
    {
        Tables(root() + u"Base/"_s).CreateMissingTables();
    }
    const Stamp orgBefore = stamp(TableId::Org);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), root());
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
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.constData() << child.readAllStandardError().constData();

    MemTable punkt;
    ASSERT_TRUE(punkt.loadFromFile(tableFile(TableId::Punkt)));
    EXPECT_EQ(punkt.recordCount(), 1);
    EXPECT_EQ(stamp(TableId::Org), orgBefore);

    SettingsStore settings(root() + u"trv.ini"_s);
    ASSERT_TRUE(settings.load());
    EXPECT_EQ(settings.values().num, 77);
}

INSTANTIATE_TEST_SUITE_P(Signals, UnplannedEnd, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto &info) {
    switch (info.param) {
    case SIGTERM:
        return std::string("SIGTERM");
    case SIGINT:
        return std::string("SIGINT");
    default:
        return std::string("SIGHUP");
    }
});

} // namespace
} // namespace trv::test

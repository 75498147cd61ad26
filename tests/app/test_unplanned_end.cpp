// Ending on a termination signal saves the changed tables like closing does. The test starts
// the helper tests/helpers/unplanned_end_child, which builds the program the way main() does
// and waits in the message loop; the test then sends the signal.
#include "settings/settings_store.h"
#include "tests/app/app_fixture.h"
#include "tests/support/helper_program.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <tuple>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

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
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(trv::test::helperProgram("unplanned_end_child"),
                savesFail ? QStringList{root(), u"--saves-fail"_s} : QStringList{root()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("ready") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << out.constData() << child.readAllStandardError().constData();

    ::kill(pid_t(child.processId()), sig);
    ASSERT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // Something that could not be saved makes the exit code 1.
    EXPECT_EQ(child.exitCode(), savesFail ? 1 : 0) << out.constData() << child.readAllStandardError().constData();

    MemTable punkt;
    ASSERT_TRUE(punkt.loadFromFile(tableFile(TableId::Punkt)));
    EXPECT_EQ(punkt.recordCount(), savesFail ? 0 : 1);
    EXPECT_EQ(stamp(TableId::Org), orgBefore);

    SettingsStore settings(root() + u"trv.ini"_s);
    ASSERT_TRUE(settings.load());
    EXPECT_EQ(settings.values().num, savesFail ? Settings{}.num : 77);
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

INSTANTIATE_TEST_SUITE_P(Signals, UnplannedEnd,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP), ::testing::Bool()),
                         [](const auto &tc) {
                             return signalName(std::get<0>(tc.param)) + (std::get<1>(tc.param) ? "_SavesFail" : "");
                         });

} // namespace
} // namespace trv::test

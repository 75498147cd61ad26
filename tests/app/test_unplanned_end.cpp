// Ending on a termination signal saves the changed tables like closing does. The test starts
// the helper tests/helpers/unplanned_end_child, which builds the program the way main() does
// and waits in the message loop; the test then sends the signal.
#include "settings/settings_store.h"
#include "tests/app/app_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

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
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(qEnvironmentVariable("TRV_BINARY_DIR") + u"/tests/helpers/unplanned_end_child"_s, {root()});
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

// Two copies of the program on one data folder: the second one says the base is open and ends
// without touching any file; a lock left by a killed copy is taken over. The tests run this
// executable again as the other copy.
#include "app/main_window.h"
#include "app/program.h"
#include "platform/messages.h"
#include "store/base_lock.h"
#include "tests/app/app_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

const char *const kChildFolder = "TRV_BASE_LOCK_CHILD_FOLDER";
const char *const kParentPid = "TRV_BASE_LOCK_PARENT_PID";

// The second copy: started while the parent holds the base.
TEST(BaseLockChild, SecondCopy)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of BaseLockTest";
    setDataRootForTests(folder);
    MessageRecorder messages;
    Program program(messages);
    EXPECT_FALSE(program.started());
    EXPECT_EQ(program.exec(), 1);
    ASSERT_EQ(messages.count(), 1);
    const MessageRecorder::Entry &m = messages.last();
    EXPECT_EQ(m.caption, u"Сообщение"_s);
    EXPECT_TRUE(m.text.contains(u"уже открыта другой копией программы"_s)) << qPrintable(m.text);
    EXPECT_TRUE(m.text.contains(u"процесс "_s + qEnvironmentVariable(kParentPid))) << qPrintable(m.text);
    EXPECT_TRUE(m.text.contains(u"компьютер "_s + QSysInfo::machineHostName())) << qPrintable(m.text);
}

// A copy that takes the lock and waits to be killed.
TEST(BaseLockChild, HoldAndWait)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of BaseLockTest";
    BaseLock lock(folder + u"Base/"_s);
    ASSERT_FALSE(lock.acquire().has_value());
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class BaseLockTest : public AppFolder
{
protected:
    QProcess *startChild(const char *test)
    {
        auto *child = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFolder), root());
        env.insert(QString::fromLatin1(kParentPid), QString::number(QCoreApplication::applicationPid()));
        child->setProcessEnvironment(env);
        child->start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_filter=BaseLockChild."_s + QLatin1String(test)});
        EXPECT_TRUE(child->waitForStarted(10000));
        return child;
    }

    // Every file under the root with what identifies its version.
    std::map<QString, Stamp> files() const
    {
        std::map<QString, Stamp> out;
        QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st = {};
            Stamp s;
            if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
                s.inode = st.st_ino;
                s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            }
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                s.bytes = f.readAll();
            out[path] = s;
        }
        return out;
    }
};

TEST_F(BaseLockTest, ASecondCopyOnTheSameBaseSaysSoAndTouchesNoFile)
{
    {
        MessageRecorder messages;
        Program first(messages);
        ASSERT_TRUE(first.started());
        // The first copy has changed something it has not saved yet.
        first.mainWindow().tables().MarkTableChanged(TableId::Sotr);
        const auto before = files();
        EXPECT_EQ(before.count(root() + u"Base/"_s + BaseLock::fileName()), 1u);

        std::unique_ptr<QProcess> second(startChild("SecondCopy"));
        ASSERT_TRUE(second->waitForFinished(60000));
        const QByteArray out = second->readAllStandardOutput() + second->readAllStandardError();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
        EXPECT_TRUE(files() == before) << "the second copy changed a file";

        first.mainWindow().close();
        EXPECT_TRUE(messages.empty());
    }
    // The first copy has ended: its lock is gone and the next start gets the base.
    EXPECT_FALSE(QFile::exists(root() + u"Base/"_s + BaseLock::fileName()));
    MessageRecorder messages;
    Program next(messages);
    EXPECT_TRUE(next.started());
    EXPECT_TRUE(messages.empty());
}

TEST_F(BaseLockTest, TheLockOfAKilledCopyIsTakenOver)
{
    std::unique_ptr<QProcess> holder(startChild("HoldAndWait"));
    QByteArray out;
    while (!out.contains("locked") && holder->waitForReadyRead(20000))
        out += holder->readAllStandardOutput();
    ASSERT_TRUE(out.contains("locked")) << out.constData() << holder->readAllStandardError().constData();
    const QString lockFile = root() + u"Base/"_s + BaseLock::fileName();
    {
        // While the holder lives, the base is refused.
        MessageRecorder messages;
        Program refused(messages);
        EXPECT_FALSE(refused.started());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(QString::number(holder->processId())))
            << qPrintable(messages.last().text);
    }
    ::kill(pid_t(holder->processId()), SIGKILL);
    ASSERT_TRUE(holder->waitForFinished(20000));
    ASSERT_TRUE(QFile::exists(lockFile)) << "a killed process leaves its lock file";

    MessageRecorder messages;
    Program program(messages);
    EXPECT_TRUE(program.started());
    EXPECT_TRUE(messages.empty()) << qPrintable(messages.empty() ? QString() : messages.last().text);
    QFile f(lockFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
}

} // namespace
} // namespace trv::test

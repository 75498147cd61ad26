// Two copies of the program on one data folder: the second one says the base is open and ends
// without touching any file; a lock left by a killed copy is taken over. The other copy is the
// helper tests/helpers/base_lock_child.
#include "app/main_window.h"
#include "app/program.h"
#include "platform/messages.h"
#include "store/base_lock.h"
#include "tests/app/app_fixture.h"
#include "tests/support/helper_program.h"
#include "tests/support/message_recorder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class BaseLockTest : public AppFolder
{
protected:
    QProcess *startChild(const QString &mode)
    {
        auto *child = new QProcess;
        child->start(trv::test::helperProgram("base_lock_child"), {mode, root()});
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
        EXPECT_TRUE(first.mainWindow().tables().MarkTableChanged(TableId::Sotr));
        const auto before = files();
        EXPECT_EQ(before.count(root() + u"Base/"_s + BaseLock::fileName()), 1u);

        std::unique_ptr<QProcess> second(startChild(u"second"_s));
        ASSERT_TRUE(second->waitForFinished(60000));
        const QString out = QString::fromUtf8(second->readAllStandardOutput());
        const QString err = QString::fromUtf8(second->readAllStandardError());
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << qPrintable(out + err);
        // It did not start, ended with 1 and said so in one message (whose text has lines).
        const QStringList lines = out.split(u'\n');
        ASSERT_GE(lines.size(), 3) << qPrintable(out + err);
        EXPECT_EQ(lines[0], u"started 0"_s);
        EXPECT_EQ(lines[1], u"exit 1"_s);
        const QString rest = out.section(u'\n', 2).trimmed();
        ASSERT_TRUE(rest.startsWith(u"message Сообщение\t"_s)) << qPrintable(rest);
        EXPECT_FALSE(rest.contains(u"\nmessage "_s)) << qPrintable(rest);
        const QString text = rest.section(u'\t', 1);
        EXPECT_TRUE(text.contains(u"уже открыта другой копией программы"_s)) << qPrintable(text);
        EXPECT_TRUE(text.contains(u"процесс "_s + QString::number(QCoreApplication::applicationPid())))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(u"компьютер "_s + QSysInfo::machineHostName())) << qPrintable(text);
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
    std::unique_ptr<QProcess> holder(startChild(u"hold"_s));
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

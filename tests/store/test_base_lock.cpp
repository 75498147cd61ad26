// The data folder's lock as found at start-up: left by a copy on another computer (refused,
// with the way out), left by a copy of this computer that is gone (taken over), none.
#include "store/base_lock.h"

#include "tests/support/bounded_call.h"
#include "tests/support/file_shapes.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

TEST(BaseLock, ALockFoundAtStartUp)
{
    struct Case
    {
        const char *name;
        QByteArray lockFile; // empty: none
        bool refused;
        QStringList mentions;
    };
    // A process number no process has (above the kernel's largest).
    const QByteArray gone = "4194305";
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const Case cases[] = {
        {"none", {}, false, {}},
        {"this computer, process gone", gone + "\ntrv\n" + here + "\n", false, {}},
        {"another computer",
         "4711\ntrv\nbuh-2\n",
         true,
         {u"уже открыта другой копией программы"_s, u"компьютер buh-2, процесс 4711"_s, u"удалите файл"_s,
          u"trv.lock"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString base = dir.file(u"Base"_s);
        ASSERT_TRUE(QDir().mkpath(base));
        BaseLock lock(base);
        if (!c.lockFile.isEmpty()) {
            QFile f(lock.filePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.lockFile);
        }
        const std::optional<QString> refusal = lock.acquire();
        EXPECT_EQ(refusal.has_value(), c.refused);
        EXPECT_EQ(lock.isLocked(), !c.refused);
        for (const QString &m : c.mentions)
            EXPECT_TRUE(refusal.value_or(QString()).contains(m)) << m.toStdString();
        QFile f(lock.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (c.refused) {
            EXPECT_EQ(f.readAll(), c.lockFile) << "another copy's lock is left as it is";
        } else {
            EXPECT_EQ(f.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        }
    }
}

// A lock file that is no small regular file is refused at once, without being opened, and left
// as it is: nothing waits on a FIFO or reads an endless device.
TEST(BaseLock, LockFileOfAnotherShapeIsRefusedAtOnce)
{
    const auto shapes = test::otherFileShapes(u"ссылка"_s, BaseLock::kMaxLockFileSize + 1);
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.name);
        test::TempDir dir;
        const QString base = dir.file(u"Base"_s);
        ASSERT_TRUE(QDir().mkpath(base));
        s.make(base + u"/trv.lock"_s);
        const std::optional<QString> refusal = test::callBounded([base] {
            BaseLock lock(base);
            return lock.acquire().value_or(u"taken"_s);
        });
        ASSERT_TRUE(refusal.has_value()) << "start-up blocked";
        EXPECT_TRUE(refusal->contains(s.reason)) << qPrintable(*refusal);
        EXPECT_TRUE(refusal->contains(u"Удалите этот файл"_s)) << qPrintable(*refusal);
    }
}

// A data folder that cannot be written: the lock is not taken, and what that means is said.
TEST(BaseLock, ReadOnlyFolderIsToldAtStartUp)
{
    test::TempDir dir;
    const QString base = dir.file(u"Base"_s);
    ASSERT_TRUE(QDir().mkpath(base));
    bool mounted = false;
    if (::geteuid() == 0) {
        // Root writes anywhere: a read-only file system instead.
        if (::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a read-only folder here";
        mounted = true;
    } else {
        ASSERT_TRUE(QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    BaseLock lock(base);
    EXPECT_FALSE(lock.acquire().has_value());
    EXPECT_FALSE(lock.isLocked());
    EXPECT_TRUE(lock.writeProblem().contains(u"нельзя записывать"_s)) << qPrintable(lock.writeProblem());
    EXPECT_TRUE(lock.writeProblem().contains(u"изменения не удастся сохранить"_s));
    if (mounted)
        ::umount(QFile::encodeName(base).constData());
    else
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A folder that can be written has no such message.
    BaseLock ok(dir.file(u"Other"_s));
    EXPECT_FALSE(ok.acquire().has_value());
    EXPECT_TRUE(ok.writeProblem().isEmpty());
}

} // namespace
} // namespace trv

// The data folder's lock as found at start-up: left by a copy on another computer (refused,
// with the way out), left by a copy of this computer that is gone (taken over), none.
#include "store/base_lock.h"

#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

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

} // namespace
} // namespace trv

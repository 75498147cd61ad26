// The atomic save: a failure at any step keeps the old file byte for byte and leaves no
// temporary file; real refusals of the system (full disk, read-only folder) behave the same.
#include "platform/atomic_file.h"

#include "tests/support/files.h"
#include "tests/support/helper_program.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using trv::test::readAll;
using trv::test::writeBytes;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using trv::SaveStep;

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A failed save: reported, in Russian, naming the file.
void expectReportedFailure(const trv::SaveResult &r, const QString &path)
{
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(bool(r));
    EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith(u"Не удалось сохранить файл"_s)) << r.error.toStdString();
}

bool isRoot()
{
    return ::geteuid() == 0;
}

class AtomicSave : public ::testing::Test
{
protected:
    void TearDown() override { trv::setSaveFaultHook({}); }

    trv::test::TempDir dir;
    const QString name = u"Профессии(должности).dbm"_s;
    QString path() const { return dir.file(name); }
};

// Fails exactly the n-th step of every save and records the steps seen.
struct FailNth
{
    int n;
    std::vector<SaveStep> *seen;
    bool operator()(SaveStep step, int call) const
    {
        seen->push_back(step);
        return call == n;
    }
};

TEST_F(AtomicSave, WritesAndReplaces)
{
    const QByteArray first = "first";
    const QByteArray second = randomBytes(100000, 1);
    const trv::SaveResult a = trv::saveFileAtomically(path(), first);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_FALSE(a.notDurable);
    EXPECT_EQ(readAll(path()), first);
    ASSERT_TRUE(trv::saveFileAtomically(path(), second).ok);
    EXPECT_EQ(readAll(path()), second);
    ASSERT_TRUE(trv::saveFileAtomically(path(), QByteArray()).ok);
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

TEST_F(AtomicSave, TheStepsOfOneSaveAreInOrder)
{
    std::vector<SaveStep> seen;
    trv::setSaveFaultHook(FailNth{0, &seen});
    ASSERT_TRUE(trv::saveFileAtomically(path(), randomBytes(3 * 1024 * 1024 + 17, 2)).ok);
    const std::vector<SaveStep> expected = {SaveStep::Open,  SaveStep::Write,  SaveStep::Write,
                                            SaveStep::Write, SaveStep::Write,  SaveStep::Flush,
                                            SaveStep::Sync,  SaveStep::Rename, SaveStep::DirSync};
    EXPECT_EQ(seen, expected);
}

// For N = 1, 2, ... fail the N-th step until a save gets through. Before the rename every
// failure keeps the old file; the folder sync after it saves but reports "not durable".
TEST_F(AtomicSave, FailingAnyStepKeepsTheOldFile)
{
    for (bool oldExists : {true, false}) {
        SCOPED_TRACE(oldExists ? "replacing a file" : "creating a file");
        const QByteArray oldBytes = randomBytes(5000, 3);
        const QByteArray newBytes = randomBytes(3 * 1024 * 1024 + 17, 4); // several writes
        QFile::remove(path());
        if (oldExists) {
            ASSERT_TRUE(writeBytes(path(), oldBytes));
        }
        bool done = false;
        for (int n = 1; n < 40 && !done; ++n) {
            SCOPED_TRACE(n);
            std::vector<SaveStep> seen;
            trv::setSaveFaultHook(FailNth{n, &seen});
            const trv::SaveResult r = trv::saveFileAtomically(path(), newBytes);
            trv::setSaveFaultHook({});
            ASSERT_FALSE(seen.empty());
            if (int(seen.size()) < n) { // the fault was never reached: a clean save
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                EXPECT_FALSE(r.notDurable);
                EXPECT_EQ(readAll(path()), newBytes);
                done = true;
            } else if (seen[n - 1] == SaveStep::DirSync) {
                EXPECT_TRUE(r.ok);
                EXPECT_TRUE(r.notDurable);
                EXPECT_TRUE(r.error.contains(path())) << r.error.toStdString();
                EXPECT_EQ(readAll(path()), newBytes);
                // restore the old state for the next round
                QFile::remove(path());
                if (oldExists) {
                    ASSERT_TRUE(writeBytes(path(), oldBytes));
                }
            } else {
                expectReportedFailure(r, path());
                if (oldExists) {
                    EXPECT_EQ(readAll(path()), oldBytes);
                } else {
                    EXPECT_FALSE(QFileInfo::exists(path()));
                }
                EXPECT_TRUE(trv::leftoverTemporaryFiles(dir.path(), name).isEmpty());
                EXPECT_EQ(entries(dir.path()), oldExists ? QStringList{name} : QStringList{});
            }
        }
        EXPECT_TRUE(done) << "a save with no fault never happened";
        EXPECT_EQ(entries(dir.path()), QStringList{name});
    }
}

TEST_F(AtomicSave, ThroughASymlinkReplacesTheTargetAndKeepsTheLink)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString target = QDir(other.path()).filePath(u"Командировки.dbm"_s);
    ASSERT_TRUE(writeBytes(target, "old"));
    ASSERT_TRUE(QFile::link(target, path()));

    const trv::SaveResult r = trv::saveFileAtomically(path(), "new contents");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
    EXPECT_EQ(readAll(target), "new contents");
    EXPECT_EQ(entries(dir.path()), QStringList{name});
    EXPECT_EQ(entries(other.path()), QStringList{u"Командировки.dbm"_s});

    // A failed save through the link leaves both sides as they were.
    trv::setSaveFaultHook([](SaveStep s, int) { return s == SaveStep::Rename; });
    expectReportedFailure(trv::saveFileAtomically(path(), "newer"), path());
    EXPECT_EQ(readAll(target), "new contents");
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(entries(other.path()), QStringList{u"Командировки.dbm"_s});
}

TEST_F(AtomicSave, IntoAMissingFolderFailsCleanly)
{
    const QString p = dir.file(u"нет/такой/папки/trv.ini"_s);
    expectReportedFailure(trv::saveFileAtomically(p, "x"), p);
    EXPECT_FALSE(QFileInfo::exists(dir.file(u"нет"_s)));
}

// What a save killed before its rename leaves: the temporary file of a save stopped at the
// given step, put back under its own name (a failed save would remove it).
QString leftoverOfAKilledSave(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QString leftover;
    QByteArray contents;
    trv::setSaveFaultHook([&](SaveStep step, int) {
        if (step != SaveStep::Sync)
            return false;
        for (const QString &e : entries(folder))
            if (e != name && e.contains(name)) {
                leftover = QDir(folder).filePath(e);
                contents = readAll(leftover);
            }
        return true;
    });
    const trv::SaveResult r = trv::saveFileAtomically(QDir(folder).filePath(name), bytes);
    trv::setSaveFaultHook({});
    if (r.ok || leftover.isEmpty() || QFileInfo::exists(leftover) || !writeBytes(leftover, contents))
        return QString();
    return leftover;
}

// Start-up deletes the leftovers of killed saves and nothing else: copies the user made and
// named himself beside a table stay byte for byte.
TEST(LeftoverTemporaryFiles, OnlyTheSaveRoutinesOwnFilesAreLeftovers)
{
    trv::test::TempDir dir;
    const QString name = u"Профессии(должности).dbm"_s;
    ASSERT_TRUE(writeBytes(dir.file(name), "the table"));
    const QString leftover = leftoverOfAKilledSave(dir.path(), name, "half a table");
    ASSERT_FALSE(leftover.isEmpty());
    const QString hand = dir.file(u"."_s + name + u".trv-tmp-ZZ00zz"_s); // the same form, made by hand
    ASSERT_TRUE(writeBytes(hand, "x"));

    const QStringList kept = {
        name,
        name + u".backup"_s,
        name + u".old001"_s,
        name + u".bak"_s,
        name + u".a1B2c3"_s,                   // letters and digits, but no marker
        u"."_s + name + u".trv-tmp-abcde"_s,   // five
        u"."_s + name + u".trv-tmp-abcdefg"_s, // seven
        u"."_s + name + u".trv-tmp-ab-cd_"_s,  // not letters and digits
        name + u".trv-tmp-abcdef"_s,           // no leading dot
        u".Сотрудники.dbm.trv-tmp-abcdef"_s,   // another table's
    };
    for (const QString &f : kept) {
        if (f != name) {
            ASSERT_TRUE(writeBytes(dir.file(f), f.toUtf8())) << f.toStdString();
        }
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"."_s + name + u".trv-tmp-qwerty"_s)); // a folder is not a leftover

    QStringList found = trv::leftoverTemporaryFiles(dir.path(), name);
    found.sort();
    QStringList expected = {leftover, hand};
    expected.sort();
    EXPECT_EQ(found, expected);

    trv::removeLeftoverTemporaryFiles(dir.path(), name);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(hand));
    EXPECT_EQ(readAll(dir.file(name)), "the table");
    for (const QString &f : kept) {
        if (f != name) {
            EXPECT_EQ(readAll(dir.file(f)), f.toUtf8()) << f.toStdString();
        }
    }
    QStringList remaining = entries(dir.path());
    QStringList expectedRemaining = kept;
    expectedRemaining << u"."_s + name + u".trv-tmp-qwerty"_s;
    remaining.sort();
    expectedRemaining.sort();
    EXPECT_EQ(remaining, expectedRemaining);
}

// ---- a real full disk: a 64 KiB tmpfs, mounted for the test (root only)

class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mountPoint.isValid());
        disk.emplace(mountPoint.path());
        if (!disk->mounted())
            GTEST_SKIP() << disk->why();
    }
    void TearDown() override { disk.reset(); }

    QString file(const QString &n) const { return QDir(mountPoint.path()).filePath(n); }

    // Fills the rest of the disk; gives the bytes written.
    qint64 fill()
    {
        const QByteArray f = QFile::encodeName(file(u"filler"_s));
        const int fd = ::open(f.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        const QByteArray block(4096, 'f');
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n <= 0)
                break;
            total += n;
        }
        ::close(fd);
        return total;
    }

    QTemporaryDir mountPoint;
    std::optional<trv::test::SmallDisk> disk;
};

TEST_F(FullDisk, KeepsTheOldFileAndReports)
{
    const QString name = u"trv.ini"_s;
    const QString path = file(name);
    const QByteArray oldBytes = randomBytes(8000, 5);
    struct Case
    {
        const char *what;
        bool oldExists;
        qsizetype newSize;
    };
    // 12000 bytes fit Qt's write buffer, where a failed last flush once went unnoticed.
    const Case cases[] = {
        {"small, replacing", true, 12000},
        {"large, replacing", true, 300000},
        {"small, new file", false, 12000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file(u"filler"_s));
        QFile::remove(path);
        if (c.oldExists) {
            ASSERT_TRUE(writeBytes(path, oldBytes));
        }
        ASSERT_GT(fill(), 0);
        const QByteArray newBytes = randomBytes(c.newSize, 6);
        expectReportedFailure(trv::saveFileAtomically(path, newBytes), path);
        if (c.oldExists) {
            EXPECT_EQ(readAll(path), oldBytes);
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_TRUE(trv::leftoverTemporaryFiles(mountPoint.path(), name).isEmpty());
        QStringList expected = {u"filler"_s};
        if (c.oldExists)
            expected.append(name);
        EXPECT_EQ(entries(mountPoint.path()), expected);

        // Once there is room again the same save goes through.
        QFile::remove(file(u"filler"_s));
        if (c.newSize < 40000) {
            ASSERT_TRUE(trv::saveFileAtomically(path, newBytes).ok);
            EXPECT_EQ(readAll(path), newBytes);
        }
    }
}

// ---- a folder the program may not write into

// What a save into a read-only folder must give: both refused, the old file as it was, no new
// entry. `save` saves a text into a file (in this process, or as another user).
void checkReadOnlyFolder(const QString &folder,
                         const std::function<trv::SaveResult(const QString &, const QString &)> &save)
{
    const QString existing = QDir(folder).filePath(u"Сотрудники.dbm"_s);
    const QByteArray before = readAll(existing);
    ASSERT_FALSE(before.isEmpty());
    expectReportedFailure(save(existing, u"replacement"_s), existing);
    EXPECT_EQ(readAll(existing), before);

    const QString fresh = QDir(folder).filePath(u"Темы.dbm"_s);
    expectReportedFailure(save(fresh, u"new"_s), fresh);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(entries(folder), QStringList{u"Сотрудники.dbm"_s});
}

TEST(ReadOnlyFolder, SaveIsRefusedAndNothingChanges)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = QDir(tmp.path()).filePath(u"Base"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString existing = QDir(folder).filePath(u"Сотрудники.dbm"_s);
    ASSERT_TRUE(writeBytes(existing, "old employees"));
    // The file itself may be written; only the folder refuses new entries.
    ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther));
    const auto readOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(folder, readOnlyFolder));

    if (!isRoot()) {
        checkReadOnlyFolder(folder, [](const QString &file, const QString &text) {
            return trv::saveFileAtomically(file, text.toUtf8());
        });
        QFile::setPermissions(folder, readOnlyFolder | QFileDevice::WriteOwner);
        return;
    }
    // Root writes anywhere: each save runs in a child process as "nobody".
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), readOnlyFolder | QFileDevice::WriteOwner));
    const QString helper = trv::test::helperProgram("atomic_save");
    bool skipped = false;
    QString skipReason;
    const auto asNobody = [&](const QString &file, const QString &text) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, tmp.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(u"setpriv"_s, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, helper, file, text});
        trv::SaveResult r;
        r.ok = true; // a child that did not run proves nothing and is skipped below
        if (!child.waitForStarted(10000)) {
            skipped = true;
            skipReason = u"setpriv is not available; the read-only folder case is not run"_s;
            return r;
        }
        EXPECT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll()).trimmed();
        if (child.exitCode() == 126 || child.exitCode() == 127) {
            skipped = true;
            skipReason = u"the helper cannot be run as nobody here: "_s + out;
            return r;
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        r.ok = out == u"saved"_s;
        if (!r.ok)
            r.error = out;
        return r;
    };
    const QString existing0 = QDir(folder).filePath(u"Сотрудники.dbm"_s);
    const trv::SaveResult probe = asNobody(existing0, u"replacement"_s);
    if (skipped) {
        QFile::setPermissions(folder, readOnlyFolder | QFileDevice::WriteOwner);
        GTEST_SKIP() << skipReason.toStdString();
    }
    expectReportedFailure(probe, existing0);
    checkReadOnlyFolder(folder, asNobody);
    EXPECT_EQ(readAll(existing), "old employees");
    EXPECT_EQ(entries(folder), QStringList{u"Сотрудники.dbm"_s});
    QFile::setPermissions(folder, readOnlyFolder | QFileDevice::WriteOwner);
}

TEST(AtomicSaveMessage, OnlyAFileThatExistedIsSaidToBeKept)
{
    trv::test::TempDir dir;
    const trv::SaveResult r = trv::saveFileAtomically(dir.file(u"нет/Пункты.dbm"_s), "x");
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.contains(u"Прежний файл"_s)) << r.error.toStdString();

    const QString old = dir.file(u"Пункты.dbm"_s);
    ASSERT_TRUE(trv::saveFileAtomically(old, "old"));
    trv::setSaveFaultHook([](SaveStep step, int) { return step == SaveStep::Rename; });
    const trv::SaveResult again = trv::saveFileAtomically(old, "new");
    trv::setSaveFaultHook({});
    EXPECT_FALSE(again);
    EXPECT_TRUE(again.error.contains(u"Прежний файл оставлен без изменений"_s)) << again.error.toStdString();
    EXPECT_EQ(readAll(old), "old");
}

} // namespace

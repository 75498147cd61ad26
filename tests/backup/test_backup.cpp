// Backups: archive names, the backup folder setting, what other cabinet readers make of the
// archive, pruning of old generations, and every failure leaving the backup folder as it was.
#include "backup/backup.h"
#include "platform/atomic_file.h"
#include "platform/cabinet.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "store/tables.h"
#include "tests/backup/cab_craft.h"
#include "tests/support/bounded_call.h"
#include "tests/support/file_shapes.h"
#include "tests/support/files.h"
#include "tests/support/message_recorder.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

constexpr TableId kArchiveOrder[] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                                     TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                                     TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};
constexpr int kArchived = int(std::size(kArchiveOrder));

TEST(ArchiveName, LocalDateAndTime)
{
    EXPECT_EQ(archive_name(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59))), u"K20240305-0907.cab"_s);
    EXPECT_EQ(archive_name(QDateTime(QDate(2031, 12, 31), QTime(23, 59))), u"K20311231-2359.cab"_s);
    EXPECT_EQ(archive_name(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), u"K20240101-0000.cab"_s);
    setFixedNow(QDateTime(QDate(2025, 6, 7), QTime(14, 3)));
    EXPECT_EQ(archive_name(), u"K20250607-1403.cab"_s);
    clearFixedNow();
}

TEST(BackupFolderSetting, DrivesSeparatorsAndGenerations)
{
    struct Case
    {
        QString setting;
        bool floppy;
        std::optional<QString> drive;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {u"A:\\"_s, true, u"A:"_s, std::nullopt},
        {u"a:\\"_s, true, u"a:"_s, std::nullopt},
        {u" b:"_s, true, u"b:"_s, std::nullopt},
        {u"D:\\Копии"_s, false, u"D:"_s, std::nullopt},
        {u"/mnt/копии"_s, false, std::nullopt, u"/mnt/копии/"_s},
        {u"/mnt/копии/"_s, false, std::nullopt, u"/mnt/копии/"_s},
        {u"/mnt/копии\\"_s, false, std::nullopt, u"/mnt/копии/"_s},
        {u"  /mnt/копии  "_s, false, std::nullopt, u"/mnt/копии/"_s},
        {u""_s, false, std::nullopt, std::nullopt},
        {u"   "_s, false, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isFloppyDrive(c.setting), c.floppy) << qPrintable(c.setting);
        EXPECT_EQ(driveOf(c.setting), c.drive) << qPrintable(c.setting);
        EXPECT_EQ(localFolder(c.setting), c.folder) << qPrintable(c.setting);
    }
    EXPECT_EQ(withClosingSeparator(u"D:\\Copies"_s), u"D:\\Copies/"_s);
    EXPECT_EQ(withClosingSeparator(u"D:\\Copies\\"_s), u"D:\\Copies\\"_s);
    EXPECT_EQ(withClosingSeparator(u"/x/"_s), u"/x/"_s);
    for (auto [given, kept] : {std::pair{-5, 1}, {0, 1}, {1, 1}, {10, 10}, {50, 50}, {51, 50}, {100000, 50}})
        EXPECT_EQ(generationsKept(given), kept) << given;
}

class BackupTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        base = dir.file(u"Base/"_s);
        QDir().mkpath(base);
        Tables t(base);
        t.CreateMissingTables();
        folder = dir.file(u"copies/"_s);
        setFixedNow(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    }
    void TearDown() override
    {
        clearFixedNow();
        setSaveFaultHook({});
    }

    QString table(TableId id) const { return base + Tables::fileName(id); }
    QStringList archives() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    void place(const QStringList &names)
    {
        QDir().mkpath(folder);
        for (const QString &n : names)
            ASSERT_TRUE(writeBytes(folder + n, n.toUtf8()));
    }

    BackupContext context(const QString &chosen = QString())
    {
        return BackupContext{settings,
                             messages,
                             base,
                             {},
                             [this, chosen] {
                                 ++asked;
                                 return chosen;
                             },
                             {}};
    }

    TempDir dir;
    QString base;
    QString folder;
    Settings settings;
    MessageRecorder messages;
    int asked = 0;
};

// The program's archive as other readers see it: cabextract and 7-Zip test it clean, and they
// and gcab extract every table file (the nine and the money side's) byte-identical under their
// Cyrillic names, in the order they were added. The sizes cross block and round boundaries; odd
// files are incompressible.
TEST_F(BackupTest, ArchivePassesOtherReaders)
{
    const qsizetype sizes[kArchived] = {0,     32767, 32768, 32769, 9 * 1024 * 1024 + 17, 100, 1, 65536,
                                        40000, 5000,  7,     300};
    QRandomGenerator gen(16);
    for (int i = 0; i < kArchived; ++i) {
        QByteArray b(sizes[i], Qt::Uninitialized);
        for (qsizetype k = 0; k < b.size(); ++k)
            b[k] = (i % 2) ? char(gen.bounded(256)) : "Иванов Иван "[k % 12];
        ASSERT_TRUE(writeBytes(table(kArchiveOrder[i]), b));
        QFile f(table(kArchiveOrder[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 1 + i), QTime(8, 30, 2 * i)), QFile::FileModificationTime));
    }
    const BackupWrite w = writeBackup(base, folder, 10, now());
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    EXPECT_EQ(archives(), QStringList{u"K20240305-0907.cab"_s});

    CabinetReader r;
    ASSERT_TRUE(r.open(w.archivePath));
    ASSERT_EQ(r.entries().size(), kArchived);
    for (int i = 0; i < kArchived; ++i) {
        EXPECT_EQ(r.entries()[i].name, Tables::fileName(kArchiveOrder[i]));
        EXPECT_EQ(r.entries()[i].method, int(CabinetMethod::MsZip));
        // Each file's own modification time, not a date of 1980.
        EXPECT_EQ(r.entries()[i].modified, QDateTime(QDate(2024, 3, 1 + i), QTime(8, 30, 2 * i)));
    }

    struct Tool
    {
        QString program;
        QStringList test;
        QStringList extract; // the output folder is appended
    };
    const Tool tools[] = {{u"cabextract"_s, {u"-t"_s}, {u"-q"_s, u"-d"_s}},
                          {u"7z"_s, {u"t"_s}, {u"x"_s, u"-y"_s}},
                          {u"gcab"_s, {}, {u"-x"_s, u"-C"_s}}};
    int ran = 0;
    for (const Tool &t : tools) {
        const QString exe = QStandardPaths::findExecutable(t.program);
        if (exe.isEmpty())
            continue;
        ++ran;
        QProcess p;
        if (!t.test.isEmpty()) {
            p.start(exe, t.test + QStringList{w.archivePath});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << qPrintable(t.program) << p.readAllStandardOutput().toStdString();
        }
        const QString out = dir.file(t.program + u"-out"_s);
        QDir().mkpath(out);
        QStringList args = t.extract;
        if (t.program == u"7z"_s)
            args << u"-o"_s + out << w.archivePath;
        else
            args << out << w.archivePath;
        p.start(exe, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << qPrintable(t.program);
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), kArchived) << qPrintable(t.program);
        // The listings of cabextract and 7-Zip name the advances table.
        if (t.program != u"gcab"_s) {
            p.start(exe, QStringList{t.program == u"7z"_s ? u"l"_s : u"-l"_s, w.archivePath});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(u"Авансы.dbm"_s))
                << qPrintable(t.program);
        }
        for (TableId id : kArchiveOrder)
            EXPECT_EQ(readAll(out + u'/' + Tables::fileName(id)), readAll(table(id)))
                << qPrintable(t.program) << " " << qPrintable(Tables::fileName(id));
    }
    if (ran < 3)
        GTEST_SKIP() << "cabextract, 7z or gcab is not installed";
}

// A table file that is no regular file (a FIFO, a link to an endless device, a folder) is
// refused at once with its reason: nothing is waited on or read without end.
TEST_F(BackupTest, TableThatIsNoRegularFileIsRefusedAtOnce)
{
    const auto shapes = test::otherFileShapes();
    for (const auto &s : shapes) {
        for (TableId id : {TableId::Sotr, TableId::Rash}) {
            SetUp();
            QFile::remove(table(id));
            s.make(table(id));
            const QString b = base, f = folder;
            const std::optional<QString> detail = callBounded([b, f] {
                const BackupWrite w = writeBackup(b, f, 10, now());
                return w.outcome == BackupWrite::MissingTable ? w.detail : u"outcome %1"_s.arg(int(w.outcome));
            });
            ASSERT_TRUE(detail.has_value()) << s.name << " hung";
            EXPECT_TRUE(detail->contains(s.reason)) << s.name << ": " << qPrintable(*detail);
            EXPECT_TRUE(archives().isEmpty()) << s.name;
            QFile::remove(table(id));
            QDir(table(id)).removeRecursively();
        }
    }
}

TEST_F(BackupTest, PruningKeepsTheNewestGenerations)
{
    struct Case
    {
        const char *name;
        int copyGen;
        QStringList present;
        QStringList left; // after a backup at 2024-03-05 09:07
    };
    const QString fresh = u"K20240305-0907.cab"_s;
    const Case cases[] = {
        {"three_kept_of_three",
         3,
         {u"K20240101-1000.cab"_s, u"K20240201-1000.cab"_s, u"K20240301-1000.cab"_s},
         {u"K20240201-1000.cab"_s, u"K20240301-1000.cab"_s, fresh}},
        {"same_minute_replaces", 10, {fresh}, {fresh}},
        {"users_file_counts",
         2,
         {u"k20-мой.CAB"_s, u"K20240301-1000.cab"_s, u"K19991231-0000.cab"_s, u"notes.txt"_s},
         {u"K19991231-0000.cab"_s, u"K20240301-1000.cab"_s, fresh, u"notes.txt"_s}},
        {"one_generation", 1, {u"K20240101-1000.cab"_s, u"K20240301-1000.cab"_s}, {fresh}},
        {"below_one_as_one", 0, {u"K20240301-1000.cab"_s}, {fresh}},
        {"above_fifty_as_fifty", 500, {u"K20240301-1000.cab"_s}, {u"K20240301-1000.cab"_s, fresh}},
        {"new_archive_never_deleted", 1, {u"K20991231-2359.cab"_s}, {fresh}},
    };
    for (const Case &c : cases) {
        QDir(folder).removeRecursively();
        place(c.present);
        QDir().mkpath(folder + u"K20000101-0000.cab"_s); // a folder is not an archive
        const BackupWrite w = writeBackup(base, folder, c.copyGen, now());
        ASSERT_EQ(w.outcome, BackupWrite::Done) << c.name;
        QStringList expected = c.left;
        expected.sort();
        QStringList got = archives();
        got.sort();
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_NE(readAll(folder + fresh).left(4), "K202") << c.name; // the new archive, not the old file
        EXPECT_TRUE(QFileInfo(folder + u"K20000101-0000.cab"_s).isDir()) << c.name;
    }
}

// Every failure: the right message, no partial archive, no old archive deleted.
TEST_F(BackupTest, FailuresLeaveTheBackupFolderAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(BackupTest &)> arrange;
        QString message;
    };
    const QString seven = backupMissingTableMessage();
    const QString eight = backupWriteFailedMessage();
    const Case cases[] = {
        {"missing_table", [](BackupTest &t) { QFile::remove(t.table(TableId::Prof)); }, seven},
        {"table_is_a_folder",
         [](BackupTest &t) {
             QFile::remove(t.table(TableId::Rash));
             QDir().mkpath(t.table(TableId::Rash));
         },
         seven},
        {"write_fails", [](BackupTest &) { setSaveFaultHook([](SaveStep s, int) { return s == SaveStep::Write; }); },
         eight},
        {"flush_fails", [](BackupTest &) { setSaveFaultHook([](SaveStep s, int) { return s == SaveStep::Flush; }); },
         eight},
        {"sync_fails", [](BackupTest &) { setSaveFaultHook([](SaveStep s, int) { return s == SaveStep::Sync; }); },
         eight},
        {"rename_fails", [](BackupTest &) { setSaveFaultHook([](SaveStep s, int) { return s == SaveStep::Rename; }); },
         eight},
        {"drive_letter", [](BackupTest &t) { t.settings.copy_dir = u"D:\\Копии"_s; }, eight},
        {"folder_cannot_be_made",
         [](BackupTest &t) {
             ASSERT_TRUE(writeBytes(t.dir.file(u"file"_s), "x"));
             t.settings.copy_dir = t.dir.file(u"file/copies"_s);
         },
         u"Резервное копирование не может быть выполнено!\rНе удалось создать папку"_s},
    };
    for (const Case &c : cases) {
        QDir(base).removeRecursively();
        SetUp();
        QDir(folder).removeRecursively();
        place({u"K20240101-1000.cab"_s, u"K20240201-1000.cab"_s});
        settings = Settings{};
        settings.copy_dir = folder;
        settings.copy_gen = 1;
        messages.clear();
        c.arrange(*this);
        BackupContext ctx = context();
        EXPECT_TRUE(backup_data(ctx, false).isEmpty()) << c.name;
        setSaveFaultHook({});
        ASSERT_EQ(messages.count(), 1) << c.name;
        EXPECT_EQ(messages.last().icon, MessageIcon::Error) << c.name;
        EXPECT_EQ(messages.last().caption, u"Ошибка"_s) << c.name;
        EXPECT_TRUE(messages.last().text.startsWith(c.message)) << c.name << ": " << qPrintable(messages.last().text);
        EXPECT_EQ(archives(), (QStringList{u"K20240101-1000.cab"_s, u"K20240201-1000.cab"_s})) << c.name;
        EXPECT_EQ(asked, 0) << c.name;
        TearDown();
    }
    // A drive letter never became a folder of its own.
    EXPECT_FALSE(QFileInfo::exists(u"D:\\Копии"_s));
    EXPECT_FALSE(QFileInfo::exists(base + u"D:\\Копии"_s));
}

// A backup killed while it writes leaves its partial archive, a hidden file of the save
// routine's form; the next backup removes it, and only it: the user's files of similar names, a
// folder of that name and a partial archive another running backup is writing stay.
TEST_F(BackupTest, APartialArchiveOfAKilledBackupGoesAtTheNextOne)
{
    QDir().mkpath(folder);
    // The backup is killed (the process ends at once) as its archive is about to be synced.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setSaveFaultHook([](SaveStep step, int) {
            if (step == SaveStep::Sync)
                ::_exit(0);
            return false;
        });
        writeBackup(base, folder, 10, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the backup was not cut off";
    const QStringList killed = backupLeftovers(folder);
    ASSERT_EQ(killed.size(), 1) << qPrintable(archives().join(u", "_s));
    EXPECT_TRUE(QFileInfo(killed[0]).fileName().startsWith(u".K20240305-0900.cab.trv-tmp-"_s));
    EXPECT_GT(QFileInfo(killed[0]).size(), 0);

    const QStringList users = {u"K20240305-0907.cab.trv-tmp-Ab12Cd"_s,
                               u".K20240305-0907.cab.trv-tmp-Ab12C"_s,
                               u".K20240305-0907.cab.trv-tmp-Ab12Cd7"_s,
                               u".Мой.cab.trv-tmp-Ab12Cd"_s,
                               u".K20240305-0907.cab.bak"_s,
                               u".K20240305-0907.cab.trv-tmp-Ab12Cd.txt"_s,
                               u".Сотрудники.dbm.trv-tmp-Ab12Cd"_s,
                               u"заметки.txt"_s};
    place(users);
    ASSERT_TRUE(QDir().mkpath(folder + u".K20240305-0908.cab.trv-tmp-Qw12Er"_s));
    // Another backup (another copy of the program on the same folder) is writing its archive:
    // the save routine holds it locked.
    const QString live = folder + u".K20240305-0906.cab.trv-tmp-Zx98Cv"_s;
    ASSERT_TRUE(writeBytes(live, "being written"));
    const int liveFd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    const BackupWrite w = writeBackup(base, folder, 10, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    EXPECT_FALSE(QFileInfo::exists(killed[0]));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo(folder + u".K20240305-0908.cab.trv-tmp-Qw12Er"_s).isDir());
    for (const QString &n : users)
        EXPECT_EQ(readAll(folder + n), n.toUtf8()) << qPrintable(n);
    QStringList expected = users;
    expected << u"K20240305-0907.cab"_s << QFileInfo(live).fileName();
    expected.sort();
    QStringList left = archives();
    left.sort();
    EXPECT_EQ(left, expected);

    // Once that backup has ended (its lock gone) its partial file is a leftover like any other.
    ::close(liveFd);
    EXPECT_EQ(removeBackupLeftovers(folder), 1);
    EXPECT_FALSE(QFileInfo::exists(live));
}

// While the save routine writes an archive, its partial file is of the leftovers' form and yet
// is not removed: the save holds it locked.
TEST_F(BackupTest, TheArchiveBeingWrittenIsNotALeftover)
{
    QStringList seen;
    bool removed = true;
    const QString copies = folder;
    setSaveFaultHook([&](SaveStep step, int) {
        if (step == SaveStep::Sync) {
            seen = backupLeftovers(copies);
            removed = seen.size() == 1 && removeAbandonedTemporaryFile(seen[0]);
        }
        return false;
    });
    const BackupWrite w = writeBackup(base, folder, 10, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    setSaveFaultHook({});
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(removed);
    EXPECT_EQ(archives(), QStringList{u"K20240305-0907.cab"_s});
}

// A real full disk, then a write-protected one: a small tmpfs (skipped where mounting is not
// allowed).
TEST_F(BackupTest, FullOrWriteProtectedMediumGivesTheMediumMessage)
{
    const test::SmallDisk disk(dir.file(u"small"_s));
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString &mnt = disk.path();
    ASSERT_TRUE(writeBytes(mnt + u"/K20240101-1000.cab"_s, QByteArray(20000, 'o')));
    QRandomGenerator gen(8);
    QByteArray noise(200000, Qt::Uninitialized);
    for (char &c : noise)
        c = char(gen.bounded(256));
    ASSERT_TRUE(writeBytes(table(TableId::Kom), noise)); // does not compress, does not fit
    settings.copy_dir = mnt;
    BackupContext ctx = context();
    EXPECT_TRUE(backup_data(ctx, false).isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, backupWriteFailedMessage());
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden), QStringList{u"K20240101-1000.cab"_s});
    EXPECT_EQ(readAll(mnt + u"/K20240101-1000.cab"_s), QByteArray(20000, 'o'));

    // The same medium write-protected (mounted read-only): the same message, nothing changed.
    ASSERT_TRUE(writeBytes(table(TableId::Kom), "small"));
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(mnt).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    messages.clear();
    settings.copy_gen = 1;
    BackupContext again = context();
    EXPECT_TRUE(backup_data(again, false).isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, backupWriteFailedMessage());
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden), QStringList{u"K20240101-1000.cab"_s});
}

// The steps around the write: the medium prompt at closing, the folder choice, copy_dir in memory.
TEST_F(BackupTest, FolderChoiceAndPrompts)
{
    struct Case
    {
        const char *name;
        bool manual;
        QString copyDir;
        QString chosen;       // what the folder dialog answers ("" = cancelled)
        int asked;            // times the dialog was shown
        QString prompt;       // the medium prompt, or empty
        QString copyDirAfter; // copy_dir in memory afterwards
        bool written;
    };
    const QString f = folder;
    const QString noSep = dir.file(u"new/deeper"_s);
    const Case cases[] = {
        {"menu_always_asks", true, f, f, 1, {}, f, true},
        {"menu_never_prompts_for_floppy", true, u"A:\\"_s, f, 1, {}, f, true},
        {"menu_cancel_empties_copy_dir", true, f, {}, 1, {}, {}, false},
        {"closing_uses_setting", false, f, {}, 0, {}, f, true},
        {"closing_asks_when_empty", false, u"  "_s, f, 1, {}, f, true},
        {"closing_cancel", false, {}, {}, 1, {}, {}, false},
        {"closing_floppy_prompt",
         false,
         u"A:\\"_s,
         {},
         0,
         u"Установить носитель для резервной копии в устройство A:"_s,
         u"A:\\"_s,
         false},
        {"closing_floppy_small_letters",
         false,
         u"a:\\"_s,
         {},
         0,
         u"Установить носитель для резервной копии в устройство a:"_s,
         u"a:\\"_s,
         false},
        {"no_closing_separator_and_new_folder", false, noSep, {}, 0, {}, noSep + u'/', true},
    };
    for (const Case &c : cases) {
        QDir(folder).removeRecursively();
        QDir(dir.file(u"new"_s)).removeRecursively();
        messages.clear();
        asked = 0;
        settings.copy_dir = c.copyDir;
        BackupContext ctx = context(c.chosen);
        const QString written = backup_data(ctx, c.manual);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(settings.copy_dir, c.copyDirAfter) << c.name;
        EXPECT_EQ(!written.isEmpty(), c.written) << c.name;
        if (c.written) {
            EXPECT_TRUE(QFileInfo::exists(written)) << c.name;
            EXPECT_TRUE(written.endsWith(u"/K20240305-0907.cab"_s)) << c.name;
            EXPECT_TRUE(messages.empty()) << c.name;
        }
        if (!c.prompt.isEmpty()) {
            ASSERT_GE(messages.count(), 1) << c.name;
            EXPECT_EQ(messages.entries()[0].icon, MessageIcon::Warning) << c.name;
            EXPECT_EQ(messages.entries()[0].caption, u"Сообщение"_s) << c.name;
            EXPECT_EQ(messages.entries()[0].text, c.prompt) << c.name;
        } else if (!c.written) {
            EXPECT_TRUE(messages.empty()) << c.name; // a cancelled choice: nothing reported
        }
    }
}

// Pending changes are saved before the files are packed; a save that fails is reported.
TEST_F(BackupTest, ChangedTablesAreSavedFirst)
{
    settings.copy_dir = folder;
    BackupContext ctx = context();
    ctx.saveChangedTables = [this] {
        EXPECT_TRUE(writeBytes(table(TableId::Cel), "saved just now"));
        return QStringList{u"Таблица kbm_org не сохранена."_s};
    };
    const QString written = backup_data(ctx, false);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Таблица kbm_org не сохранена."_s);
    CabinetReader r;
    ASSERT_TRUE(r.open(written));
    const QString out = dir.file(u"out"_s);
    QDir().mkpath(out);
    ASSERT_TRUE(r.extract(out, {{5, u"cel"_s}}));
    EXPECT_EQ(readAll(out + u"/cel"_s), "saved just now");
}

} // namespace
} // namespace trv::test

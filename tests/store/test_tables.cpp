// The nine tables: files and layouts, creation, conversions of older layouts, pruning, saving
// only what changed, damaged and unreadable files, failed and interrupted saves.
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "store/tables.h"

#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/helper_program.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using trv::test::readAll;
using trv::test::writeBytes;
using namespace trv;
using test::DataFolder;
using test::DataFolderTest;

namespace {

// The contents and the modification time of a file, to prove it was not rewritten.
struct Snapshot
{
    explicit Snapshot(const QString &path)
        : bytes(readAll(path))
        , mtime(QFileInfo(path).fileTime(QFileDevice::FileModificationTime))
        , inode(QFileInfo(path).exists() ? QFileInfo(path).metadataChangeTime() : QDateTime())
    {
    }
    QByteArray bytes;
    QDateTime mtime;
    QDateTime inode;
    bool operator==(const Snapshot &o) const { return bytes == o.bytes && mtime == o.mtime && inode == o.inode; }
};

QStringList column(MemTable &t, const QString &field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.asString(field);
    return out;
}

QString helper()
{
    return trv::test::helperProgram("save_loop");
}

} // namespace

// ---- files and layouts

TEST(Tables, CreatesTheDataFolderAndNineEmptyTables)
{
    test::TempDir dir;
    Tables t(dir.file(u"a/b/Base"_s));
    EXPECT_EQ(t.BaseDir(), dir.file(u"a/b/Base/"_s));
    EXPECT_TRUE(t.CreateMissingTables().isEmpty());
    const QStringList names = {u"Сотрудники.dbm"_s,
                               u"Командировки.dbm"_s,
                               u"Пункты.dbm"_s,
                               u"Организации.dbm"_s,
                               u"Темы.dbm"_s,
                               u"Цели.dbm"_s,
                               u"Профессии(должности).dbm"_s,
                               u"Подразделения.dbm"_s,
                               u"Расходы.dbm"_s,
                               u"Авансы.dbm"_s,
                               u"Нормы.dbm"_s,
                               u"Календарь.dbm"_s};
    QStringList files = QDir(t.BaseDir()).entryList(QDir::Files);
    files.sort();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(files, sorted);
    for (int i = 0; i < kAllTableCount; ++i) {
        const TableId id = TableId(i);
        EXPECT_EQ(Tables::fileName(id), names[i]);
        EXPECT_FALSE(t.LoadTable(id).has_value());
        EXPECT_EQ(t.table(id).recordCount(), 0);
        EXPECT_EQ(t.table(id).indexName(), u"first"_s);
        EXPECT_TRUE(t.table(id).isOpen());
        MemTable expected;
        Tables::defineTable(id, expected);
        expected.createTable();
        EXPECT_EQ(t.table(id).fieldDefs(), expected.fieldDefs()) << names[i].toStdString();
        EXPECT_EQ(t.table(id).indexDefs(), expected.indexDefs());
    }
    const QList<IndexDef> rash = t.kbm_rash.indexDefs();
    ASSERT_EQ(rash.size(), 2);
    EXPECT_EQ(rash[0], (IndexDef{u"first"_s, u"naim;sum"_s, ixNone}));
    EXPECT_EQ(rash[1], (IndexDef{QString(), u"kod"_s, quint8(ixPrimary | ixUnique)}));
    EXPECT_EQ(t.kbm_kom.fieldDefs().size(), 15);
    EXPECT_EQ(t.kbm_kom.findField(u"punktorgp")->size, 250);
}

TEST_F(DataFolderTest, ExistingFilesAreLeftAloneAndLeftoverTemporaryFilesRemoved)
{
    data.employee(u"Иванов И.И."_s).save();
    const QString path = data.path(TableId::Sotr);
    const Snapshot before(path);
    // A killed save left a complete copy with a different row beside the table.
    MemTable other;
    Tables::defineTable(TableId::Sotr, other);
    other.createTable();
    other.append();
    other.setString(u"fiokr", u"Чужой Ч.Ч."_s);
    ASSERT_TRUE(other.post());
    const QString leftover = data.baseDir() + u".Сотрудники.dbm.trv-tmp-a1B2c3"_s;
    ASSERT_TRUE(other.saveToFile(leftover));
    writeBytes(data.baseDir() + u".Темы.dbm.trv-tmp-XyZ789"_s, "partial");
    // Copies the user made himself and named like this are his, not leftovers.
    const QStringList ownCopies = {u"Командировки.dbm.backup"_s, u"Темы.dbm.old001"_s, u"Сотрудники.dbm.bak"_s,
                                   u"Сотрудники.dbm.a1B2c3"_s};
    for (const QString &c : ownCopies)
        ASSERT_TRUE(other.saveToFile(data.baseDir() + c));
    std::vector<Snapshot> copies;
    for (const QString &c : ownCopies)
        copies.emplace_back(data.baseDir() + c);

    QThread::msleep(20);
    Tables t(data.baseDir());
    EXPECT_TRUE(t.CreateMissingTables().isEmpty());
    EXPECT_TRUE(Snapshot(path) == before);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(leftoverTemporaryFiles(data.baseDir(), Tables::fileName(TableId::Tema)).isEmpty());
    for (qsizetype i = 0; i < ownCopies.size(); ++i) {
        EXPECT_TRUE(Snapshot(data.baseDir() + ownCopies[i]) == copies[size_t(i)]) << ownCopies[i].toStdString();
    }
    ASSERT_FALSE(t.LoadTable(TableId::Sotr).has_value());
    EXPECT_EQ(column(t.kbm_sotr, u"fiokr"_s), QStringList{u"Иванов И.И."_s});
}

TEST_F(DataFolderTest, ASecondTripOfTheSameEmployeeOnTheSameDayIsRefused)
{
    data.trip(u"Иванов И.И."_s, QDate(2024, 3, 1));
    MemTable &kom = data.tables().kbm_kom;
    kom.append();
    kom.setString(u"fiokr", u"Иванов И.И."_s);
    kom.setDateTime(u"datn", toDayCount(QDate(2024, 3, 1)));
    EXPECT_FALSE(kom.post());
    kom.cancel();
    EXPECT_EQ(kom.recordCount(), 1);
}

// ---- conversions of older layouts

namespace {

// Writes a table of the given (older) layout with MemTable itself.
void writeOldTable(const QString &path, const std::function<void(MemTable &)> &define,
                   const QList<std::function<void(MemTable &)>> &rows)
{
    MemTable t;
    define(t);
    t.createTable();
    t.setIndexName(u"first"_s);
    for (const auto &fill : rows) {
        t.append();
        fill(t);
        ASSERT_TRUE(t.post());
    }
    ASSERT_TRUE(t.saveToFile(path));
}

} // namespace

TEST_F(DataFolderTest, OlderEmployeesLayoutsAreConvertedAndWrittenBack)
{
    struct Case
    {
        const char *name;
        FieldType tabnType;
        int dolgnSize;
    };
    const Case cases[] = {
        {"tabn integer", FieldType::Integer, 70},
        {"dolgn of 50", FieldType::String, 50},
        {"both", FieldType::Integer, 50},
    };
    const QString path = data.path(TableId::Sotr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool intTabn = c.tabnType == FieldType::Integer;
        auto define = [&](MemTable &t) {
            t.addFieldDef(u"fiokr"_s, FieldType::String, 30);
            t.addFieldDef(u"fio"_s, FieldType::String, 60);
            t.addFieldDef(u"tabn"_s, c.tabnType, intTabn ? 0 : 10);
            t.addFieldDef(u"dolgn"_s, FieldType::String, c.dolgnSize);
            t.addFieldDef(u"otdel"_s, FieldType::String, 50);
            t.addIndexDef(u"first"_s, u"fiokr"_s, ixPrimary | ixUnique);
        };
        auto row = [&](const QString &fiokr, qint64 tabn, bool hasTabn) {
            return [=](MemTable &t) {
                t.setString(u"fiokr", fiokr);
                t.setString(u"fio", fiokr + u" полностью"_s);
                if (hasTabn)
                    intTabn ? t.setInteger(u"tabn", tabn) : t.setString(u"tabn", QString::number(tabn));
                t.setString(u"dolgn", u"Инженер-конструктор"_s);
                t.setString(u"otdel", u"ОГК"_s);
            };
        };
        writeOldTable(path, define,
                      {row(u"Яшин Я.Я."_s, 17, true), row(u"Быков Б.Б."_s, -5, true), row(u"Ершов Е.Е."_s, 0, false)});

        Tables t(data.baseDir());
        ASSERT_FALSE(t.LoadTable(TableId::Sotr).has_value());
        EXPECT_FALSE(t.isChanged(TableId::Sotr)) << "the conversion wrote its own file";
        for (MemTable *m : {&t.kbm_sotr, &data.tables().kbm_sotr}) {
            if (m == &data.tables().kbm_sotr) {
                // What is on disk now: the current layout with the same rows.
                ASSERT_TRUE(m->loadFromFile(path));
                ASSERT_TRUE(m->setIndexName(u"first"_s));
            }
            EXPECT_EQ(m->findField(u"tabn")->type, FieldType::String);
            EXPECT_EQ(m->findField(u"tabn")->size, 10);
            EXPECT_EQ(m->findField(u"dolgn")->size, 70);
            EXPECT_EQ(column(*m, u"tabn"_s), (QStringList{u"-5"_s, QString(), u"17"_s}));
            EXPECT_EQ(column(*m, u"fio"_s).last(), u"Яшин Я.Я. полностью"_s);
            EXPECT_EQ(column(*m, u"dolgn"_s).first(), u"Инженер-конструктор"_s);
        }
        // A second start finds nothing to convert.
        const Snapshot once(path);
        QThread::msleep(10);
        Tables again(data.baseDir());
        ASSERT_FALSE(again.LoadTable(TableId::Sotr).has_value());
        EXPECT_TRUE(Snapshot(path) == once);
    }
}

TEST_F(DataFolderTest, AConversionThatCannotBeWrittenKeepsTheOldFileAndTheConvertedRows)
{
    const QString path = data.path(TableId::Prof);
    writeOldTable(path,
                  [](MemTable &t) {
                      t.addFieldDef(u"dolgn"_s, FieldType::String, 50);
                      t.addIndexDef(u"first"_s, u"dolgn"_s, ixPrimary | ixUnique);
                  },
                  {[](MemTable &t) { t.setString(u"dolgn", u"Токарь"_s); }});
    const QByteArray before = readAll(path);
    setSaveFaultHook([](SaveStep step, int) { return step == SaveStep::Rename; });
    Tables t(data.baseDir());
    const auto err = t.LoadTable(TableId::Prof);
    setSaveFaultHook({});
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->contains(QDir::toNativeSeparators(path))) << err->toStdString();
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(t.isUnreadable(TableId::Prof));
    EXPECT_EQ(t.kbm_prof.findField(u"dolgn")->size, 70);
    EXPECT_EQ(column(t.kbm_prof, u"dolgn"_s), QStringList{u"Токарь"_s});
}

TEST_F(DataFolderTest, ProfessionsShorterThanSeventyAreConvertedSeventyLeftAsIs)
{
    const QString path = data.path(TableId::Prof);
    for (const int size : {50, 70}) {
        SCOPED_TRACE(size);
        writeOldTable(path,
                      [&](MemTable &t) {
                          t.addFieldDef(u"dolgn"_s, FieldType::String, size);
                          t.addIndexDef(u"first"_s, u"dolgn"_s, ixPrimary | ixUnique);
                      },
                      {[](MemTable &t) { t.setString(u"dolgn", u"Токарь"_s); },
                       [](MemTable &t) { t.setString(u"dolgn", u"Ведущий инженер"_s); }});
        const Snapshot before(path);
        QThread::msleep(10);
        Tables t(data.baseDir());
        ASSERT_FALSE(t.LoadTable(TableId::Prof).has_value());
        EXPECT_EQ(t.kbm_prof.findField(u"dolgn")->size, 70);
        EXPECT_EQ(column(t.kbm_prof, u"dolgn"_s), (QStringList{u"Ведущий инженер"_s, u"Токарь"_s}));
        if (size == 70)
            EXPECT_TRUE(Snapshot(path) == before) << "a current file is not rewritten";
        else
            EXPECT_NE(readAll(path), before.bytes);
    }
}

TEST_F(DataFolderTest, ATripsFileWithoutCertificateDateLoadsAsItIs)
{
    const QString path = data.path(TableId::Kom);
    writeOldTable(path,
                  [](MemTable &t) {
                      Tables::defineTable(TableId::Kom, t);
                      QList<FieldDef> f = t.fieldDefs();
                      f.removeLast(); // dat_kom
                      t.clearFieldDefs();
                      for (const FieldDef &d : f)
                          t.addFieldDef(d.name, d.type, d.size);
                  },
                  {[](MemTable &t) {
                      t.setString(u"fiokr", u"Иванов И.И."_s);
                      t.setDateTime(u"datn", 45000);
                  }});
    const Snapshot before(path);
    Tables t(data.baseDir());
    ASSERT_FALSE(t.LoadTable(TableId::Kom).has_value());
    EXPECT_EQ(t.kbm_kom.fieldIndex(u"dat_kom"), -1);
    EXPECT_EQ(t.kbm_kom.recordCount(), 1);
    EXPECT_TRUE(Snapshot(path) == before);
}

// ---- saving

class PruneTest : public DataFolderTest
{
protected:
    void SetUp() override { setFixedNow(QDateTime(QDate(2025, 6, 15), QTime(10, 30))); }
    void TearDown() override { clearFixedNow(); }
    QDate cutoff() const { return QDate(2025, 6, 15).addDays(-730); }
};

TEST_F(PruneTest, TripsBeforeTheCutoffGoAndATripOnTheCutoffDayStays)
{
    struct Case
    {
        const char *name;
        QList<int> daysFromCutoff;
        QList<int> kept;
    };
    const Case cases[] = {
        {"boundary", {-400, -1, 0, 1, 300}, {0, 1, 300}},
        {"all older", {-3, -2, -1}, {}},
        {"none older", {0, 5}, {0, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        int n = 0;
        for (int d : c.daysFromCutoff)
            folder.trip(u"Сотрудник %1"_s.arg(n++), cutoff().addDays(d));
        ASSERT_TRUE(folder.tables().SaveChangedTables(730).isEmpty());
        EXPECT_FALSE(folder.tables().isChanged(TableId::Kom));
        folder.reload();
        QList<int> kept;
        for (const QString &s : column(folder.tables().kbm_kom, u"datn"_s))
            kept << int(s.toDouble() - toDayCount(cutoff()));
        EXPECT_EQ(kept, c.kept);
        EXPECT_TRUE(QFileInfo::exists(folder.path(TableId::Kom)));
    }
}

// A retention typed by hand into trv.ini below what the settings dialog allows (31 days) would
// put the cutoff on or after today and empty the trips table; it counts as 31. A longer one
// stays as given.
TEST_F(PruneTest, ARetentionBelowThirtyOneDaysCountsAsThirtyOne)
{
    const QDate today(2025, 6, 15);
    const QList<int> daysAgo = {0, 7, 31, 32, 1826, 1827, 4000};
    struct Case
    {
        int retention;
        QList<int> kept;
    };
    const Case cases[] = {
        {-5, {0, 7, 31}},
        {0, {0, 7, 31}},
        {30, {0, 7, 31}},
        {31, {0, 7, 31}},
        {1826, {0, 7, 31, 32, 1826}},
        {5000, {0, 7, 31, 32, 1826, 1827, 4000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retention);
        DataFolder folder;
        int n = 0;
        for (int d : daysAgo)
            folder.trip(u"Сотрудник %1"_s.arg(n++), today.addDays(-d));
        ASSERT_TRUE(folder.tables().SaveChangedTables(c.retention).isEmpty());
        folder.reload();
        QList<int> kept;
        for (const QString &s : column(folder.tables().kbm_kom, u"datn"_s))
            kept.prepend(int(toDayCount(today) - s.toDouble()));
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(PruneTest, TablesWithoutChangesAreNotRewrittenAndOldTripsStay)
{
    data.trip(u"Старый С.С."_s, cutoff().addDays(-100)).employee(u"Иванов И.И."_s);
    data.save();
    data.reload();
    std::vector<Snapshot> before;
    for (int i = 0; i < kAllTableCount; ++i)
        before.emplace_back(data.path(TableId(i)));
    QThread::msleep(20);
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Sotr));
    ASSERT_TRUE(data.tables().SaveChangedTables(730).isEmpty());
    for (int i = 0; i < kAllTableCount; ++i)
        EXPECT_EQ(Snapshot(data.path(TableId(i))) == before[size_t(i)], i != int(TableId::Sotr))
            << Tables::fileName(TableId(i)).toStdString();
    EXPECT_EQ(data.tables().kbm_kom.recordCount(), 1) << "nothing is pruned while trips are unchanged";
}

// ---- damaged and unreadable files

TEST_F(DataFolderTest, ADamagedFileIsReportedKeptAndNeverSavedOver)
{
    data.employee(u"Иванов И.И."_s).employee(u"Петров П.П."_s).topic(u"Ремонт"_s, u"12"_s).save();
    const QString path = data.path(TableId::Sotr);
    const QByteArray good = readAll(path);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    const Case cases[] = {{"truncated", good.left(good.size() - 3)}, {"one bit flipped", flipped}, {"empty", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        Tables t(data.baseDir());
        EXPECT_TRUE(t.CreateMissingTables().isEmpty());
        const auto err = t.LoadTable(TableId::Sotr);
        ASSERT_TRUE(err.has_value());
        EXPECT_TRUE(err->startsWith(
            u"Файл таблицы \"%1\" поврежден или имеет неизвестный формат: "_s.arg(QDir::toNativeSeparators(path))))
            << err->toStdString();
        EXPECT_TRUE(err->endsWith(u"Восстановите базу данных из резервной копии."_s));
        EXPECT_TRUE(t.isUnreadable(TableId::Sotr));
        EXPECT_EQ(t.kbm_sotr.recordCount(), 0);
        EXPECT_TRUE(t.kbm_sotr.isOpen()) << "the program goes on with an empty table";
        EXPECT_FALSE(t.LoadTable(TableId::Tema).has_value()) << "other tables load";

        t.kbm_sotr.append();
        t.kbm_sotr.setString(u"fiokr", u"Новый Н.Н."_s);
        ASSERT_TRUE(t.kbm_sotr.post());
        EXPECT_TRUE(t.MarkTableChanged(TableId::Sotr));
        const QList<TableProblem> problems = t.SaveChangedTables(730);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].table, TableId::Sotr);
        EXPECT_TRUE(problems[0].message.contains(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(t.isChanged(TableId::Sotr));
        t.CloseAllTables();
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

TEST_F(DataFolderTest, AFileOfAnotherStructureIsRefused)
{
    // A well-formed table file that lacks a field the program reads.
    writeOldTable(data.path(TableId::Kom),
                  [](MemTable &t) {
                      t.addFieldDef(u"fiokr"_s, FieldType::String, 30);
                      t.addFieldDef(u"datn"_s, FieldType::DateTime);
                      t.addIndexDef(u"first"_s, u"datn;fiokr"_s, ixPrimary | ixUnique);
                  },
                  {});
    Tables t(data.baseDir());
    const auto err = t.LoadTable(TableId::Kom);
    ASSERT_TRUE(err.has_value());
    EXPECT_TRUE(err->contains(u"нет поля \"otdel\""_s)) << err->toStdString();
    EXPECT_TRUE(t.isUnreadable(TableId::Kom));
    EXPECT_GE(t.kbm_kom.fieldIndex(u"dat_kom"), 0) << "the empty table has the current layout";
}

TEST_F(DataFolderTest, AFileTheUserMayNotReadIsReportedAndKept)
{
    data.employee(u"Иванов И.И."_s).save();
    const QString path = data.path(TableId::Sotr);
    const QByteArray before = readAll(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QString out;
    if (::geteuid() != 0) {
        Tables t(data.baseDir());
        const auto err = t.LoadTable(TableId::Sotr);
        ASSERT_TRUE(err.has_value());
        out = *err;
        EXPECT_TRUE(t.isUnreadable(TableId::Sotr));
    } else {
        // Root reads everything; read as the user "nobody" in a child process.
        for (const QString &p : {data.root(), data.baseDir()})
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::WriteOther);
        QProcess child;
        child.start(u"setpriv"_s,
                    {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, helper(), u"load"_s, data.baseDir()});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            GTEST_SKIP() << "cannot run the helper as another user: " << child.readAllStandardError().toStdString();
        out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_TRUE(out.contains(u"unreadable"_s)) << out.toStdString();
        EXPECT_TRUE(out.contains(u"не сохранена"_s)) << out.toStdString();
    }
    EXPECT_TRUE(out.contains(u"не удалось прочитать"_s)) << out.toStdString();
    EXPECT_TRUE(out.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(out.contains(u"Восстановите базу данных из резервной копии."_s));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(path), before);
}

// ---- failed and interrupted saves

TEST_F(DataFolderTest, ASaveThatFailsAtAnyStepKeepsTheOldFileAndTheFlag)
{
    data.employee(u"Иванов И.И."_s).save();
    const QString path = data.path(TableId::Sotr);
    const QByteArray before = readAll(path);
    data.employee(u"Петров П.П."_s);

    std::set<SaveStep> failedSteps;
    bool saved = false;
    for (int n = 1; n < 50 && !saved; ++n) {
        SCOPED_TRACE(n);
        SaveStep hit = SaveStep::Open;
        setSaveFaultHook([&](SaveStep step, int call) {
            if (call == n)
                hit = step;
            return call == n;
        });
        const QList<TableProblem> problems = data.tables().SaveChangedTables(730);
        setSaveFaultHook({});
        if (hit == SaveStep::DirSync) {
            // The file is replaced but the folder is not synced: the save is told, not hidden,
            // and the flag is clear because the new file is in place.
            saved = true;
            ASSERT_EQ(problems.size(), 1);
            EXPECT_EQ(problems[0].table, TableId::Sotr);
            EXPECT_TRUE(problems[0].message.contains(QDir::toNativeSeparators(path)))
                << problems[0].message.toStdString();
            EXPECT_TRUE(problems[0].message.contains(u"не синхронизирована"_s)) << problems[0].message.toStdString();
            EXPECT_NE(readAll(path), before);
            break;
        }
        if (problems.isEmpty()) {
            saved = true; // past the end of the save
            EXPECT_GT(n, 5);
            break;
        }
        failedSteps.insert(hit);
        EXPECT_EQ(problems[0].table, TableId::Sotr);
        EXPECT_TRUE(problems[0].message.contains(QDir::toNativeSeparators(path))) << problems[0].message.toStdString();
        EXPECT_EQ(readAll(path), before);
        EXPECT_TRUE(data.tables().isChanged(TableId::Sotr));
        EXPECT_TRUE(leftoverTemporaryFiles(data.baseDir(), Tables::fileName(TableId::Sotr)).isEmpty());
    }
    EXPECT_TRUE(saved);
    for (SaveStep s : {SaveStep::Open, SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::Rename})
        EXPECT_TRUE(failedSteps.count(s)) << int(s);
    EXPECT_FALSE(data.tables().isChanged(TableId::Sotr));
    data.reload();
    EXPECT_EQ(data.tables().kbm_sotr.recordCount(), 2);
}

TEST_F(DataFolderTest, AVanishedDataFolderIsToldOnceAndNotCreatedAgain)
{
    data.employee(u"Иванов И.И."_s).topic(u"Ремонт"_s, u"12"_s);
    const QString base = QDir::cleanPath(data.baseDir());
    const QString away = base + u".away"_s;
    ASSERT_TRUE(QDir().rename(base, away));

    const QList<TableProblem> problems = data.tables().SaveChangedTables(730);
    ASSERT_EQ(problems.size(), 1);
    const QString &m = problems[0].message;
    EXPECT_TRUE(m.contains(QDir::toNativeSeparators(base))) << m.toStdString();
    EXPECT_TRUE(m.contains(u"не найдена"_s)) << m.toStdString();
    EXPECT_TRUE(m.contains(u"\"Сотрудники.dbm\""_s)) << m.toStdString();
    EXPECT_TRUE(m.contains(u"\"Темы.dbm\""_s)) << m.toStdString();
    EXPECT_FALSE(m.contains(u"Прежний файл"_s)) << m.toStdString();
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_TRUE(data.tables().isChanged(TableId::Sotr));

    // The folder back in its place: the same changes are saved.
    ASSERT_TRUE(QDir().rename(away, base));
    EXPECT_TRUE(data.tables().SaveChangedTables(730).isEmpty());
    data.reload();
    EXPECT_EQ(data.tables().kbm_sotr.recordCount(), 1);
}

TEST(TablesFullDisk, ASaveOnAFullDiskKeepsTheOldFile)
{
    test::TempDir dir;
    const test::SmallDisk disk(dir.file(u"small"_s));
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString &mnt = disk.path();

    Tables t(mnt + u"/Base"_s);
    ASSERT_TRUE(t.CreateMissingTables().isEmpty());
    ASSERT_FALSE(t.LoadTable(TableId::Cel).has_value());
    for (int i = 0; i < 3; ++i) {
        t.kbm_cel.append();
        t.kbm_cel.setString(u"naim", u"Цель %1"_s.arg(i));
        ASSERT_TRUE(t.kbm_cel.post());
    }
    EXPECT_TRUE(t.MarkTableChanged(TableId::Cel));
    ASSERT_TRUE(t.SaveChangedTables(730).isEmpty());
    const QByteArray before = readAll(t.filePath(TableId::Cel));
    // Far more than 64 KiB of purposes.
    for (int i = 0; i < 2000; ++i) {
        t.kbm_cel.append();
        t.kbm_cel.setString(u"naim", u"Длинная цель командировки номер %1 "_s.arg(i).repeated(4));
        ASSERT_TRUE(t.kbm_cel.post());
    }
    EXPECT_TRUE(t.MarkTableChanged(TableId::Cel));
    const QList<TableProblem> problems = t.SaveChangedTables(730);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].message.startsWith(u"Не удалось сохранить файл"_s)) << problems[0].message.toStdString();
    EXPECT_EQ(readAll(t.filePath(TableId::Cel)), before);
    EXPECT_TRUE(t.isChanged(TableId::Cel));
    EXPECT_TRUE(leftoverTemporaryFiles(t.BaseDir(), Tables::fileName(TableId::Cel)).isEmpty());
}

TEST(TablesKill, AKilledSaveLeavesTheOldOrTheNewVersion)
{
    test::TempDir dir;
    const QString base = dir.file(u"Base"_s);
    QDir().mkpath(base);
    const QString file = base + u"/Сотрудники.dbm"_s;
    // A first run until a save has finished, so that every kill after it meets a file; its
    // time also sets the range of the random moments (slow under sanitizers).
    int span = 0;
    {
        QProcess first;
        QElapsedTimer clock;
        clock.start();
        first.start(helper(), {u"loop"_s, file});
        ASSERT_TRUE(first.waitForStarted());
        while (!QFileInfo::exists(file) && clock.elapsed() < 60000)
            QThread::msleep(2);
        span = int(clock.elapsed()) * 3 + 10;
        ::kill(pid_t(first.processId()), SIGKILL);
        first.waitForFinished();
        ASSERT_TRUE(QFileInfo::exists(file)) << "the helper never finished a save";
    }
    QRandomGenerator rng(1251);
    qint64 last = -1;
    int leftovers = 0;
    constexpr int kKills = 100;
    for (int k = 0; k < kKills; ++k) {
        QProcess child;
        child.start(helper(), {u"loop"_s, file});
        ASSERT_TRUE(child.waitForStarted());
        if (k % 10 == 9) {
            // Now and then the child lives until it has replaced the file, so that new
            // versions keep coming however slow the build is; then it dies a moment later.
            const QDateTime seen = QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
            QElapsedTimer wait;
            wait.start();
            while (QFileInfo(file).fileTime(QFileDevice::FileModificationTime) == seen && wait.elapsed() < 60000)
                QThread::msleep(1);
        }
        QThread::msleep(rng.bounded(5, span));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        if (child.exitStatus() == QProcess::NormalExit)
            FAIL() << "the helper stopped by itself with " << child.exitCode();
        MemTable t;
        const LoadResult r = t.loadFromFile(file);
        ASSERT_TRUE(r) << "after kill " << k << ": " << r.error.toStdString();
        ASSERT_EQ(t.recordCount(), 1000);
        t.first();
        const qint64 v = t.asInteger(u"n");
        for (; !t.eof(); t.next())
            ASSERT_EQ(t.asInteger(u"n"), v) << "a mixed file after kill " << k;
        ASSERT_GE(v, last);
        last = v;
        leftovers = int(leftoverTemporaryFiles(base, u"Сотрудники.dbm"_s).size());
    }
    EXPECT_GE(last, 1) << "no save finished between the kills";
    std::printf("%d kills, last version %lld, temporary files left at the end: %d\n", kKills, last, leftovers);
    // Start-up cleans what the killed saves left and does not touch the table.
    const QByteArray table = readAll(file);
    Tables tables(base);
    EXPECT_TRUE(tables.CreateMissingTables().isEmpty());
    EXPECT_TRUE(leftoverTemporaryFiles(base, u"Сотрудники.dbm"_s).isEmpty());
    EXPECT_EQ(readAll(file), table);
}

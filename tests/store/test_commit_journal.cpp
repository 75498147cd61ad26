// The journal of commits of a base in files: a change answered "written" survives a crash that
// comes before the tables are written; a commit cut off is dropped whole; a journal that does not
// fit the tables is kept aside and the tables open as saved; a journal that cannot be written
// refuses the change and leaves the memory as it was; a save folds the journal, and a crash while
// it writes the tables replays only what the files do not hold yet.
#include "platform/atomic_file.h"
#include "platform/memtable.h"
#include "platform/money.h"
#include "store/advances.h"
#include "store/commit_journal.h"
#include "store/tables.h"
#include "store/trip_archive.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/helper_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

constexpr TableId kAll[] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                            TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                            TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};

// A program's run over the data folder: every table loaded, the journal opened.
struct ProgramRun
{
    explicit ProgramRun(const QString &base)
        : tables(base)
    {
        for (TableId id : kAll) {
            const std::optional<QString> e = tables.LoadTable(id);
            EXPECT_FALSE(e) << qPrintable(*e);
        }
        opening = tables.openJournal();
    }
    Tables tables;
    Tables::JournalOpening opening;
};

QStringList names(MemTable &t)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.asString(u"naim");
    out.sort();
    return out;
}

bool addName(Tables &tables, TableId id, const QString &name)
{
    MemTable &t = tables.table(id);
    t.append();
    t.setString(u"naim", name);
    EXPECT_TRUE(t.post());
    return tables.MarkTableChanged(id);
}

QString journalPath(const DataFolder &data)
{
    return data.baseDir() + CommitJournal::fileName();
}

class Journal : public DataFolderTest
{
protected:
    void SetUp() override
    {
        data.name(TableId::Cel, u"Монтаж оборудования"_s).name(TableId::Punkt, u"г. Тверь"_s);
        data.trip(u"Иванов И.И."_s, QDate(2026, 3, 2), 3);
        data.save();
    }
};

// Every kind of change and every kind of value comes back from the journal as it was committed,
// over the tables as saved; the replayed tables count as changed, and the next save writes them
// and empties the journal.
TEST_F(Journal, ACrashBeforeTheSaveLosesNoChangeAnsweredWritten)
{
    {
        ProgramRun run(data.baseDir());
        EXPECT_EQ(run.opening.recovered, 0);
        EXPECT_TRUE(run.opening.message.isEmpty());
        Tables &t = run.tables;
        EXPECT_TRUE(addName(t, TableId::Cel, u"Участие в выставке «Иннопром-2026»"_s));
        // An edit with a date, an amount and a number, and a deletion, in one commit.
        MemTable &kom = t.kbm_kom;
        kom.first();
        kom.edit();
        kom.setCurrency(u"sum", Money::fromUnits(12'345'600));
        kom.setDateTime(u"datot", toDayCount(QDate(2026, 3, 10)) + 0.25);
        kom.setString(u"nomk", u"17"_s);
        ASSERT_TRUE(kom.post());
        MemTable &punkt = t.kbm_punkt;
        punkt.first();
        punkt.remove();
        EXPECT_TRUE(t.MarkTableChanged(TableId::Kom));
        EXPECT_GT(t.journalSize(), 0);
        // The program ends here without saving: the files are as before.
    }
    EXPECT_TRUE(QFileInfo::exists(journalPath(data)));
    {
        ProgramRun run(data.baseDir());
        EXPECT_EQ(run.opening.recovered, 2);
        EXPECT_TRUE(run.opening.message.contains(u"Восстановлены изменения, не записанные в таблицы: 2"_s))
            << qPrintable(run.opening.message);
        Tables &t = run.tables;
        EXPECT_EQ(names(t.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Участие в выставке «Иннопром-2026»"_s}));
        EXPECT_EQ(t.kbm_punkt.recordCount(), 0);
        t.kbm_kom.first();
        EXPECT_EQ(t.kbm_kom.asCurrency(u"sum"), Money::fromUnits(12'345'600));
        EXPECT_DOUBLE_EQ(t.kbm_kom.asDateTime(u"datot"), toDayCount(QDate(2026, 3, 10)) + 0.25);
        EXPECT_EQ(t.kbm_kom.asString(u"nomk"), u"17"_s);
        for (TableId id : {TableId::Cel, TableId::Kom, TableId::Punkt})
            EXPECT_TRUE(t.isChanged(id)) << qPrintable(Tables::fileName(id));
        EXPECT_FALSE(t.isChanged(TableId::Sotr));
        // A second crash after more work: both runs' changes come back.
        EXPECT_TRUE(addName(t, TableId::Cel, u"Обучение"_s));
    }
    {
        ProgramRun run(data.baseDir());
        EXPECT_EQ(run.opening.recovered, 3);
        EXPECT_EQ(names(run.tables.kbm_cel).size(), 3);
        EXPECT_TRUE(run.tables.SaveChangedTables(730).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(journalPath(data)));
        EXPECT_EQ(run.tables.journalSize(), 0);
    }
    ProgramRun after(data.baseDir());
    EXPECT_EQ(after.opening.recovered, 0);
    EXPECT_EQ(names(after.tables.kbm_cel).size(), 3);
    EXPECT_EQ(after.tables.kbm_punkt.recordCount(), 0);
}

// A commit cut off at any byte by a crash was never answered "written": it is dropped whole and
// the ones before it come back; the next commit continues the journal cleanly.
TEST_F(Journal, ACommitCutOffAnywhereIsDroppedWhole)
{
    {
        ProgramRun run(data.baseDir());
        EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Первая"_s));
        EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Вторая"_s));
    }
    const QByteArray whole = readAll(journalPath(data));
    const JournalContents both = readJournal(journalPath(data));
    ASSERT_EQ(both.commits.size(), 2);
    const qint64 firstEnd = both.validBytes - journalRecord(both.commits[1]).size();
    for (qint64 cut = firstEnd + 1; cut < whole.size(); ++cut) {
        ASSERT_TRUE(writeBytes(journalPath(data), whole.left(cut)));
        const JournalContents j = readJournal(journalPath(data));
        ASSERT_TRUE(j.error.isEmpty()) << cut;
        ASSERT_EQ(j.commits.size(), 1) << cut;
        EXPECT_EQ(j.droppedBytes, cut - firstEnd) << cut;
    }
    // One byte of the last record changed: its checksum drops it.
    QByteArray flipped = whole;
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x20);
    ASSERT_TRUE(writeBytes(journalPath(data), flipped));
    {
        ProgramRun run(data.baseDir());
        EXPECT_EQ(run.opening.recovered, 1);
        EXPECT_TRUE(run.opening.message.contains(u"отброшено"_s)) << qPrintable(run.opening.message);
        EXPECT_EQ(names(run.tables.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Первая"_s}));
        // The cut-off tail is gone before the next commit is appended after the last whole one.
        EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Третья"_s));
    }
    ProgramRun run(data.baseDir());
    EXPECT_EQ(run.opening.recovered, 2);
    EXPECT_EQ(names(run.tables.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Первая"_s, u"Третья"_s}));
}

// A journal that does not fit the tables (a table replaced after it was written, a change whose
// row is not there, a damaged head, something that is no file) is kept aside under a name of
// its own, never applied in part: the tables open as saved, and the clerk is told where it is.
TEST_F(Journal, AJournalThatDoesNotFitIsKeptAsideAndTheTablesOpenAsSaved)
{
    struct Case
    {
        const char *name;
        std::function<void(DataFolder &)> spoil;
        const char *said;
    };
    const Case cases[] = {
        {"a table replaced from a copy",
         [](DataFolder &d) {
             MemTable t;
             ASSERT_TRUE(t.loadFromFile(d.path(TableId::Punkt)));
             t.first();
             t.edit();
             t.setString(u"naim", u"г. Тула"_s);
             ASSERT_TRUE(t.post());
             ASSERT_TRUE(t.saveToFile(d.path(TableId::Punkt), mtfSaveAll));
         },
         "таблицы были заменены"},
        {"a damaged head",
         [](DataFolder &d) {
             QByteArray b = readAll(d.baseDir() + CommitJournal::fileName());
             b[1] = 'X';
             ASSERT_TRUE(writeBytes(d.baseDir() + CommitJournal::fileName(), b));
         },
         "не является журналом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder d;
        d.name(TableId::Punkt, u"г. Тверь"_s).name(TableId::Cel, u"Монтаж"_s);
        d.save();
        {
            ProgramRun run(d.baseDir());
            EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Обучение"_s));
        }
        c.spoil(d);
        const QByteArray journal = readAll(d.baseDir() + CommitJournal::fileName());
        ProgramRun run(d.baseDir());
        EXPECT_TRUE(run.opening.setAside);
        EXPECT_TRUE(run.opening.message.contains(QString::fromUtf8(c.said))) << qPrintable(run.opening.message);
        EXPECT_EQ(run.opening.recovered, 0);
        EXPECT_EQ(names(run.tables.kbm_cel), QStringList{u"Монтаж"_s});
        EXPECT_FALSE(run.tables.isChanged(TableId::Cel));
        const QStringList aside =
            QDir(d.baseDir()).entryList({u"trv.journal.*.unapplied"_s}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(run.opening.message.contains(aside[0])) << qPrintable(run.opening.message);
        EXPECT_EQ(readAll(d.baseDir() + aside[0]), journal);
        EXPECT_FALSE(QFileInfo::exists(d.baseDir() + CommitJournal::fileName()));
        // Work goes on with a fresh journal.
        EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Ремонт"_s));
    }

    // A FIFO in the journal's place never stops the start.
    DataFolder d;
    ASSERT_EQ(::mkfifo(QFile::encodeName(d.baseDir() + CommitJournal::fileName()).constData(), 0600), 0);
    ProgramRun run(d.baseDir());
    EXPECT_TRUE(run.opening.setAside);
    EXPECT_TRUE(run.opening.message.contains(u"не обычный файл"_s)) << qPrintable(run.opening.message);
}

// A journal that cannot be written (the disk full) refuses the change: the memory table is as it
// was before it, the caller gets false, the failure handler the clerk's message.
TEST_F(Journal, AChangeTheJournalCannotKeepIsRefusedAndUndone)
{
    ProgramRun run(data.baseDir());
    QString told;
    run.tables.setCommitFailureHandler([&](TableId, const QString &m, bool) { told = m; });
    EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Обучение"_s));
    const qint64 size = run.tables.journalSize();
    CommitJournal::failNextSyncForTests();
    EXPECT_FALSE(addName(run.tables, TableId::Cel, u"Ремонт"_s));
    EXPECT_TRUE(told.contains(u"Изменение не сохранено"_s)) << qPrintable(told);
    EXPECT_EQ(names(run.tables.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Обучение"_s}));
    EXPECT_EQ(run.tables.journalSize(), size);
    EXPECT_EQ(QFileInfo(journalPath(data)).size(), size);
    // The next change is kept again.
    EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Ремонт"_s));
    ProgramRun again(data.baseDir());
    EXPECT_EQ(again.opening.recovered, 2);
}

// A save that could not write one table keeps that table's part of the journal: a crash after it
// replays only those changes, over the tables as they are now.
TEST_F(Journal, ATableThatCouldNotBeWrittenKeepsItsPartOfTheJournal)
{
    {
        ProgramRun run(data.baseDir());
        EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Обучение"_s));
        EXPECT_TRUE(addName(run.tables, TableId::Punkt, u"г. Орел"_s));
        int saves = 0;
        setSaveFaultHook([&](SaveStep step, int) {
            // The second table file written (the purposes come after the destinations) fails.
            return step == SaveStep::Open && ++saves == 2;
        });
        const QList<TableProblem> problems = run.tables.SaveChangedTables(730);
        setSaveFaultHook({});
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems[0].table, TableId::Cel);
        EXPECT_TRUE(run.tables.isChanged(TableId::Cel));
        EXPECT_FALSE(run.tables.isChanged(TableId::Punkt));
        ASSERT_TRUE(QFileInfo::exists(journalPath(data)));
        const JournalContents j = readJournal(journalPath(data));
        ASSERT_EQ(j.commits.size(), 1);
        EXPECT_EQ(j.commits[0][0].table, TableId::Cel);
    }
    ProgramRun run(data.baseDir());
    EXPECT_EQ(run.opening.recovered, 1);
    EXPECT_EQ(names(run.tables.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Обучение"_s}));
    EXPECT_EQ(names(run.tables.kbm_punkt), (QStringList{u"г. Орел"_s, u"г. Тверь"_s}));
}

// A crash while a save writes the tables, at each of its writes: each table is either as the
// journal found it (its changes are replayed) or written by the save (they are not applied
// twice); nothing is lost, nothing doubled, and the journal is whole again afterwards.
TEST_F(Journal, ACrashAmongTheWritesOfASaveReplaysOnlyWhatTheFilesLack)
{
    const QString base = data.baseDir();
    std::map<QString, QByteArray> saved;
    for (TableId id : kAll)
        saved[Tables::fileName(id)] = readAll(data.path(id));
    for (int stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE(stop);
        for (const auto &[name, bytes] : saved)
            ASSERT_TRUE(writeBytes(base + name, bytes));
        QFile::remove(journalPath(data));
        {
            ProgramRun run(base);
            EXPECT_TRUE(addName(run.tables, TableId::Punkt, u"г. Орел"_s));
            EXPECT_TRUE(addName(run.tables, TableId::Cel, u"Обучение"_s));
            EXPECT_TRUE(addName(run.tables, TableId::Tema, u"Тема 12"_s));
            // The save stops for good at its `stop`-th table file: as a kill there would.
            int opened = 0;
            bool dead = false;
            setSaveFaultHook([&](SaveStep step, int) {
                if (step == SaveStep::Open && ++opened == stop)
                    dead = true;
                return dead;
            });
            EXPECT_FALSE(run.tables.SaveChangedTables(730).isEmpty());
            setSaveFaultHook({});
            // The journal's rewrite after the save failed too (the hook refused it): the journal
            // is as the crash would leave it.
        }
        ProgramRun run(base);
        EXPECT_FALSE(run.opening.setAside) << qPrintable(run.opening.message);
        EXPECT_EQ(names(run.tables.kbm_punkt), (QStringList{u"г. Орел"_s, u"г. Тверь"_s}));
        EXPECT_EQ(names(run.tables.kbm_cel), (QStringList{u"Монтаж оборудования"_s, u"Обучение"_s}));
        EXPECT_EQ(run.tables.kbm_tema.recordCount(), 1);
        EXPECT_TRUE(run.tables.SaveChangedTables(730).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(journalPath(data)));
    }
}

// A closing save that moves an old trip and its payments into the archive writes the advances
// table with the trips table: a crash at any of its writes leaves a journal that fits the tables,
// every change replayed once and the payment in the advances table or in the archive.
TEST_F(Journal, ACrashAmongTheWritesOfAClosingSaveThatArchivesKeepsTheJournal)
{
    const QString base = data.baseDir();
    const QString petrov = u"Петров П.П."_s;
    const DayCount old = toDayCount(QDate(2019, 3, 1));
    data.trip(petrov, QDate(2019, 3, 1), 3);
    Tavans issued;
    issued.sum = Money::fromRubles(1000);
    static_cast<void>(setTripAdvances(data.tables(), petrov, old, {issued}));
    data.save();
    std::map<QString, QByteArray> saved;
    for (TableId id : kAll)
        saved[Tables::fileName(id)] = readAll(data.path(id));
    const DayCount recent = toDayCount(QDate::currentDate().addDays(-3));
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE(stop);
        for (const auto &[name, bytes] : saved)
            ASSERT_TRUE(writeBytes(base + name, bytes));
        QFile::remove(journalPath(data));
        QDir(tripArchiveFolder(base)).removeRecursively();
        int opened = 0;
        {
            ProgramRun run(base);
            MemTable &kom = run.tables.kbm_kom;
            kom.append();
            kom.setString(u"fiokr", u"Сидоров С.С."_s);
            kom.setDateTime(u"datn", recent);
            kom.setDateTime(u"datk", recent);
            ASSERT_TRUE(kom.post());
            ASSERT_TRUE(run.tables.MarkTableChanged(TableId::Kom));
            // The norms are written after the advances.
            MemTable &norm = run.tables.kbm_norm;
            norm.append();
            norm.setString(u"punkt", u"г. Тверь"_s);
            ASSERT_TRUE(norm.post());
            ASSERT_TRUE(run.tables.MarkTableChanged(TableId::Norm));
            bool dead = false;
            setSaveFaultHook([&](SaveStep step, int) {
                if (step == SaveStep::Open && ++opened == stop)
                    dead = true;
                return dead;
            });
            static_cast<void>(run.tables.SaveChangedTables(730));
            setSaveFaultHook({});
        }
        ProgramRun run(base);
        EXPECT_FALSE(run.opening.setAside) << qPrintable(run.opening.message);
        run.tables.kbm_kom.setIndexName(u"first"_s);
        EXPECT_TRUE(run.tables.kbm_kom.findKey({QVariant(recent), QVariant(u"Сидоров С.С."_s)}));
        EXPECT_EQ(run.tables.kbm_norm.recordCount(), 1);
        EXPECT_EQ(allAdvanceRows(run.tables, petrov, 2019, 2019).rows.size(), 1);
        EXPECT_TRUE(run.tables.SaveChangedTables(730).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(journalPath(data)));
        if (opened < stop)
            break; // the save ran whole
        ASSERT_LT(stop, 40);
    }
}

} // namespace
} // namespace trv::test

namespace trv::test {
namespace {

// Kills at random moments of a day's work (tests/helpers/commit_loop.cpp: trips, purposes,
// reported sums with their advances, a save every 25 changes): after every kill, the next start
// holds every change that was answered "written", and none half applied (a trip's sum and its
// advance come in one commit: both or neither).
TEST(JournalKill, EveryChangeAnsweredWrittenSurvivesAKill)
{
    const int kills = qEnvironmentVariableIsSet("TRV_KILLS") ? qEnvironmentVariableIntValue("TRV_KILLS") : 300;
    const int tripsInBase =
        qEnvironmentVariableIsSet("TRV_KILL_BASE") ? qEnvironmentVariableIntValue("TRV_KILL_BASE") : 100000;
    DataFolder data;
    {
        MemTable &kom = data.tables().kbm_kom;
        for (int i = 0; i < tripsInBase; ++i) {
            kom.append();
            kom.setString(u"fiokr", u"Работник %1"_s.arg(i % 997));
            kom.setDateTime(u"datn", 40000 + i / 7);
            kom.setDateTime(u"datk", 40001 + i / 7);
            kom.setInteger(u"srok", 2);
            kom.setString(u"cel", u"Монтаж и наладка оборудования на объекте заказчика"_s);
            if (!kom.post())
                kom.cancel();
        }
        EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kom));
        ASSERT_TRUE(data.tables().SaveChangedTables(Tables::kKeepEveryTrip).isEmpty());
    }
    const QString base = data.baseDir();
    std::set<qint64> written;
    qint64 next = 0;
    int killedMidway = 0, savesSeen = 0;
    QRandomGenerator rng(1251);
    for (int k = 0; k < kills; ++k) {
        QProcess p;
        p.start(helperProgram("commit_loop"), {base, QString::number(next)});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray out;
        while (!out.contains("ready") && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ready")) << k << ": " << out.constData() << p.readAllStandardError().constData();
        QThread::usleep(rng.bounded(150000));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        out += p.readAllStandardOutput();
        ASSERT_FALSE(out.contains("refused")) << out.constData();
        ASSERT_FALSE(out.contains("aside")) << out.constData();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("ok "))
                written.insert(line.mid(3).toLongLong());
            else if (line == "saved")
                ++savesSeen;
        }
        if (!out.endsWith("\n"))
            ++killedMidway;

        // The next start, as the program makes it.
        ProgramRun run(base);
        ASSERT_FALSE(run.opening.setAside) << qPrintable(run.opening.message);
        std::set<qint64> trips, purposes, summed, paid;
        MemTable &kom = run.tables.kbm_kom;
        for (kom.first(); !kom.eof(); kom.next()) {
            const qint64 n = qint64(kom.asDateTime(u"datn")) - 60000;
            if (n < 0)
                continue;
            trips.insert(n);
            if (!kom.asCurrency(u"sum").isZero())
                summed.insert(n);
        }
        MemTable &cel = run.tables.kbm_cel;
        for (cel.first(); !cel.eof(); cel.next())
            purposes.insert(cel.asString(u"naim").mid(6).toLongLong());
        MemTable &avans = run.tables.kbm_avans;
        for (avans.first(); !avans.eof(); avans.next())
            paid.insert(qint64(avans.asDateTime(u"datn")) - 60000);
        ASSERT_EQ(kom.recordCount() - qint64(trips.size()), tripsInBase) << k;
        for (qint64 n : written) {
            if (n % 3 == 0)
                ASSERT_TRUE(trips.count(n)) << "kill " << k << ": trip " << n << " lost";
            else if (n % 3 == 1)
                ASSERT_TRUE(purposes.count(n)) << "kill " << k << ": purpose " << n << " lost";
            else
                ASSERT_TRUE(summed.count(n - 2) && paid.count(n - 2)) << "kill " << k << ": sum " << n << " lost";
        }
        ASSERT_EQ(summed, paid) << "kill " << k << ": a sum without its advance or an advance without its sum";
        // The next run goes on after whatever was written, acknowledged or not.
        qint64 last = written.empty() ? -1 : *written.rbegin();
        for (qint64 n : trips)
            last = std::max(last, n);
        for (qint64 n : purposes)
            last = std::max(last, n);
        next = last + 1;
        while (next % 3 == 2)
            ++next;
    }
    EXPECT_GT(written.size(), size_t(kills));
    EXPECT_GT(savesSeen, 0);
    std::printf("%d kills on a base of %d trips: %zu changes answered written, none lost; %d saves; %d kills "
                "cut a line of output\n",
                kills, tripsInBase, written.size(), savesSeen, killedMidway);
}

} // namespace
} // namespace trv::test

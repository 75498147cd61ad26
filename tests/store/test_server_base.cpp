// The tables on a private PostgreSQL server: the schema and its version (an older one brought
// up to the money side's tables), moving a base in and back out, loading in one snapshot,
// commits checked against the loaded row (conflicts told with who changed what), the shared
// counter, other copies following the log, a role without write rights, and the server going
// away mid-session.
#include "platform/daycount.h"
#include "store/advances.h"
#include "store/server_base.h"
#include "store/tables.h"
#include "store/trip.h"
#include "store/trip_archive.h"
#include "store/work_calendar.h"

#include "tests/support/fixture_base.h"
#include "tests/support/helper_program.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pg_server.h"
#include "tests/support/small_disk.h"
#include "tests/support/table_announcements.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace trv;
using test::DataFolder;
using test::PgServer;

namespace {

PgServer *server = nullptr;
int databases = 0;

// One running copy of the program on the shared base: its tables loaded from the server.
struct Clerk
{
    explicit Clerk(const PgParams &p)
        : base(p)
        , tables(QDir::tempPath())
    {
        opened = base.open();
        if (opened)
            return;
        tables.attachServer(&base);
        loaded = tables.loadFromServer();
        tables.setCommitFailureHandler([this](TableId, const QString &m, bool lost) {
            failures << m;
            wasLost = lost;
        });
    }
    ~Clerk() { tables.attachServer(nullptr); }
    bool ready() const { return !opened && !loaded; }

    ServerBase base;
    Tables tables;
    std::optional<QString> opened;
    std::optional<QString> loaded;
    QStringList failures;
    bool wasLost = false;
    test::MessageRecorder messages;
};

Tkom tripOf(const QString &fiokr, QDate datn, int srok = 2)
{
    Tkom t;
    t.fiokr = fiokr;
    t.otdel = u"ОГТ"_s;
    t.punktorgp = u"г. Тверь, АО \"Тверьмаш\""_s;
    t.punktorgk = t.punktorgp;
    t.punkts = u"г. Тверь"_s;
    t.orgs = u"АО \"Тверьмаш\""_s;
    t.srok = quint8(srok);
    t.datn = toDayCount(datn);
    t.datk = toDayCount(datn.addDays(srok - 1));
    t.cel = u"Наладка оборудования"_s;
    t.tema = u"12"_s;
    return t;
}

// Every row of a table as the server's text of its values, in index order.
QList<QStringList> rowsOf(MemTable &t)
{
    QList<QStringList> out;
    t.setIndexName(u"first"_s);
    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        for (int i = 0; i < t.fieldDefs().size(); ++i)
            row << ServerBase::toParam(t.fieldDefs()[i].type, t.value(i)).toString();
        out << row;
    }
    return out;
}

// A payment of a trip.
Tavans payment(AdvanceKind vid, qint64 units, QDate datv)
{
    Tavans a;
    a.vid = vid;
    a.sum = Money::fromUnits(units);
    a.datv = toDayCount(datv);
    a.nomko = u"12"_s;
    return a;
}

// A norm row: the general norm has no destination.
void putNorm(Tables &tables, const QString &punkt, int zagr, qint64 sut)
{
    MemTable &t = tables.kbm_norm;
    t.append();
    t.setString(u"punkt", punkt);
    t.setInteger(t.fieldIndex(u"zagr"), zagr);
    t.setCurrency(t.fieldIndex(u"sut"), Money::fromUnits(sut));
    t.setCurrency(t.fieldIndex(u"kvart"), Money::fromUnits(sut * 2));
    t.setInteger(t.fieldIndex(u"odnodn"), 0);
    ASSERT_TRUE(t.post());
}

bool hasTrip(Tables &t, const QString &fiokr, QDate datn)
{
    return FindTrip(t, fiokr, toDayCount(datn)) >= 0;
}

class ServerBaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new PgServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->ok())
            GTEST_SKIP() << "PostgreSQL cannot start here: " << server->whyNot().toStdString();
        db = u"trv_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
    }
    PgParams params(const QString &user = u"trv"_s) const { return server->params(db, user); }
    QString db;
};

TEST_F(ServerBaseTest, MovesABaseInAndBackOutWithEveryRow)
{
    DataFolder data;
    data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
        .employee(u"Петров П.П."_s, u"Петров Петр\tПетрович"_s, u"18\\"_s)
        .topic(u"Ремонт"_s, u"12"_s)
        .topic(u"Без кода"_s)
        .name(TableId::Punkt, u"г. Тверь"_s)
        .name(TableId::Org, u"АО \"Тверьмаш\"; 'кавычки' \\N"_s)
        .expense(u"Суточные"_s, Money::fromUnits(7000000))
        .expense(u"Проезд"_s);
    test::TripRow r(u"Иванов И.И."_s, QDate(2024, 3, 1), 3);
    r.sum = Money::fromUnits(12345678);
    r.datot = toDayCount(QDate(2024, 3, 5)) + 0.5416666666666666;
    r.nomk = u"000017"_s;
    r.dat_kom = QDate(2024, 2, 28);
    data.trip(r).trip(u"Петров П.П."_s, QDate(2019, 1, 1)); // older than any retention: still moved
    // The money side: two payments of a trip, the two general norms and an exception, two days
    // of the calendar.
    Tables &money = data.tables();
    EXPECT_TRUE(setTripAdvances(money, u"Иванов И.И."_s, toDayCount(QDate(2024, 3, 1)),
                                {payment(AdvanceKind::Issued, 50000000, QDate(2024, 2, 29)),
                                 payment(AdvanceKind::Returned, 1230000, QDate(2024, 3, 6))}));
    putNorm(money, QString(), 0, 7000000);
    putNorm(money, QString(), 1, 25000000);
    putNorm(money, u"г. Тверь"_s, 0, 9000000);
    ASSERT_TRUE(money.MarkTableChanged(TableId::Norm));
    ASSERT_TRUE(
        setCalendarDays(money.kbm_kalend, {{QDate(2024, 4, 27), true, u"перенос"_s}, {QDate(2024, 4, 29), false, {}}}));
    ASSERT_TRUE(money.MarkTableChanged(TableId::Kalend));
    data.save();

    ServerBase base(params());
    ASSERT_FALSE(base.open());
    ASSERT_FALSE(moveBaseToServer(data.baseDir(), base));
    QList<qint64> counts;
    ASSERT_FALSE(base.rowCounts(counts));
    EXPECT_EQ(counts, (QList<qint64>{2, 2, 1, 1, 2, 0, 0, 0, 2, 2, 3, 2}));

    // A second move into the same database is refused and changes nothing.
    const std::optional<QString> again = moveBaseToServer(data.baseDir(), base);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->contains(u"не пуста"_s)) << again->toStdString();
    ASSERT_FALSE(base.rowCounts(counts));
    EXPECT_EQ(counts.first(), 2);

    // Out into a folder, and the files read back equal the originals.
    test::TempDir out;
    const QString folder = out.file(u"Выгрузка"_s);
    ASSERT_FALSE(exportBaseToFolder(base, folder));
    Tables back(folder);
    for (int i = 0; i < kAllTableCount; ++i) {
        ASSERT_FALSE(back.LoadTable(TableId(i)));
        EXPECT_EQ(rowsOf(back.table(TableId(i))), rowsOf(data.tables().table(TableId(i)))) << i;
    }
    // A folder that holds table files is refused; the files stay as they were.
    const QByteArray before = [&] {
        QFile f(back.filePath(TableId::Kom));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const std::optional<QString> refused = exportBaseToFolder(base, folder);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(u"уже есть файлы таблиц"_s));
    QFile f(back.filePath(TableId::Kom));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ServerBaseTest, RefusesASchemaNewerThanItReads)
{
    {
        ServerBase base(params());
        ASSERT_FALSE(base.open());
    }
    ASSERT_TRUE(server->admin(db, u"UPDATE trv_schema SET version = 99"_s));
    ServerBase base(params());
    const std::optional<QString> e = base.open();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->contains(u"более новой версией программы"_s)) << e->toStdString();
    EXPECT_TRUE(e->contains(u"99"_s));
}

// A database of the first schema version (the nine tables only): its rows stay, the money
// side's tables and the archive of old trips come empty, once however many copies open it; a role that may not create
// tables is told so and leaves the database as it was.
TEST_F(ServerBaseTest, AnOlderSchemaGainsTheMoneySideTablesAndKeepsItsRows)
{
    {
        Clerk owner(params());
        ASSERT_TRUE(owner.ready());
        Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
        ASSERT_TRUE(WriteTrip(owner.tables, owner.messages, kWriteTripAppend, t, t.datn));
    }
    ASSERT_TRUE(server->admin(db, u"DROP TABLE avans, norm, kalend, kom_arch, avans_arch"_s));
    ASSERT_TRUE(server->admin(db, u"DELETE FROM trv_schema WHERE version > 1"_s));
    ASSERT_TRUE(server->admin(db, u"CREATE ROLE clerk LOGIN"_s));
    ASSERT_TRUE(server->admin(db, u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO clerk"_s));
    {
        ServerBase base(params(u"clerk"_s));
        const std::optional<QString> e = base.open();
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->contains(u"не удалось перевести на версию схемы %1"_s.arg(ServerBase::kSchemaVersion)))
            << e->toStdString();
        EXPECT_TRUE(e->contains(u"CREATE"_s));
    }
    ASSERT_TRUE(server->admin(
        db,
        u"DO $$ BEGIN IF (SELECT max(version) FROM trv_schema) <> 1 OR to_regclass('avans') IS NOT NULL THEN RAISE 'changed'; END IF; END $$"_s));

    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready()) << a.opened.value_or(a.loaded.value_or(QString())).toStdString();
    ASSERT_TRUE(b.ready());
    QList<qint64> counts;
    ASSERT_FALSE(a.base.rowCounts(counts));
    EXPECT_EQ(counts, (QList<qint64>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(server->admin(
        db,
        u"DO $$ BEGIN IF (SELECT count(*) FROM trv_schema WHERE version = %1) <> 1 OR to_regclass('kom_arch') IS NULL OR to_regclass('avans_arch') IS NULL THEN RAISE 'twice'; END IF; END $$"_s
            .arg(ServerBase::kSchemaVersion)));
}

// The money side on the server: each change is one commit checked against the loaded rows,
// followed by the other copies; a trip's corrected start date moves its payments in the trip's
// own commit; a conflict is refused with what was changed, and the rows go back.
TEST_F(ServerBaseTest, TheMoneySideIsCommittedFollowedAndCheckedLikeTheTrips)
{
    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready() && b.ready());
    Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn));
    EXPECT_TRUE(setTripAdvances(a.tables, t.fiokr, t.datn,
                                {payment(AdvanceKind::Issued, 30000000, QDate(2025, 4, 4)),
                                 payment(AdvanceKind::PaidOut, 450000, QDate(2025, 4, 11))}));
    putNorm(a.tables, QString(), 0, 7000000);
    putNorm(a.tables, QString(), 1, 25000000);
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Norm));
    ASSERT_TRUE(setCalendarDays(a.tables.kbm_kalend, {{QDate(2025, 5, 2), false, u"перенос"_s}}));
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Kalend));
    EXPECT_TRUE(a.failures.isEmpty()) << a.failures.join(u'\n').toStdString();

    b.tables.applyRemoteChanges();
    for (TableId id : {TableId::Kom, TableId::Avans, TableId::Norm, TableId::Kalend})
        EXPECT_EQ(rowsOf(b.tables.table(id)), rowsOf(a.tables.table(id))) << int(id);
    ASSERT_EQ(tripAdvances(b.tables, t.fiokr, t.datn).size(), 2);

    // The norms written anew at B, row by row: the general ones, which have no destination, are
    // found on the server too.
    MemTable &norms = b.tables.kbm_norm;
    for (norms.first(); !norms.eof();)
        norms.remove();
    putNorm(b.tables, QString(), 0, 8000000);
    putNorm(b.tables, QString(), 1, 25000000);
    ASSERT_TRUE(b.tables.MarkTableChanged(TableId::Norm)) << b.failures.join(u'\n').toStdString();
    a.tables.applyRemoteChanges();
    EXPECT_EQ(rowsOf(a.tables.kbm_norm), rowsOf(norms));

    // The start date corrected at B: the trip and its payments move in one commit.
    const DayCount old = t.datn;
    t.datn = toDayCount(QDate(2025, 4, 8));
    t.datk = t.datn + 1;
    ASSERT_TRUE(WriteTrip(b.tables, b.messages, kWriteTripUpdate, t, old));
    EXPECT_TRUE(tripAdvances(b.tables, t.fiokr, old).isEmpty());
    a.tables.applyRemoteChanges();
    EXPECT_EQ(tripAdvances(a.tables, t.fiokr, t.datn).size(), 2);
    EXPECT_TRUE(tripAdvances(a.tables, t.fiokr, old).isEmpty());

    // Both change the calendar; the second is refused, told what changed, and has the server's rows.
    ASSERT_TRUE(setCalendarDays(a.tables.kbm_kalend, {{QDate(2025, 5, 2), false, u"перенос с субботы"_s}}));
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Kalend));
    ASSERT_TRUE(setCalendarDays(b.tables.kbm_kalend, {{QDate(2025, 5, 2), true, {}}}));
    EXPECT_FALSE(b.tables.MarkTableChanged(TableId::Kalend));
    ASSERT_EQ(b.failures.size(), 1);
    EXPECT_TRUE(b.failures[0].contains(u"производственный календарь"_s)) << b.failures[0].toStdString();
    b.tables.applyRemoteChanges();
    EXPECT_EQ(calendarDays(b.tables.kbm_kalend), calendarDays(a.tables.kbm_kalend));

    // What each copy holds is what a fresh copy reads from the server.
    Clerk c(params());
    ASSERT_TRUE(c.ready());
    for (int i = 0; i < kAllTableCount; ++i)
        EXPECT_EQ(rowsOf(a.tables.table(TableId(i))), rowsOf(c.tables.table(TableId(i)))) << i;

    // A restore puts back the money side as it was written out, and the other copies read it.
    test::TempDir out;
    const QString folder = out.file(u"Копия"_s);
    ASSERT_FALSE(exportBaseToFolder(c.base, folder));
    ASSERT_TRUE(QFileInfo::exists(folder + u"/Авансы.dbm"_s));
    EXPECT_TRUE(setTripAdvances(a.tables, t.fiokr, t.datn, {}));
    ASSERT_TRUE(tripAdvances(a.tables, t.fiokr, t.datn).isEmpty());
    Tables saved(folder);
    for (int i = 0; i < kAllTableCount; ++i)
        ASSERT_FALSE(saved.LoadTable(TableId(i))) << i;
    ASSERT_FALSE(c.base.replaceAll(saved));
    a.tables.applyRemoteChanges();
    b.tables.applyRemoteChanges();
    EXPECT_EQ(tripAdvances(a.tables, t.fiokr, t.datn).size(), 2);
    for (int i = 0; i < kAllTableCount; ++i)
        EXPECT_EQ(rowsOf(b.tables.table(TableId(i))), rowsOf(saved.table(TableId(i)))) << i;
}

// The retention on a shared base: the trips older than it go into the server's archive and
// leave the trips table in one transaction with their advances, every copy follows, and the
// archive goes out as the yearly files of the file mode, comes in with a moved base and back
// with a restore.
TEST_F(ServerBaseTest, RetentionArchivesOldTripsOnTheServerAndTheArchiveTravelsWithTheBase)
{
    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready() && b.ready());
    const QDate recent = QDate::currentDate().addDays(-10);
    Tkom old1 = tripOf(u"Иванов И.И."_s, QDate(2019, 3, 4));
    Tkom old2 = tripOf(u"Петров П.П."_s, QDate(2020, 5, 5));
    Tkom kept = tripOf(u"Иванов И.И."_s, recent);
    for (Tkom *t : {&old1, &old2, &kept})
        ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, *t, t->datn));
    EXPECT_TRUE(
        setTripAdvances(a.tables, old1.fiokr, old1.datn, {payment(AdvanceKind::Issued, 10000000, QDate(2019, 3, 1))}));
    EXPECT_TRUE(setTripAdvances(a.tables, kept.fiokr, kept.datn, {payment(AdvanceKind::Issued, 20000000, recent)}));
    EXPECT_TRUE(setTripAdvances(a.tables, old2.fiokr, old2.datn,
                                {payment(AdvanceKind::Issued, 30000000, QDate(2020, 5, 1)),
                                 payment(AdvanceKind::Returned, 5000000, QDate(2020, 5, 20))}));
    const Money balanceBefore = previousBalance(a.tables, kept.fiokr, kept.datn);
    ASSERT_EQ(balanceBefore, Money::fromUnits(10000000));
    b.tables.applyRemoteChanges();
    ASSERT_EQ(b.tables.kbm_kom.recordCount(), 3);

    // At A's close: nothing left to save but the retention.
    EXPECT_TRUE(a.tables.SaveChangedTables(730).isEmpty());
    EXPECT_EQ(a.tables.kbm_kom.recordCount(), 1);
    EXPECT_TRUE(hasTrip(a.tables, kept.fiokr, recent));
    EXPECT_EQ(a.tables.kbm_avans.recordCount(), 1);
    EXPECT_EQ(b.tables.applyRemoteChanges(), (QList<TableId>{TableId::Kom, TableId::Avans}));
    for (TableId id : {TableId::Kom, TableId::Avans})
        EXPECT_EQ(rowsOf(b.tables.table(id)), rowsOf(a.tables.table(id))) << int(id);
    // The archive is read where the file mode reads it (the search, the registers), at B too.
    ArchivedTrips seen = readArchivedTrips(b.tables.kbm_kom, b.tables.archiveBaseDir(), 2019, 2020);
    EXPECT_TRUE(seen.problems.isEmpty());
    ASSERT_EQ(seen.trips.size(), 2);
    EXPECT_EQ(seen.trips[0].fiokr.str(), old1.fiokr.str());
    EXPECT_EQ(seen.trips[1].cel, old2.cel);
    // The payments of the archived trips are kept with them, and read back there too.
    PgResult kept2 = a.base.connection().exec("SELECT count(*), sum(sum) FROM avans_arch");
    ASSERT_TRUE(kept2);
    EXPECT_EQ(kept2.integer(0, 0), 3);
    EXPECT_EQ(kept2.integer(0, 1), 45000000);
    EXPECT_EQ(a.tables.lastArchivedUnsettled(), 2);
    EXPECT_EQ(previousBalance(b.tables, kept.fiokr, kept.datn), balanceBefore);
    const AdvanceRows archivedRows = allAdvanceRows(b.tables, QString(), 2019, 2020);
    EXPECT_TRUE(archivedRows.problems.isEmpty());
    EXPECT_EQ(archivedRows.rows.size(), 3);

    // Nothing old is left: the next close changes nothing.
    EXPECT_TRUE(b.tables.SaveChangedTables(730).isEmpty());
    EXPECT_TRUE(a.tables.applyRemoteChanges().isEmpty());

    // Out: the archive as yearly files beside the tables, each trip as it was.
    test::TempDir out;
    const QString folder = out.file(u"Выгрузка"_s);
    ASSERT_FALSE(exportBaseToFolder(a.base, folder));
    EXPECT_EQ(tripArchiveYears(folder), (QList<int>{2019, 2020}));
    MemTable arch(u"kbm_kom"_s);
    ASSERT_FALSE(loadTripArchive(folder, 2019, arch));
    ASSERT_EQ(arch.recordCount(), 1);
    EXPECT_EQ(TripFromRow(arch).cel, old1.cel);
    EXPECT_EQ(TripFromRow(arch).nomk, old1.nomk);
    EXPECT_EQ(advanceArchiveYears(folder), (QList<int>{2019, 2020}));
    MemTable paid(u"kbm_avans"_s);
    ASSERT_FALSE(loadAdvanceArchive(folder, 2020, paid));
    EXPECT_EQ(paid.recordCount(), 2);
    const std::optional<QString> again = exportBaseToFolder(a.base, folder);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->contains(u"Командировки-2019.dbm"_s)) << again->toStdString();

    // In: a moved base brings its archive along.
    const QString db2 = db + u"_moved"_s;
    ASSERT_TRUE(server->createDatabase(db2));
    ServerBase moved(server->params(db2));
    ASSERT_FALSE(moved.open());
    ASSERT_FALSE(moveBaseToServer(folder, moved));
    Tables loaded(QDir::tempPath());
    MemTable movedArchive(u"kbm_kom"_s), movedPayments(u"kbm_avans"_s);
    ASSERT_FALSE(moved.loadAll(loaded, false, &movedArchive, &movedPayments));
    EXPECT_EQ(movedArchive.recordCount(), 2);
    EXPECT_EQ(movedPayments.recordCount(), 3);
    EXPECT_EQ(loaded.kbm_kom.recordCount(), 1);

    // Back: a restore replaces the archive too.
    ASSERT_TRUE(server->admin(db, u"DELETE FROM kom_arch"_s));
    ASSERT_TRUE(server->admin(db, u"DELETE FROM avans_arch"_s));
    Tables saved(folder);
    for (int i = 0; i < kAllTableCount; ++i)
        ASSERT_FALSE(saved.LoadTable(TableId(i))) << i;
    ASSERT_FALSE(a.base.replaceAll(saved));
    MemTable restored(u"kbm_kom"_s), restoredPayments(u"kbm_avans"_s);
    Tables check(QDir::tempPath());
    ASSERT_FALSE(b.base.loadAll(check, false, &restored, &restoredPayments));
    EXPECT_EQ(rowsOf(restored), rowsOf(movedArchive));
    EXPECT_EQ(rowsOf(restoredPayments), rowsOf(movedPayments));

    // Thousands of trips at once: every copy reads the base again instead of following each.
    ASSERT_TRUE(server->admin(
        db,
        u"INSERT INTO kom (fiokr, datn, datk, srok) SELECT 'Сидоров ' || g, 40000 + g, 40000 + g, 1 FROM generate_series(1, 2500) g"_s));
    Clerk c(params());
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(c.tables.kbm_kom.recordCount(), 2501);
    EXPECT_TRUE(c.tables.SaveChangedTables(730).isEmpty());
    EXPECT_EQ(c.tables.kbm_kom.recordCount(), 1);
    b.tables.applyRemoteChanges();
    EXPECT_EQ(rowsOf(b.tables.kbm_kom), rowsOf(c.tables.kbm_kom));
    MemTable all(u"kbm_kom"_s);
    ASSERT_FALSE(c.base.loadAll(check, false, &all));
    EXPECT_EQ(all.recordCount(), 2502);
    // B's copy of the archive follows the change.
    EXPECT_EQ(readArchivedTrips(b.tables.kbm_kom, b.tables.archiveBaseDir(), 2009, 2020).trips.size(), 2502);
}

TEST_F(ServerBaseTest, TwoClerksFollowEachOtherAndConflictsAreRefused)
{
    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready()) << a.opened.value_or(a.loaded.value_or(QString())).toStdString();
    ASSERT_TRUE(b.ready());
    test::TableAnnouncements heardAtB(b.tables);

    // A trip added at one copy appears at the other, announced there as its own changes are.
    Tkom trip = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, trip, trip.datn));
    EXPECT_EQ(b.tables.applyRemoteChanges(), QList<TableId>{TableId::Kom});
    EXPECT_EQ(heardAtB.heard, QList<TableId>{TableId::Kom});
    ASSERT_TRUE(hasTrip(b.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));

    // Both correct it; the second, made on the row as it was loaded, is refused and undone.
    Tkom first = trip;
    first.cel = u"Приемка изделий"_s;
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripUpdate, first, trip.datn));
    Tkom second = trip;
    second.srok = 5;
    second.cel = u"Монтаж"_s;
    EXPECT_FALSE(WriteTrip(b.tables, b.messages, kWriteTripUpdate, second, trip.datn));
    EXPECT_EQ(heardAtB.count(TableId::Kom), 2) << "the trip put back is announced once";
    ASSERT_EQ(b.failures.size(), 1);
    EXPECT_TRUE(b.failures[0].contains(
        u"Пользователь \"trv\" тем временем изменил командировку сотрудника Иванов И.И. с 07.04.2025"_s))
        << b.failures[0].toStdString();
    EXPECT_FALSE(b.wasLost);
    FindTrip(b.tables, u"Иванов И.И."_s, trip.datn);
    EXPECT_EQ(TripFromRow(b.tables.kbm_kom).cel, trip.cel.str()); // the refused change is undone
    b.tables.applyRemoteChanges();
    FindTrip(b.tables, u"Иванов И.И."_s, trip.datn);
    EXPECT_EQ(TripFromRow(b.tables.kbm_kom).cel, u"Приемка изделий"_s);

    // A trip deleted at one copy and corrected at the other: the correction is refused.
    MemTable &ka = a.tables.kbm_kom;
    ASSERT_GE(FindTrip(a.tables, u"Иванов И.И."_s, trip.datn), 0);
    ka.remove();
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Kom));
    Tkom third = first;
    third.srok = 4;
    EXPECT_FALSE(WriteTrip(b.tables, b.messages, kWriteTripUpdate, third, trip.datn));
    ASSERT_EQ(b.failures.size(), 2);
    EXPECT_TRUE(b.failures[1].contains(u"удалил командировку"_s)) << b.failures[1].toStdString();
    b.tables.applyRemoteChanges();
    EXPECT_FALSE(hasTrip(b.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));

    // Two copies adding the same trip: the second is told who added it first.
    Tkom same = tripOf(u"Петров П.П."_s, QDate(2025, 5, 1));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, same, same.datn));
    EXPECT_FALSE(WriteTrip(b.tables, b.messages, kWriteTripAppend, same, same.datn));
    ASSERT_EQ(b.failures.size(), 3);
    EXPECT_TRUE(b.failures[2].contains(u"уже добавил"_s)) << b.failures[2].toStdString();

    // A deleted reference entry vanishes at the other copy.
    MemTable &pa = a.tables.kbm_punkt;
    pa.append();
    pa.setString(u"naim", u"г. Тверь"_s);
    ASSERT_TRUE(pa.post());
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Punkt));
    b.tables.applyRemoteChanges();
    ASSERT_EQ(b.tables.kbm_punkt.recordCount(), 1);
    ASSERT_TRUE(pa.findKey({u"г. Тверь"_s}));
    pa.remove();
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Punkt));
    EXPECT_EQ(b.tables.applyRemoteChanges(), QList<TableId>{TableId::Punkt});
    EXPECT_EQ(b.tables.kbm_punkt.recordCount(), 0);

    // What each copy holds is what the server holds.
    Clerk c(params());
    ASSERT_TRUE(c.ready());
    b.tables.applyRemoteChanges();
    for (int i = 0; i < kTableCount; ++i) {
        EXPECT_EQ(rowsOf(a.tables.table(TableId(i))), rowsOf(c.tables.table(TableId(i)))) << i;
        EXPECT_EQ(rowsOf(b.tables.table(TableId(i))), rowsOf(c.tables.table(TableId(i)))) << i;
    }
}

TEST_F(ServerBaseTest, TheCounterGivesEachTripItsOwnNumberInTheInsertsTransaction)
{
    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready() && b.ready());
    ASSERT_TRUE(server->admin(db, u"UPDATE trv_settings SET value = '41' WHERE key = 'num'"_s));
    std::set<QString> numbers;
    for (int i = 0; i < 6; ++i) {
        Clerk &who = i % 2 ? b : a;
        Tkom t = tripOf(u"Сидоров С.С."_s, QDate(2025, 6, 1).addDays(i));
        t.nomk = u"1"_s; // what this copy's own counter would have given
        who.tables.takeNumberInNextCommit();
        ASSERT_TRUE(WriteTrip(who.tables, who.messages, kWriteTripAppend, t, t.datn));
        numbers.insert(t.nomk.str());
        FindTrip(who.tables, t.fiokr, t.datn);
        EXPECT_EQ(TripFromRow(who.tables.kbm_kom).nomk, t.nomk.str()); // the memory row carries it too
    }
    EXPECT_EQ(numbers, (std::set<QString>{u"41"_s, u"42"_s, u"43"_s, u"44"_s, u"45"_s, u"46"_s}));
    SharedSettings s;
    ASSERT_FALSE(a.base.readShared(s));
    EXPECT_EQ(s.num, 47);

    // A refused insert takes no number.
    Tkom dup = tripOf(u"Сидоров С.С."_s, QDate(2025, 6, 1));
    b.tables.takeNumberInNextCommit();
    b.tables.applyRemoteChanges();
    Clerk c(params());
    ASSERT_TRUE(c.ready());
    c.tables.kbm_kom.emptyTable(); // as if it had not seen the trip yet
    c.tables.takeNumberInNextCommit();
    EXPECT_FALSE(WriteTrip(c.tables, c.messages, kWriteTripAppend, dup, dup.datn));
    ASSERT_FALSE(a.base.readShared(s));
    EXPECT_EQ(s.num, 47);
}

// The counter a move carries: the folder's own when it is past the moved trips' numbers, else the
// highest of them plus one; the start's check raises a counter set back, and a role that only
// reads leaves it as it is.
TEST_F(ServerBaseTest, AMovedBaseKeepsItsCounterPastItsTripsNumbers)
{
    DataFolder data;
    test::TripRow r(u"Иванов И.И."_s, QDate(2024, 3, 1));
    r.nomk = u" 60063"_s;
    test::TripRow typed(u"Петров П.П."_s, QDate(2024, 3, 1));
    typed.nomk = u"999-А"_s; // not a number of the counter's
    data.trip(r).trip(typed);
    data.save();
    const struct
    {
        int folderCounter;
        qint64 carried;
    } cases[] = {{1, 60064}, {70000, 70000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folderCounter);
        db = u"trv_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
        ServerBase base(params());
        ASSERT_FALSE(base.open());
        ASSERT_FALSE(moveBaseToServer(data.baseDir(), base, c.folderCounter));
        SharedSettings s;
        ASSERT_FALSE(base.readShared(s));
        EXPECT_EQ(s.num, c.carried);
    }
    ASSERT_TRUE(server->admin(db, u"UPDATE trv_settings SET value = '5' WHERE key = 'num'"_s));
    ASSERT_TRUE(server->admin(db, u"CREATE ROLE counter_reader LOGIN"_s));
    ASSERT_TRUE(server->admin(db, u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO counter_reader"_s));
    ServerBase reader(params(u"counter_reader"_s));
    ASSERT_FALSE(reader.open());
    int num = 0;
    ASSERT_FALSE(reader.raiseCounterPastTrips(num));
    EXPECT_EQ(num, 5);
    ServerBase writer(params());
    ASSERT_FALSE(writer.open());
    ASSERT_FALSE(writer.raiseCounterPastTrips(num));
    EXPECT_EQ(num, 60064);
}

TEST_F(ServerBaseTest, ARoleWithoutWriteRightsIsToldAndNothingChanges)
{
    {
        Clerk owner(params());
        ASSERT_TRUE(owner.ready());
    }
    ASSERT_TRUE(server->admin(db, u"CREATE ROLE reader LOGIN"_s));
    ASSERT_TRUE(server->admin(db, u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader"_s));
    Clerk r(params(u"reader"_s));
    ASSERT_TRUE(r.ready()) << r.opened.value_or(r.loaded.value_or(QString())).toStdString();
    Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    EXPECT_FALSE(WriteTrip(r.tables, r.messages, kWriteTripAppend, t, t.datn));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures[0].contains(
        u"У пользователя \"reader\" нет права изменять данные командировки сотрудника Иванов И.И."_s))
        << r.failures[0].toStdString();
    EXPECT_EQ(r.tables.kbm_kom.recordCount(), 0);
    QList<qint64> counts;
    ASSERT_FALSE(r.base.rowCounts(counts));
    EXPECT_EQ(counts[1], 0);
    // Its close leaves the retention to those who may write: no message, nothing moved.
    ASSERT_TRUE(server->admin(db, u"INSERT INTO kom (fiokr, datn, srok) VALUES ('Петров П.П.', 40000, 1)"_s));
    EXPECT_TRUE(r.tables.SaveChangedTables(730).isEmpty());
    ASSERT_FALSE(r.base.rowCounts(counts));
    EXPECT_EQ(counts[1], 1);
}

TEST_F(ServerBaseTest, AConflictSaysWhatTheOtherClerkChangedAndARenameNamesTheNewName)
{
    Clerk a(params());
    Clerk b(params());
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(b.ready());
    Tkom trip = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, trip, trip.datn));
    MemTable &sa = a.tables.kbm_sotr;
    sa.append();
    sa.setString(u"fiokr", u"Абрамов Д.Б."_s);
    sa.setString(u"tabn", u"7"_s);
    ASSERT_TRUE(sa.post());
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Sotr));
    MemTable &ta = a.tables.kbm_tema;
    ta.append();
    ta.setString(u"naim", u"Ремонт"_s);
    ta.setString(u"kod", u"12"_s);
    ASSERT_TRUE(ta.post());
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Tema));
    b.tables.applyRemoteChanges();

    // A changes the trip's purpose and end; B's correction of the trip as loaded is refused,
    // told with what A changed.
    Tkom first = trip;
    first.cel = u"Приемка изделий"_s;
    first.nomk = u"15"_s;
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripUpdate, first, trip.datn));
    Tkom second = trip;
    second.srok = 5;
    EXPECT_FALSE(WriteTrip(b.tables, b.messages, kWriteTripUpdate, second, trip.datn));
    ASSERT_EQ(b.failures.size(), 1);
    EXPECT_TRUE(b.failures[0].contains(
        u" Изменено: цель: «Наладка оборудования» → «Приемка изделий»; номер удостоверения: (пусто) → «15»."_s))
        << b.failures[0].toStdString();

    // A renames the employee and deletes the topic; B, who followed, knows only the old keys
    // (a dialog opened before): told who changed the employee and to which name, who deleted
    // the topic.
    ASSERT_TRUE(sa.findKey({u"Абрамов Д.Б."_s}));
    sa.edit();
    sa.setString(u"fiokr", u"Абрамов Д.В."_s);
    ASSERT_TRUE(sa.post());
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Sotr));
    ASSERT_TRUE(ta.findKey({u"Ремонт"_s}));
    ta.remove();
    ASSERT_TRUE(a.tables.MarkTableChanged(TableId::Tema));
    b.tables.applyRemoteChanges();
    const QString renamed = b.base.missingMeanwhile(TableId::Sotr, {u"Абрамов Д.Б."_s, {}, {}, {}, {}});
    EXPECT_TRUE(renamed.startsWith(u"Пользователь \"trv\" тем временем изменил сотрудника Абрамов Д.Б. ("_s))
        << renamed.toStdString();
    EXPECT_TRUE(renamed.contains(u"). Изменено: фамилия и инициалы: «Абрамов Д.Б.» → «Абрамов Д.В.». Ваше"_s))
        << renamed.toStdString();
    const QString deleted = b.base.missingMeanwhile(TableId::Tema, {{}, u"Ремонт"_s});
    EXPECT_TRUE(deleted.startsWith(u"Пользователь \"trv\" тем временем удалил тему \"Ремонт\" ("_s))
        << deleted.toStdString();
    EXPECT_FALSE(deleted.contains(u"Изменено"_s));
}

TEST_F(ServerBaseTest, ASaveOnALockHeldElsewhereIsRefusedAsBusyAndWorksWhenTriedAgain)
{
    PgParams p = params();
    p.lockTimeoutMs = 300;
    Clerk a(p);
    ASSERT_TRUE(a.ready());
    // Another session holds the writers' lock, as an administrator's psql with
    // pg_advisory_lock(2929) does; it lets go after ten seconds at the latest, or when told.
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    std::thread holder([&] {
        PgConnection c;
        const bool ok = c.open(params()) && c.execOk("SELECT pg_advisory_lock(2929)");
        std::unique_lock lock(m);
        held = ok;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    });
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; });
    }
    ASSERT_TRUE(held);
    Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    const bool stored = WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_FALSE(stored) << "the save waited until the lock was let go";
    ASSERT_EQ(a.failures.size(), 1);
    EXPECT_TRUE(a.failures[0].startsWith(
        u"Изменение не сохранено: база данных занята — нужные данные заблокированы другим пользователем или администратором дольше 1 с."_s))
        << a.failures[0].toStdString();
    EXPECT_TRUE(a.failures[0].contains(u"сохраните их еще раз"_s));
    EXPECT_FALSE(a.wasLost);
    EXPECT_FALSE(hasTrip(a.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));
    // The connection stays usable: saved again once the lock is free, the trip goes in.
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn)) << a.failures.join(u'\n').toStdString();
    Clerk b(params());
    ASSERT_TRUE(b.ready());
    EXPECT_TRUE(hasTrip(b.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));
}

TEST_F(ServerBaseTest, AFullServerDiskIsToldAsSuchAndAStatementAfterAFailureKeepsItsCause)
{
    // The first failure of a transaction is what is told; the refusals that follow it in the
    // same transaction ("current transaction is aborted") are not.
    {
        PgConnection c;
        ASSERT_TRUE(c.open(params()));
        ASSERT_TRUE(c.execOk("BEGIN"));
        EXPECT_FALSE(c.execOk("SELECT 1 / 0"));
        const PgResult echo = c.exec("SELECT 1");
        EXPECT_FALSE(echo.ok());
        EXPECT_EQ(c.errorState(), u"22012"_s);
        EXPECT_EQ(echo.sqlState(), u"22012"_s);
        EXPECT_EQ(c.error(), echo.error());
        ASSERT_TRUE(c.execOk("ROLLBACK"));
    }
    Clerk a(params());
    ASSERT_TRUE(a.ready());
    // The trips live on a disk of 64 KiB that something else has filled: the server answers
    // an insert with SQLSTATE 53100 ("could not extend file ...").
    const QString space = server->host() + u"/space_"_s + db;
    test::SmallDisk disk(space);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QFileInfo owner(server->host());
    ASSERT_EQ(::chown(QFile::encodeName(space).constData(), owner.ownerId(), owner.groupId()), 0);
    ASSERT_TRUE(server->admin(db, u"CREATE TABLESPACE small_%1 LOCATION '%2'"_s.arg(db, space)));
    ASSERT_TRUE(server->admin(db, u"ALTER TABLE kom SET TABLESPACE small_%1"_s.arg(db)));
    ASSERT_TRUE(server->admin(db, u"ALTER INDEX kom_datn_fiokr_key SET TABLESPACE small_%1"_s.arg(db)));
    ASSERT_TRUE(server->admin(db, u"CREATE TABLE filler (t text) TABLESPACE small_%1"_s.arg(db)));
    ASSERT_TRUE(server->admin(db, u"ALTER TABLE filler ALTER t SET STORAGE PLAIN"_s));
    int rows = 0;
    while (rows < 500 && server->admin(db, u"INSERT INTO filler SELECT string_agg(md5(random()::text), '') FROM "
                                           "generate_series(1, 40)"_s))
        ++rows;
    ASSERT_LT(rows, 500);
    Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    EXPECT_FALSE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn));
    ASSERT_EQ(a.failures.size(), 1);
    EXPECT_EQ(
        a.failures[0],
        u"Изменение не сохранено: на диске сервера базы данных не осталось места; обратитесь к администратору сервера."_s);
    EXPECT_FALSE(hasTrip(a.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));
    // Room again, the same save goes through.
    ASSERT_TRUE(server->admin(db, u"DROP TABLE filler"_s));
    ASSERT_TRUE(server->admin(db, u"CHECKPOINT"_s));
    EXPECT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn)) << a.failures.join(u'\n').toStdString();
    ASSERT_TRUE(server->admin(db, u"DROP TABLE kom"_s));
    ASSERT_TRUE(server->admin(db, u"DROP TABLESPACE small_%1"_s.arg(db)));
}

TEST_F(ServerBaseTest, TheServerGoingAwayLeavesNoHalfDoneChange)
{
    Clerk a(params());
    ASSERT_TRUE(a.ready());
    Tkom kept = tripOf(u"Иванов И.И."_s, QDate(2025, 4, 7));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, kept, kept.datn));

    ASSERT_TRUE(server->stop(true));
    Tkom t = tripOf(u"Петров П.П."_s, QDate(2025, 4, 8));
    EXPECT_FALSE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn));
    ASSERT_EQ(a.failures.size(), 1);
    EXPECT_TRUE(a.wasLost);
    EXPECT_TRUE(a.failures[0].contains(u"Сервер базы данных недоступен"_s)) << a.failures[0].toStdString();
    EXPECT_FALSE(hasTrip(a.tables, u"Петров П.П."_s, QDate(2025, 4, 8)));
    ASSERT_TRUE(server->start());

    // Connected again, the copy reads the server and the change goes through.
    ASSERT_FALSE(a.base.open());
    ASSERT_FALSE(a.tables.loadFromServer());
    EXPECT_TRUE(hasTrip(a.tables, u"Иванов И.И."_s, QDate(2025, 4, 7)));
    ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn));
    Clerk b(params());
    ASSERT_TRUE(b.ready());
    EXPECT_EQ(b.tables.kbm_kom.recordCount(), 2);
}

TEST_F(ServerBaseTest, AClientKilledMidChangeLeavesTheOldOrTheNewRows)
{
    {
        Clerk a(params());
        ASSERT_TRUE(a.ready());
        for (const QString &who : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
            Tkom t = tripOf(who, QDate(2025, 4, 7));
            ASSERT_TRUE(WriteTrip(a.tables, a.messages, kWriteTripAppend, t, t.datn));
        }
    }
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(trv::test::helperProgram("shared_clerk"), {server->host(), server->port(), db});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
        QThread::msleep(50 + 70 * round);
        child.kill(); // SIGKILL, mid-change at some point of its loop
        child.waitForFinished(10000);
        Clerk check(params());
        ASSERT_TRUE(check.ready());
        QList<Money> sums;
        for (const QString &who : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
            ASSERT_GE(FindTrip(check.tables, who, toDayCount(QDate(2025, 4, 7))), 0);
            sums << TripFromRow(check.tables.kbm_kom).sum;
        }
        EXPECT_EQ(sums[0], sums[1]) << "round " << round;
        EXPECT_GT(sums[0].units, 0);
    }
}

// Ten clerks at once, each adding numbered trips and correcting them and entering sums in
// between: no number given twice, nothing lost, and the server holds exactly what each clerk was
// told was committed.
TEST_F(ServerBaseTest, TenClerksAtOnceLoseNothingAndShareNoNumber)
{
    {
        Clerk owner(params());
        ASSERT_TRUE(owner.ready());
    }
    // Ten clerks of a thousand trips each; TRV_LOAD_TRIPS gives fewer where a run is slow (the
    // sanitizer build takes 200, tests/CMakeLists.txt).
    constexpr int kClerks = 10;
    const int kTrips =
        qEnvironmentVariableIntValue("TRV_LOAD_TRIPS") > 0 ? qEnvironmentVariableIntValue("TRV_LOAD_TRIPS") : 1000;
    std::mutex lock;
    std::map<QString, QStringList> confirmed; // key -> the row as the server's text
    std::multiset<QString> numbers;
    std::atomic<int> failures{0};
    auto keyOf = [](const Tkom &t) {
        QString k = t.fiokr.str();
        k += u'|';
        k += QString::number(t.datn);
        return k;
    };
    auto work = [&](int clerk) {
        Clerk c(params());
        if (!c.ready()) {
            ++failures;
            return;
        }
        const QString who = u"Сотрудник %1"_s.arg(clerk);
        for (int i = 0; i < kTrips; ++i) {
            Tkom t = tripOf(who, QDate(2025, 1, 1).addDays(i));
            c.tables.takeNumberInNextCommit();
            if (!WriteTrip(c.tables, c.messages, kWriteTripAppend, t, t.datn)) {
                ++failures;
                continue;
            }
            {
                std::lock_guard g(lock);
                numbers.insert(t.nomk.str());
            }
            if (i % 3 == 1) {
                t.sum = Money::fromUnits(qint64(clerk) * 1000000 + i);
                t.datot = t.datn + 3.5;
                if (!WriteTrip(c.tables, c.messages, kWriteTripUpdate, t, t.datn))
                    ++failures;
            }
            if (i % 5 == 2) {
                const DayCount old = t.datn;
                t.cel = u"Исправленная цель %1"_s.arg(i);
                if (!WriteTrip(c.tables, c.messages, kWriteTripUpdate, t, old))
                    ++failures;
            }
            if (i % 7 == 0)
                c.tables.applyRemoteChanges();
            FindTrip(c.tables, t.fiokr, t.datn);
            QStringList row;
            MemTable &k = c.tables.kbm_kom;
            for (int f = 0; f < k.fieldDefs().size(); ++f)
                row << ServerBase::toParam(k.fieldDefs()[f].type, k.value(f)).toString();
            std::lock_guard g(lock);
            confirmed[keyOf(t)] = row;
        }
        failures += int(c.failures.size());
    };
    std::vector<std::thread> clerks;
    for (int i = 0; i < kClerks; ++i)
        clerks.emplace_back(work, i);
    for (std::thread &t : clerks)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(numbers.size(), size_t(kClerks * kTrips));
    EXPECT_EQ(std::set<QString>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number given twice";

    Clerk check(params());
    ASSERT_TRUE(check.ready());
    MemTable &k = check.tables.kbm_kom;
    EXPECT_EQ(k.recordCount(), kClerks * kTrips);
    for (k.first(); !k.eof(); k.next()) {
        const Tkom t = TripFromRow(k);
        QStringList row;
        for (int f = 0; f < k.fieldDefs().size(); ++f)
            row << ServerBase::toParam(k.fieldDefs()[f].type, k.value(f)).toString();
        EXPECT_EQ(row, confirmed[keyOf(t)]);
    }
}

} // namespace

// A copy that starts from its local copy of the server's tables in `cache` (and writes it when
// it closes, as a clean close of the program does).
struct CachedClerk
{
    CachedClerk(const PgParams &p, const QString &cache)
        : base(p)
        , tables(QDir::tempPath())
    {
        opened = base.open();
        if (opened)
            return;
        tables.setServerCache(cache);
        tables.attachServer(&base);
        loaded = tables.startFromServer(&fromCache);
    }
    ~CachedClerk() { tables.attachServer(nullptr); }
    bool ready() const { return !opened && !loaded; }

    ServerBase base;
    Tables tables;
    std::optional<QString> opened;
    std::optional<QString> loaded;
    bool fromCache = false;
    test::MessageRecorder messages;
};

// Every table of `a` holds what a full load from the server holds, value by value.
void expectSameAsFullLoad(Tables &a, const PgParams &p)
{
    Clerk full(p);
    ASSERT_TRUE(full.ready());
    for (int i = 0; i < kAllTableCount; ++i)
        EXPECT_EQ(rowsOf(a.table(TableId(i))), rowsOf(full.tables.table(TableId(i)))) << "table " << i;
}

// A base of a few trips and reference entries on the server, and one copy that closed and left
// its local copy in `cache`. Gives the local copy's folder.
QString baseWithALocalCopy(const PgParams &p, const QString &cache)
{
    Clerk first(p);
    EXPECT_TRUE(first.ready());
    for (int d = 0; d < 5; ++d) {
        Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 3, 3).addDays(7 * d));
        EXPECT_TRUE(WriteTrip(first.tables, first.messages, kWriteTripAppend, t, t.datn));
    }
    MemTable &punkt = first.tables.kbm_punkt;
    for (const QString &name : {u"г. Тверь"_s, u"г. Киров"_s}) {
        punkt.append();
        punkt.setString(u"naim", name);
        EXPECT_TRUE(punkt.post());
        EXPECT_TRUE(first.tables.MarkTableChanged(TableId::Punkt));
    }
    MemTable &org = first.tables.kbm_org;
    org.append();
    org.setString(u"naim", u"АО \"Тверьмаш\""_s);
    EXPECT_TRUE(org.post());
    EXPECT_TRUE(first.tables.MarkTableChanged(TableId::Org));
    CachedClerk closing(p, cache);
    EXPECT_TRUE(closing.ready());
    EXPECT_FALSE(closing.fromCache) << "no local copy yet";
    EXPECT_TRUE(closing.tables.saveServerCache());
    return closing.tables.serverCacheFolder();
}

// Another clerk changes, adds and deletes trips and reference entries.
void anotherClerkWorks(const PgParams &p)
{
    Clerk other(p);
    ASSERT_TRUE(other.ready());
    Tkom changed = tripOf(u"Иванов И.И."_s, QDate(2025, 3, 10));
    changed.cel = u"Приемка изделий"_s;
    changed.sum = Money::fromUnits(1234500);
    ASSERT_TRUE(WriteTrip(other.tables, other.messages, kWriteTripUpdate, changed, changed.datn));
    Tkom added = tripOf(u"Петров П.П."_s, QDate(2025, 6, 2));
    ASSERT_TRUE(WriteTrip(other.tables, other.messages, kWriteTripAppend, added, added.datn));
    ASSERT_GE(FindTrip(other.tables, u"Иванов И.И."_s, toDayCount(QDate(2025, 3, 17))), 0);
    other.tables.kbm_kom.remove();
    ASSERT_TRUE(other.tables.MarkTableChanged(TableId::Kom));
    MemTable &punkt = other.tables.kbm_punkt;
    ASSERT_TRUE(punkt.findKey({u"г. Киров"_s}));
    punkt.remove();
    ASSERT_TRUE(other.tables.MarkTableChanged(TableId::Punkt));
    punkt.append();
    punkt.setString(u"naim", u"г. Вологда"_s);
    ASSERT_TRUE(punkt.post());
    ASSERT_TRUE(other.tables.MarkTableChanged(TableId::Punkt));
}

TEST_F(ServerBaseTest, AStartFromTheLocalCopyCatchesUpWithWhatOthersDidMeanwhile)
{
    test::TempDir cache;
    const QString folder = baseWithALocalCopy(params(), cache.path());
    ASSERT_FALSE(folder.isEmpty());
    // Only its owner reads the copy; it holds no password.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "folder open to others";
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files)) {
        EXPECT_EQ(f.permissions() & 0x0077, 0) << f.fileName().toStdString();
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("password")) << f.fileName().toStdString();
    }

    anotherClerkWorks(params());
    CachedClerk next(params(), cache.path());
    ASSERT_TRUE(next.ready()) << next.loaded.value_or(QString()).toStdString();
    EXPECT_TRUE(next.fromCache);
    expectSameAsFullLoad(next.tables, params());

    // It follows on from there: the next change comes once, the earlier ones are not applied twice.
    Clerk other(params());
    ASSERT_TRUE(other.ready());
    Tkom later = tripOf(u"Сидоров С.С."_s, QDate(2025, 7, 7));
    ASSERT_TRUE(WriteTrip(other.tables, other.messages, kWriteTripAppend, later, later.datn));
    EXPECT_EQ(next.tables.applyRemoteChanges(), QList<TableId>{TableId::Kom});
    expectSameAsFullLoad(next.tables, params());

    // Its own changes go to the server as after a full load, and its close leaves a new copy.
    Tkom own = tripOf(u"Сидоров С.С."_s, QDate(2025, 8, 4));
    ASSERT_TRUE(WriteTrip(next.tables, next.messages, kWriteTripAppend, own, own.datn));
    ASSERT_TRUE(next.tables.saveServerCache());
    CachedClerk third(params(), cache.path());
    ASSERT_TRUE(third.ready());
    EXPECT_TRUE(third.fromCache);
    expectSameAsFullLoad(third.tables, params());

    // A role that only reads keeps a local copy too (which database it is, it may read).
    ASSERT_TRUE(server->admin(db, u"CREATE ROLE copier LOGIN"_s));
    ASSERT_TRUE(server->admin(db, u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO copier"_s));
    test::TempDir ownCache;
    {
        CachedClerk reader(params(u"copier"_s), ownCache.path());
        ASSERT_TRUE(reader.ready()) << reader.loaded.value_or(reader.opened.value_or(QString())).toStdString();
        EXPECT_TRUE(reader.tables.saveServerCache());
    }
    CachedClerk reader(params(u"copier"_s), ownCache.path());
    ASSERT_TRUE(reader.ready());
    EXPECT_TRUE(reader.fromCache);
}

// An administrator's UPDATE outside the program (another role, a plain connection) that keeps
// every row count: the server's triggers log it and raise the row's version, so a running copy
// follows it and the next start from the local copy catches up with it, as with a clerk's change.
TEST_F(ServerBaseTest, AnUpdateMadeOutsideTheProgramIsFollowedAndCaughtUp)
{
    test::TempDir cache;
    ASSERT_FALSE(baseWithALocalCopy(params(), cache.path()).isEmpty());
    Clerk running(params());
    ASSERT_TRUE(running.ready());
    ASSERT_TRUE(server->admin(db, u"CREATE ROLE dba LOGIN"_s));
    ASSERT_TRUE(server->admin(db, u"GRANT SELECT, UPDATE ON kom, org TO dba"_s));
    PgConnection psql;
    ASSERT_TRUE(psql.open(params(u"dba"_s)));
    PgResult changed = psql.exec("UPDATE kom SET cel = 'Приемка оборудования' WHERE datn = $1",
                                 {ServerBase::toParam(FieldType::DateTime, toDayCount(QDate(2025, 3, 10)))});
    ASSERT_TRUE(changed) << changed.error().toStdString();
    ASSERT_EQ(changed.affected(), 1);
    ASSERT_TRUE(psql.execOk("UPDATE org SET naim = 'АО \"Тверьмаш-2\"'"));

    PgConnection owner;
    ASSERT_TRUE(owner.open(params()));
    PgResult log = owner.exec("SELECT by_role, client, op::text, before->>9, after->>9, "
                              "(SELECT rv FROM kom WHERE cel = 'Приемка оборудования') "
                              "FROM trv_log WHERE tbl = 1 ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(log);
    ASSERT_EQ(log.rows(), 1);
    EXPECT_EQ(log.text(0, 0), u"dba"_s);
    EXPECT_EQ(log.text(0, 1), QString());
    EXPECT_EQ(log.text(0, 2), u"U"_s);
    EXPECT_EQ(log.text(0, 4), u"Приемка оборудования"_s);
    EXPECT_EQ(log.integer(0, 5), 2) << "the row's version is raised";

    EXPECT_EQ(running.tables.applyRemoteChanges(), (QList<TableId>{TableId::Kom, TableId::Org}));
    ASSERT_GE(FindTrip(running.tables, u"Иванов И.И."_s, toDayCount(QDate(2025, 3, 10))), 0);
    EXPECT_EQ(TripFromRow(running.tables.kbm_kom).cel.str(), u"Приемка оборудования"_s);
    expectSameAsFullLoad(running.tables, params());

    CachedClerk next(params(), cache.path());
    ASSERT_TRUE(next.ready()) << next.loaded.value_or(QString()).toStdString();
    EXPECT_TRUE(next.fromCache);
    ASSERT_TRUE(next.tables.kbm_org.findKey({u"АО \"Тверьмаш-2\""_s}));
    expectSameAsFullLoad(next.tables, params());
}

TEST_F(ServerBaseTest, ALocalCopyThatCannotBeTrustedGivesWayToTheFullLoad)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &folder, const QString &db)> spoil;
    };
    const Case cases[] = {
        {"a damaged table file",
         [](const QString &folder, const QString &) {
             QFile f(folder + Tables::fileName(TableId::Kom));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray bytes = f.readAll();
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
             f.seek(0);
             f.write(bytes);
         }},
        {"a missing table file",
         [](const QString &folder, const QString &) { QFile::remove(folder + Tables::fileName(TableId::Punkt)); }},
        {"the log cut past the copy's position",
         [](const QString &, const QString &dbName) {
             // What is left after the cut fits the copy's row counts and versions: only the
             // log's reach tells that changes are missing.
             Clerk other(server->params(dbName));
             ASSERT_TRUE(other.ready());
             Tkom t = tripOf(u"Иванов И.И."_s, QDate(2025, 3, 24));
             t.cel = u"Монтаж"_s;
             ASSERT_TRUE(WriteTrip(other.tables, other.messages, kWriteTripUpdate, t, t.datn));
             ASSERT_TRUE(server->admin(dbName, u"DELETE FROM trv_log WHERE id < (SELECT max(id) FROM trv_log)"_s));
         }},
        {"a restore elsewhere",
         [](const QString &, const QString &dbName) {
             ASSERT_TRUE(server->admin(dbName, u"INSERT INTO trv_log (tbl, op, client) VALUES (0, 'R', '')"_s));
         }},
        // The server's triggers log every change; an administrator who turns them off (as a
        // restore with its triggers disabled does) changes rows past the log.
        {"a row changed past the log",
         [](const QString &, const QString &dbName) {
             ASSERT_TRUE(server->admin(dbName,
                                       u"DO $$ BEGIN PERFORM set_config('session_replication_role', 'replica', true); "
                                       "UPDATE org SET naim = 'ООО \"Ромашка\"', rv = rv + 1; END $$"_s));
         }},
        {"a row added past the log",
         [](const QString &, const QString &dbName) {
             ASSERT_TRUE(server->admin(dbName,
                                       u"DO $$ BEGIN PERFORM set_config('session_replication_role', 'replica', true); "
                                       "INSERT INTO org (naim) VALUES ('ООО \"Ромашка\"'); END $$"_s));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db = u"trv_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
        test::TempDir cache;
        const QString folder = baseWithALocalCopy(params(), cache.path());
        anotherClerkWorks(params());
        c.spoil(folder, db);
        CachedClerk next(params(), cache.path());
        ASSERT_TRUE(next.ready()) << next.loaded.value_or(QString()).toStdString();
        EXPECT_FALSE(next.fromCache);
        expectSameAsFullLoad(next.tables, params());
    }

    // The copy of another database in this database's folder is not taken for its own.
    db = u"trv_%1"_s.arg(++databases);
    ASSERT_TRUE(server->createDatabase(db));
    test::TempDir cache;
    const QString mine = baseWithALocalCopy(params(), cache.path());
    const std::string firstDb = db.toStdString();
    db = u"trv_%1"_s.arg(++databases);
    ASSERT_TRUE(server->createDatabase(db));
    const QString theirs = baseWithALocalCopy(params(), cache.path());
    ASSERT_NE(mine, theirs) << firstDb;
    anotherClerkWorks(params());
    for (const QFileInfo &f : QDir(mine).entryInfoList(QDir::Files)) {
        QFile::remove(theirs + f.fileName());
        ASSERT_TRUE(QFile::copy(f.filePath(), theirs + f.fileName()));
    }
    CachedClerk next(params(), cache.path());
    ASSERT_TRUE(next.ready());
    EXPECT_FALSE(next.fromCache);
    expectSameAsFullLoad(next.tables, params());
}

// An administrator restores the base from a dump (into a database of the same name) after the
// copy was taken: the copy has trips the server no longer has; when other trips were added since,
// the log gave its numbers after the dump out again, to other entries.
TEST_F(ServerBaseTest, ALocalCopyOfABaseRestoredFromADumpGivesWayToTheFullLoad)
{
    struct Case
    {
        const char *what;
        bool othersAddedSince;
    };
    const Case cases[] = {{"restored as it was dumped", false}, {"restored, and the log's numbers reused", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db = u"trv_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
        test::TempDir cache;
        baseWithALocalCopy(params(), cache.path());
        ASSERT_TRUE(server->dump(db, db + u".dump"_s));
        {
            Clerk before(params());
            ASSERT_TRUE(before.ready());
            for (int d = 0; d < 2; ++d) {
                Tkom t = tripOf(u"Петров П.П."_s, QDate(2025, 9, 1).addDays(7 * d));
                ASSERT_TRUE(WriteTrip(before.tables, before.messages, kWriteTripAppend, t, t.datn));
            }
            CachedClerk closing(params(), cache.path());
            ASSERT_TRUE(closing.ready());
            ASSERT_TRUE(closing.fromCache);
            ASSERT_TRUE(closing.tables.saveServerCache());
        }
        ASSERT_TRUE(server->admin(u"postgres"_s, u"DROP DATABASE %1 WITH (FORCE)"_s.arg(db)));
        ASSERT_TRUE(server->createDatabase(db));
        ASSERT_TRUE(server->restore(db + u".dump"_s, db));
        if (c.othersAddedSince) {
            Clerk after(params());
            ASSERT_TRUE(after.ready());
            for (int d = 0; d < 2; ++d) {
                Tkom t = tripOf(u"Сидоров С.С."_s, QDate(2025, 10, 6).addDays(7 * d));
                ASSERT_TRUE(WriteTrip(after.tables, after.messages, kWriteTripAppend, t, t.datn));
            }
        }
        CachedClerk next(params(), cache.path());
        ASSERT_TRUE(next.ready()) << next.loaded.value_or(QString()).toStdString();
        EXPECT_FALSE(next.fromCache);
        EXPECT_FALSE(hasTrip(next.tables, u"Петров П.П."_s, QDate(2025, 9, 1)));
        EXPECT_FALSE(hasTrip(next.tables, u"Петров П.П."_s, QDate(2025, 9, 8)));
        EXPECT_EQ(hasTrip(next.tables, u"Сидоров С.С."_s, QDate(2025, 10, 6)), c.othersAddedSince);
        EXPECT_EQ(hasTrip(next.tables, u"Сидоров С.С."_s, QDate(2025, 10, 13)), c.othersAddedSince);
        expectSameAsFullLoad(next.tables, params());
    }
}

// The archive of old trips: what the save of the trips table moves there (the trips and their
// payments), duplicates left by an interrupted save, archive files that cannot be read, and
// saves killed at random moments.
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "store/advances.h"
#include "store/tables.h"
#include "store/trip_archive.h"

#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/helper_program.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;
using trv::test::readAll;
using trv::test::writeBytes;
using namespace trv;
using test::DataFolder;
using test::TripRow;

namespace {

using Key = std::pair<qint64, QString>; // start day, short name

const QDate kToday(2025, 6, 15);

class TripArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { setFixedNow(QDateTime(kToday, QTime(10, 30))); }
    void TearDown() override { clearFixedNow(); }
};

std::set<Key> keysOf(MemTable &t)
{
    std::set<Key> out;
    for (t.first(); !t.eof(); t.next())
        out.insert({qint64(t.asDateTime(u"datn")), t.asString(u"fiokr")});
    return out;
}

// Every trip of the archive files, by year.
std::map<int, std::set<Key>> archived(const QString &baseDir)
{
    std::map<int, std::set<Key>> out;
    for (int year : tripArchiveYears(baseDir)) {
        MemTable t;
        EXPECT_FALSE(loadTripArchive(baseDir, year, t).has_value()) << year;
        out[year] = keysOf(t);
    }
    return out;
}

std::set<Key> workingKeys(const QString &baseDir)
{
    Tables t(baseDir);
    EXPECT_FALSE(t.LoadTable(TableId::Kom).has_value());
    return keysOf(t.kbm_kom);
}

QString helper()
{
    return trv::test::helperProgram("save_loop");
}

// Trips of the three years before kToday, one every `step` days, employees in turn.
std::set<Key> threeYearsOfTrips(DataFolder &data, int step)
{
    std::set<Key> all;
    int n = 0;
    for (QDate d = kToday.addYears(-3); d <= kToday; d = d.addDays(step)) {
        TripRow r(u"Сотрудник %1"_s.arg(n++ % 7), d, 3);
        r.cel = u"Наладка оборудования"_s;
        r.nomk = QString::number(n);
        data.trip(r);
        all.insert({qint64(toDayCount(d)), r.fiokr});
    }
    return all;
}

} // namespace

// srok 31 over three years of trips: the table keeps the last 31 days, each year's archive
// holds that year's older trips, and a trip keeps every field on its way there.
TEST_F(TripArchiveTest, OldTripsGoToTheArchiveOfTheirYear)
{
    DataFolder data;
    const std::set<Key> all = threeYearsOfTrips(data, 5);
    TripRow full(u"Длинная-Фамилия Д.Д."_s, QDate(2023, 2, 28), 12);
    full.otdel = u"Отдел главного технолога"_s;
    full.punktorgp = u"г. Санкт-Петербург, ООО \"Балтийский завод\""_s;
    full.punktorgk = u"Санкт-Петербург, Балтийский завод"_s;
    full.punkts = u"г. Санкт-Петербург"_s;
    full.orgs = u"ООО \"Балтийский завод\""_s;
    full.tema = u"12-Б"_s;
    full.sum = Money::fromUnits(12345678);
    full.datot = toDayCount(QDateTime(QDate(2023, 3, 20), QTime(14, 5)));
    full.nomk = u"000123"_s;
    full.dat_kom = QDate(2023, 2, 27);
    data.trip(full);

    const QList<TableProblem> problems = data.tables().SaveChangedTables(31);
    ASSERT_TRUE(problems.isEmpty()) << problems[0].message.toStdString();
    const DayCount cutoff = toDayCount(kToday) - 31;
    const std::set<Key> kept = workingKeys(data.baseDir());
    std::set<Key> union_ = kept;
    for (const Key &k : kept)
        EXPECT_GE(k.first, cutoff);
    const std::map<int, std::set<Key>> arch = archived(data.baseDir());
    ASSERT_EQ(arch.size(), 4u); // 2022 to 2025
    for (const auto &[year, keys] : arch) {
        for (const Key &k : keys) {
            EXPECT_EQ(dateFromDayCount(k.first).year(), year);
            EXPECT_LT(k.first, cutoff);
            EXPECT_EQ(kept.count(k), 0u);
            union_.insert(k);
        }
    }
    std::set<Key> expected = all;
    expected.insert({qint64(toDayCount(full.datn)), full.fiokr});
    EXPECT_EQ(union_, expected);
    EXPECT_EQ(kept.size(), 7u); // one trip every five days over the last 31

    MemTable y2023;
    ASSERT_FALSE(loadTripArchive(data.baseDir(), 2023, y2023).has_value());
    ASSERT_TRUE(y2023.findKey({toDayCount(full.datn), full.fiokr}));
    EXPECT_EQ(y2023.asString(u"otdel"), full.otdel);
    EXPECT_EQ(y2023.asString(u"punktorgp"), full.punktorgp);
    EXPECT_EQ(y2023.asString(u"punktorgk"), full.punktorgk);
    EXPECT_EQ(y2023.asString(u"orgs"), full.orgs);
    EXPECT_EQ(y2023.asInteger(u"srok"), 12);
    EXPECT_EQ(y2023.asDateTime(u"datk"), toDayCount(QDate(2023, 3, 11)));
    EXPECT_EQ(y2023.asString(u"tema"), full.tema);
    EXPECT_EQ(y2023.asCurrency(u"sum"), full.sum);
    EXPECT_EQ(y2023.asDateTime(u"datot"), full.datot);
    EXPECT_EQ(y2023.asString(u"nomk"), full.nomk);
    EXPECT_EQ(y2023.asDateTime(u"dat_kom"), toDayCount(full.dat_kom));
    EXPECT_TRUE(QFileInfo::exists(data.baseDir() + u"Архив/Командировки-2023.dbm"_s));

    // A later save adds to the files already there and leaves what they hold.
    data.reload();
    data.trip(u"Поздний П.П."_s, QDate(2024, 1, 10));
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    EXPECT_EQ(archived(data.baseDir())[2024].size(), arch.at(2024).size() + 1);
    EXPECT_EQ(archived(data.baseDir())[2023], arch.at(2023));
}

// A save killed between the archive and the table leaves a trip in both; the next save keeps it
// in one place, with the table's version: archived again if still old, taken out of the archive
// if a longer retention keeps it in the table now.
TEST_F(TripArchiveTest, ATripLeftInBothIsResolvedAtTheNextSave)
{
    struct Case
    {
        const char *name;
        int retention;
        bool inTable;
    };
    const Case cases[] = {{"still old", 31, false}, {"kept by a longer retention", 1826, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        TripRow old(u"Петров П.П."_s, QDate(2024, 5, 6), 2);
        old.cel = u"Версия из архива"_s;
        data.trip(old);
        data.trip(u"Сидоров С.С."_s, QDate(2024, 7, 1));
        ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
        ASSERT_EQ(archived(data.baseDir())[2024].size(), 2u);
        // The table's file as an interrupted save leaves it: the trip still there, corrected.
        old.cel = u"Версия из таблицы"_s;
        data.trip(old);
        ASSERT_TRUE(data.tables().kbm_kom.saveToFile(data.path(TableId::Kom)));
        ASSERT_EQ(archived(data.baseDir())[2024].size(), 2u);
        ASSERT_TRUE(data.tables().SaveChangedTables(c.retention).isEmpty());

        Tables t(data.baseDir());
        ASSERT_FALSE(t.LoadTable(TableId::Kom).has_value());
        MemTable arch;
        ASSERT_FALSE(loadTripArchive(data.baseDir(), 2024, arch).has_value());
        const QVariantList key = {toDayCount(old.datn), old.fiokr};
        EXPECT_EQ(t.kbm_kom.findKey(key), c.inTable);
        EXPECT_EQ(arch.findKey(key), !c.inTable);
        MemTable &holder = c.inTable ? t.kbm_kom : arch;
        ASSERT_TRUE(holder.findKey(key));
        EXPECT_EQ(holder.asString(u"cel"), u"Версия из таблицы"_s);
        EXPECT_EQ(arch.findKey({toDayCount(QDate(2024, 7, 1)), u"Сидоров С.С."_s}), true);
    }
}

// An archive file that cannot be read is named, never written over, and the trips of its year
// stay in the table; the other years are archived as usual.
TEST_F(TripArchiveTest, AnUnreadableArchiveKeepsItsYearInTheTable)
{
    DataFolder data;
    data.trip(u"Иванов И.И."_s, QDate(2023, 3, 1)).trip(u"Петров П.П."_s, QDate(2024, 3, 1));
    data.trip(u"Сидоров С.С."_s, kToday);
    const QString damagedPath = tripArchivePath(data.baseDir(), 2023);
    QDir().mkpath(tripArchiveFolder(data.baseDir()));
    writeBytes(damagedPath, "не таблица");
    const QByteArray before = readAll(damagedPath);

    const QList<TableProblem> problems = data.tables().SaveChangedTables(31);
    ASSERT_EQ(problems.size(), 1);
    const QString msg = problems[0].message;
    EXPECT_TRUE(msg.contains(QDir::toNativeSeparators(damagedPath))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"2023 году"_s)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"остаются в таблице командировок"_s)) << msg.toStdString();
    EXPECT_FALSE(data.tables().isChanged(TableId::Kom)) << "the table itself was written";
    EXPECT_EQ(readAll(damagedPath), before);
    const std::set<Key> kept = workingKeys(data.baseDir());
    EXPECT_EQ(kept.count({qint64(toDayCount(QDate(2023, 3, 1))), u"Иванов И.И."_s}), 1u);
    EXPECT_EQ(kept.count({qint64(toDayCount(QDate(2024, 3, 1))), u"Петров П.П."_s}), 0u);
    MemTable y2024;
    ASSERT_FALSE(loadTripArchive(data.baseDir(), 2024, y2024).has_value());
    EXPECT_EQ(y2024.recordCount(), 1);

    // A file of another table in place of an archive is refused the same way.
    MemTable other(u"kbm_sotr"_s);
    Tables::defineTable(TableId::Sotr, other);
    other.createTable();
    ASSERT_TRUE(other.saveToFile(damagedPath));
    MemTable t;
    const std::optional<QString> refused = loadTripArchive(data.baseDir(), 2023, t);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QDir::toNativeSeparators(damagedPath))) << refused->toStdString();
}

Tavans pay(qint64 rubles, AdvanceKind kind = AdvanceKind::Issued)
{
    Tavans a;
    a.vid = kind;
    a.sum = Money::fromRubles(rubles);
    a.datv = toDayCount(QDate(2024, 1, 10));
    a.nomko = u"17"_s;
    return a;
}

// Every payment row of the advances table and of the payments archive, by trip and number.
using PayKey = std::tuple<qint64, QString, qint64>;
std::map<PayKey, qint64> paymentRows(MemTable &t)
{
    std::map<PayKey, qint64> out;
    for (t.first(); !t.eof(); t.next())
        out[{qint64(t.asDateTime(u"datn")), t.asString(u"fiokr"), t.asInteger(u"npl")}] = t.asCurrency(u"sum").units;
    return out;
}

std::map<PayKey, qint64> archivedPayments(const QString &baseDir)
{
    std::map<PayKey, qint64> out;
    for (int year : advanceArchiveYears(baseDir)) {
        MemTable t;
        EXPECT_FALSE(loadAdvanceArchive(baseDir, year, t).has_value()) << year;
        for (const auto &[k, v] : paymentRows(t)) {
            EXPECT_EQ(dateFromDayCount(std::get<0>(k)).year(), year);
            out[k] = v;
        }
    }
    return out;
}

std::map<PayKey, qint64> livePayments(const QString &baseDir)
{
    Tables t(baseDir);
    EXPECT_FALSE(t.LoadTable(TableId::Avans).has_value());
    return paymentRows(t.kbm_avans);
}

// The closing save with srok 31 moves the old trips' payments into the archive of their year:
// none is lost, the advances table keeps the recent ones, and what is read from them (an
// employee's payments, the balance the next advance report carries) is what it was before. The
// save counts the archived trips whose advance is not settled.
TEST_F(TripArchiveTest, ThePaymentsOfArchivedTripsGoWithThem)
{
    DataFolder data;
    const QString iv = u"Иванов И.И."_s, pt = u"Петров П.П."_s;
    struct TripCase
    {
        QString fiokr;
        QDate datn;
        qint64 spent; // reported; 0: no report
        QList<Tavans> pays;
        bool archived, unsettled;
    };
    const QList<TripCase> trips = {
        {iv, QDate(2024, 3, 1), 8000, {pay(6000), pay(4000)}, true, true}, // 2 000 not returned
        {iv, QDate(2024, 5, 10), 5500, {pay(5000), pay(500, AdvanceKind::PaidOut)}, true, false},
        {iv, QDate(2024, 9, 2), 4000, {pay(5000), pay(1000, AdvanceKind::Returned)}, true, false},
        {pt, QDate(2023, 11, 20), 0, {pay(4000)}, true, true}, // no report yet
        {pt, QDate(2024, 12, 1), 300, {}, true, false},        // no advance at all
        {iv, QDate(2025, 6, 1), 0, {pay(3000)}, false, false}, // within the retention
    };
    std::map<PayKey, qint64> all;
    for (const TripCase &c : trips) {
        TripRow r(c.fiokr, c.datn, 3);
        r.sum = Money::fromRubles(c.spent);
        r.datot = c.spent ? toDayCount(c.datn.addDays(5)) : 0.0;
        data.trip(r);
        static_cast<void>(setTripAdvances(data.tables(), c.fiokr, toDayCount(c.datn), c.pays));
        for (qsizetype i = 0; i < c.pays.size(); ++i)
            all[{qint64(toDayCount(c.datn)), c.fiokr, i + 1}] = c.pays[i].sum.units;
    }
    const DayCount recent = toDayCount(QDate(2025, 6, 1));
    const Money balanceBefore = previousBalance(data.tables(), iv, recent);
    ASSERT_EQ(balanceBefore, Money::fromRubles(2000));
    const QList<Tavans> rowsBefore = allAdvanceRows(data.tables(), iv, 1, 9999).rows;
    ASSERT_EQ(rowsBefore.size(), 7);

    const QList<TableProblem> problems = data.tables().SaveChangedTables(31);
    ASSERT_TRUE(problems.isEmpty()) << problems[0].message.toStdString();
    EXPECT_EQ(data.tables().lastArchivedUnsettled(), 2);
    EXPECT_TRUE(archivedUnsettledText(2).contains(u"непогашенным авансом: 2"_s));

    const std::map<PayKey, qint64> live = livePayments(data.baseDir());
    const std::map<PayKey, qint64> archive = archivedPayments(data.baseDir());
    EXPECT_EQ(advanceArchiveYears(data.baseDir()), (QList<int>{2023, 2024}));
    std::map<PayKey, qint64> both = live;
    both.insert(archive.begin(), archive.end());
    EXPECT_EQ(both, all) << "every payment is in the advances table or in the archive";
    for (const TripCase &c : trips) {
        for (qsizetype i = 0; i < c.pays.size(); ++i) {
            const PayKey k{qint64(toDayCount(c.datn)), c.fiokr, i + 1};
            EXPECT_EQ(live.count(k), c.archived ? 0u : 1u) << c.fiokr.toStdString() << " " << i;
            EXPECT_EQ(archive.count(k), c.archived ? 1u : 0u) << c.fiokr.toStdString() << " " << i;
        }
    }
    MemTable y2024;
    ASSERT_FALSE(loadAdvanceArchive(data.baseDir(), 2024, y2024).has_value());
    ASSERT_TRUE(y2024.findKey({iv, toDayCount(QDate(2024, 3, 1)), 2}));
    EXPECT_EQ(y2024.asDateTime(u"datv"), toDayCount(QDate(2024, 1, 10)));
    EXPECT_EQ(y2024.asString(u"nomko"), u"17"_s);

    // Read back in a new run: the same payments and the same balance.
    data.reload();
    EXPECT_EQ(previousBalance(data.tables(), iv, recent), balanceBefore);
    const AdvanceRows after = allAdvanceRows(data.tables(), iv, 1, 9999);
    EXPECT_EQ(after.rows, rowsBefore);
    EXPECT_TRUE(after.problems.isEmpty());
    EXPECT_EQ(tripAdvancesWithArchive(data.tables(), iv, toDayCount(QDate(2024, 3, 1))).size(), 2);
    EXPECT_EQ(previousBalance(data.tables(), pt, toDayCount(kToday)),
              Money::fromRubles(3700)); // the trip without an advance spent 300 of the 4 000

    // A later close with nothing new to archive counts nothing.
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kom));
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    EXPECT_EQ(data.tables().lastArchivedUnsettled(), 0);
    EXPECT_EQ(archivedPayments(data.baseDir()), archive);
}

// A payments archive that cannot be read is named and left as it is; its year's trips and
// payments stay in their tables (the other years go). An advances file that could not be read
// at load keeps its rows for a later save, and no archived payment is replaced by its empty table.
TEST_F(TripArchiveTest, PaymentsThatCannotBeArchivedStayInTheTable)
{
    DataFolder data;
    const QDate y2023(2023, 3, 1), y2024(2024, 3, 1);
    data.trip(u"Иванов И.И."_s, y2023).trip(u"Петров П.П."_s, y2024);
    static_cast<void>(setTripAdvances(data.tables(), u"Иванов И.И."_s, toDayCount(y2023), {pay(1000)}));
    static_cast<void>(setTripAdvances(data.tables(), u"Петров П.П."_s, toDayCount(y2024), {pay(2000)}));
    QDir().mkpath(tripArchiveFolder(data.baseDir()));
    const QString damagedPath = advanceArchivePath(data.baseDir(), 2023);
    writeBytes(damagedPath, "не таблица");

    const QList<TableProblem> problems = data.tables().SaveChangedTables(31);
    ASSERT_EQ(problems.size(), 1);
    const QString msg = problems[0].message;
    EXPECT_TRUE(msg.contains(QDir::toNativeSeparators(damagedPath))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"2023 году"_s)) << msg.toStdString();
    EXPECT_EQ(readAll(damagedPath), QByteArray("не таблица"));
    const std::set<Key> kept = workingKeys(data.baseDir());
    EXPECT_EQ(kept.count({qint64(toDayCount(y2023)), u"Иванов И.И."_s}), 1u);
    EXPECT_EQ(kept.count({qint64(toDayCount(y2024)), u"Петров П.П."_s}), 0u);
    const std::map<PayKey, qint64> live = livePayments(data.baseDir());
    EXPECT_EQ(live.size(), 1u);
    EXPECT_EQ(live.count({qint64(toDayCount(y2023)), u"Иванов И.И."_s, 1}), 1u);
    MemTable a2024;
    ASSERT_FALSE(loadAdvanceArchive(data.baseDir(), 2024, a2024).has_value());
    EXPECT_EQ(a2024.recordCount(), 1);

    // Now the advances file cannot be read at start: the trips go, the payments wait in it.
    QFile::remove(damagedPath);
    const QByteArray advancesFile = readAll(data.path(TableId::Avans));
    writeBytes(data.path(TableId::Avans), "испорчен");
    Tables t(data.baseDir());
    ASSERT_FALSE(t.LoadTable(TableId::Kom).has_value());
    ASSERT_TRUE(t.LoadTable(TableId::Avans).has_value());
    EXPECT_TRUE(t.MarkTableChanged(TableId::Kom));
    static_cast<void>(t.SaveChangedTables(31));
    EXPECT_EQ(readAll(data.path(TableId::Avans)), QByteArray("испорчен"));
    EXPECT_TRUE(workingKeys(data.baseDir()).empty());
    // The file put back, the next close archives the payments whose trips went before.
    writeBytes(data.path(TableId::Avans), advancesFile);
    data.reload();
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kom));
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    EXPECT_TRUE(livePayments(data.baseDir()).empty());
    EXPECT_EQ(archivedPayments(data.baseDir()).size(), 2u);
}

// A trip back in the trips table after it was archived (entered again, or left in both by an
// interrupted save): its archived payments are shown with it; the next save brings them back
// into the advances table when the trip stays, and keeps them in the archive when it goes again;
// a trip with payments of its own in the table has those, newer, in either place.
TEST_F(TripArchiveTest, ArchivedPaymentsComeBackWithTheirTrip)
{
    for (const int retention : {1826, 31}) {
        SCOPED_TRACE(retention);
        const bool stays = retention > 31;
        DataFolder data;
        const QString iv = u"Иванов И.И."_s, pt = u"Петров П.П."_s;
        const QDate d(2024, 5, 6);
        data.trip(iv, d, 2).trip(pt, d, 2);
        static_cast<void>(
            setTripAdvances(data.tables(), iv, toDayCount(d), {pay(7000), pay(500, AdvanceKind::Returned)}));
        static_cast<void>(setTripAdvances(data.tables(), pt, toDayCount(d), {pay(900)}));
        ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
        ASSERT_EQ(archivedPayments(data.baseDir()).size(), 3u);

        data.reload();
        data.trip(iv, d, 2).trip(pt, d, 2);
        static_cast<void>(setTripAdvances(data.tables(), pt, toDayCount(d), {pay(1200)})); // the newer payments
        EXPECT_EQ(tripAdvancesWithArchive(data.tables(), iv, toDayCount(d)).size(), 2);
        ASSERT_TRUE(data.tables().SaveChangedTables(retention).isEmpty());
        const std::map<PayKey, qint64> live = livePayments(data.baseDir());
        const std::map<PayKey, qint64> archive = archivedPayments(data.baseDir());
        const std::map<PayKey, qint64> &holder = stays ? live : archive;
        EXPECT_EQ(holder.size(), 3u);
        EXPECT_EQ((stays ? archive : live).size(), 0u);
        EXPECT_EQ(holder.at({qint64(toDayCount(d)), pt, 1}), Money::fromRubles(1200).units);
        EXPECT_EQ(holder.at({qint64(toDayCount(d)), iv, 2}), Money::fromRubles(500).units);
    }
}

TEST(TripArchiveNames, YearsAndLeftovers)
{
    EXPECT_EQ(tripArchiveFileName(2024), u"Командировки-2024.dbm"_s);
    EXPECT_EQ(tripArchiveYearOfName(u"Командировки-2019.dbm"_s), 2019);
    EXPECT_EQ(advanceArchiveFileName(2024), u"Авансы-2024.dbm"_s);
    EXPECT_EQ(advanceArchiveYearOfName(u"Авансы-2019.dbm"_s), 2019);
    EXPECT_FALSE(advanceArchiveYearOfName(u"Командировки-2019.dbm"_s).has_value());
    EXPECT_TRUE(isArchiveFileName(u"Авансы-2019.dbm"_s) && isArchiveFileName(u"Командировки-2019.dbm"_s));
    EXPECT_FALSE(isArchiveFileName(u"Авансы.dbm"_s));
    for (const QString &n : {u"Командировки.dbm"_s, u"Командировки-24.dbm"_s, u"Командировки-2024.dbm.bak"_s,
                             u".Командировки-2024.dbm.trv-tmp-a1B2c3"_s, u"командировки-2024.dbm"_s})
        EXPECT_FALSE(tripArchiveYearOfName(n).has_value()) << n.toStdString();

    DataFolder data;
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    writeBytes(folder + u".Командировки-2021.dbm.trv-tmp-Ab12Cd"_s, "partial");
    writeBytes(folder + u".Авансы-2021.dbm.trv-tmp-Ab12Cd"_s, "partial");
    writeBytes(folder + u"Командировки-2021.dbm.old"_s, "the user's own");
    Tables t(data.baseDir());
    EXPECT_TRUE(t.CreateMissingTables().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + u".Командировки-2021.dbm.trv-tmp-Ab12Cd"_s));
    EXPECT_FALSE(QFileInfo::exists(folder + u".Авансы-2021.dbm.trv-tmp-Ab12Cd"_s));
    EXPECT_TRUE(QFileInfo::exists(folder + u"Командировки-2021.dbm.old"_s));
    EXPECT_TRUE(tripArchiveYears(data.baseDir()).isEmpty());
}

// A closing save that archives, killed at random moments: every trip and every payment is in its
// table or in the archive, never in neither (the archive is written before the tables, the
// advances table after the trips table); the save that follows leaves each in exactly one place.
TEST(TripArchiveKill, AKilledArchivingSaveLosesNoTrip)
{
    setFixedNow(QDateTime(QDate::currentDate(), QTime(12, 0)));
    test::TempDir dir;
    const QString base = dir.file(u"Base/"_s);
    std::set<Key> all;
    std::map<PayKey, qint64> allPayments;
    QByteArray tripsFile, advancesFile;
    {
        // The helper runs on the real clock: the trips are laid out around today.
        DataFolder data;
        int n = 0;
        for (QDate d = QDate::currentDate().addYears(-3); d <= QDate::currentDate(); d = d.addDays(2)) {
            TripRow r(u"Сотрудник %1"_s.arg(n++ % 11), d, 2);
            r.cel = u"Монтаж и наладка оборудования на объекте заказчика"_s;
            data.trip(r);
            all.insert({qint64(toDayCount(d)), r.fiokr});
            // Two trips in three have an advance, some paid in two parts.
            QList<Tavans> pays;
            if (n % 3 != 0)
                pays << pay(1000 + n);
            if (n % 3 == 1)
                pays << pay(200, AdvanceKind::Returned);
            static_cast<void>(setTripAdvances(data.tables(), r.fiokr, toDayCount(d), pays));
            for (qsizetype i = 0; i < pays.size(); ++i)
                allPayments[{qint64(toDayCount(d)), r.fiokr, i + 1}] = pays[i].sum.units;
        }
        data.save();
        tripsFile = readAll(data.path(TableId::Kom));
        advancesFile = readAll(data.path(TableId::Avans));
    }
    clearFixedNow();
    auto fresh = [&] {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        writeBytes(base + Tables::fileName(TableId::Kom), tripsFile);
        writeBytes(base + Tables::fileName(TableId::Avans), advancesFile);
    };
    auto runToEnd = [&](qint64 *micros) {
        QProcess p;
        p.start(helper(), {u"archive"_s, base, u"31"_s});
        EXPECT_TRUE(p.waitForFinished(60000));
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData();
        if (micros && lines.size() > 1)
            *micros = lines[1].toLongLong();
    };
    auto holdsAll = [&](const char *when, int k, bool once) {
        const std::set<Key> table = workingKeys(base);
        std::set<Key> seen = table;
        for (const auto &[year, keys] : archived(base)) {
            for (const Key &key : keys) {
                if (once && table.count(key))
                    ADD_FAILURE() << when << " " << k << ": a trip in both";
                seen.insert(key);
            }
        }
        EXPECT_EQ(seen, all) << when << " " << k;
        const std::map<PayKey, qint64> live = livePayments(base);
        std::map<PayKey, qint64> payments = live;
        for (const auto &[key, sum] : archivedPayments(base)) {
            if (once && live.count(key))
                ADD_FAILURE() << when << " " << k << ": a payment in both";
            payments[key] = sum;
        }
        EXPECT_EQ(payments, allPayments) << when << " " << k;
        return seen == all && payments == allPayments;
    };

    // Whole saves give the range of the random moments: the quickest of three (the first one
    // meets cold caches); a save that finishes before its kill later narrows it.
    qint64 span = 0;
    for (int i = 0; i < 3; ++i) {
        fresh();
        qint64 micros = 0;
        runToEnd(&micros);
        span = i == 0 ? micros : std::min(span, micros);
    }
    ASSERT_TRUE(holdsAll("a whole save", 0, true));
    ASSERT_GT(workingKeys(base).size(), 0u);
    ASSERT_GT(livePayments(base).size(), 0u);
    ASSERT_GT(archivedPayments(base).size(), 0u);
    ASSERT_GT(span, 0);

    QRandomGenerator rng(1251);
    constexpr int kKills = 200;
    int finished = 0;
    for (int k = 0; k < kKills; ++k) {
        fresh();
        QProcess child;
        child.start(helper(), {u"archive"_s, base, u"31"_s});
        ASSERT_TRUE(child.waitForStarted());
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(10000);
        ::usleep(useconds_t(rng.bounded(qint64(0), span)));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        if (child.exitStatus() == QProcess::NormalExit) {
            ++finished;
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            if (lines.size() > 1 && lines[1].toLongLong() > 0)
                span = std::min(span, lines[1].toLongLong());
        }
        if (!holdsAll("after kill", k, false))
            return;
        if (k % 20 == 19) {
            runToEnd(nullptr);
            if (!holdsAll("the save after kill", k, true))
                return;
        }
    }
    std::printf("%d kills during a save of about %lld us, %d saves finished first\n", kKills, span, finished);
    EXPECT_LT(finished, kKills / 2) << "most kills should meet the save running";
}

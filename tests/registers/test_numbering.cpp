// The numbering check of certificate numbers: planted gaps, numbers given twice, numbers that
// are not numbers, certificates without a number; over the trips table and the archive, and the
// report it prints.
#include "platform/clock.h"
#include "registers/numbering.h"
#include "store/trip_archive.h"

#include "tests/support/fixture_base.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv;
using test::DataFolder;
using test::TripRow;

namespace {

NumberedTrip trip(const QString &fiokr, QDate datn, const QString &nomk, QDate datKom = {}, bool archived = false)
{
    NumberedTrip t;
    t.trip.fiokr = fiokr;
    t.trip.datn = toDayCount(datn);
    t.trip.nomk = nomk;
    t.trip.dat_kom = datKom.isValid() ? toDayCount(datKom) : 0;
    t.archived = archived;
    return t;
}

// Each row as "kind|number|name".
QStringList rowsOf(const NumberingCheck &c)
{
    QStringList out;
    for (const NumberingRow &r : c.rows)
        out << u"%1|%2|%3"_s.arg(numberingKindText(r.kind), r.nomk, r.fiokr);
    return out;
}

} // namespace

TEST(Numbering, FindsWhatWasPlanted)
{
    const QDate d(2024, 3, 1);
    struct Case
    {
        const char *name;
        QList<NumberedTrip> trips;
        QStringList rows;
        int gaps, twice, notNumbers, noNumber;
    };
    const Case cases[] = {
        {"clean", {trip(u"А"_s, d, u"1"_s), trip(u"Б"_s, d, u"2"_s), trip(u"В"_s, d, u"3"_s)}, {}, 0, 0, 0, 0},
        {"gaps",
         {trip(u"А"_s, d, u"1"_s), trip(u"Б"_s, d, u"4"_s), trip(u"В"_s, d, u"6"_s), trip(u"Г"_s, d, u"7"_s)},
         {u"Пропущен номер|2–3|"_s, u"Пропущен номер|5|"_s},
         3,
         0,
         0,
         0},
        {"twice, leading zeros are the same number",
         {trip(u"А"_s, d, u"5"_s), trip(u"Б"_s, d.addDays(1), u"005"_s), trip(u"В"_s, d, u"6"_s)},
         {u"Номер выдан дважды|5|А"_s, u"Номер выдан дважды|005|Б"_s},
         0,
         1,
         0,
         0},
        {"not numbers and no number",
         {trip(u"А"_s, d, u"12а"_s), trip(u"Б"_s, d, u"б/н"_s), trip(u"В"_s, d, QString(), d),
          trip(u"Г"_s, d, QString())},
         {u"Номер не является числом|12а|А"_s, u"Номер не является числом|б/н|Б"_s,
          u"Нет номера при дате удостоверения||В"_s},
         0,
         0,
         2,
         1},
        {"the certificate date decides the year",
         {trip(u"А"_s, QDate(2023, 12, 30), u"1"_s, QDate(2024, 1, 9)), trip(u"Б"_s, d, u"3"_s),
          trip(u"В"_s, QDate(2024, 12, 30), u"2"_s, QDate(2025, 1, 2)), trip(u"Г"_s, d, u"5"_s)},
         {u"Пропущен номер|4|"_s},
         1,
         0,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NumberingCheck r = checkNumbering(c.trips, 2024);
        EXPECT_EQ(rowsOf(r), c.rows);
        EXPECT_EQ(r.gaps, c.gaps);
        EXPECT_EQ(r.twice, c.twice);
        EXPECT_EQ(r.notNumbers, c.notNumbers);
        EXPECT_EQ(r.noNumber, c.noNumber);
    }
}

// The numbering followed across years: over New Year it runs on, where the counter was set back
// it starts again (at the configured start when that is known), and a skipped number is found
// in the year the number after it was given.
TEST(Numbering, FollowsTheNumberingAcrossYears)
{
    auto day = [](int y, int m, int dd) { return QDate(y, m, dd); };
    // 1–3 in December, 4–5 in January.
    const QList<NumberedTrip> overNewYear = {
        trip(u"А"_s, day(2025, 12, 10), u"1"_s), trip(u"Б"_s, day(2025, 12, 15), u"2"_s),
        trip(u"В"_s, day(2025, 12, 20), u"3"_s), trip(u"Г"_s, day(2026, 1, 12), u"4"_s),
        trip(u"Д"_s, day(2026, 1, 20), u"5"_s)};
    // 105 was given in December for a trip in January; 102–104, composed in December without a
    // certificate date, start in January.
    const QList<NumberedTrip> composedEarly = {trip(u"А"_s, day(2026, 11, 2), u"100"_s),
                                               trip(u"Б"_s, day(2026, 12, 1), u"101"_s),
                                               trip(u"В"_s, day(2027, 1, 11), u"105"_s, day(2026, 12, 28)),
                                               trip(u"Г"_s, day(2027, 1, 9), u"102"_s),
                                               trip(u"Д"_s, day(2027, 1, 10), u"103"_s),
                                               trip(u"Е"_s, day(2027, 1, 12), u"104"_s),
                                               trip(u"Ж"_s, day(2027, 1, 20), u"106"_s)};
    // The counter set back at New Year: to 1 (number 1 deleted), and to 100 (number 100 deleted).
    const QList<NumberedTrip> backToOne = {
        trip(u"А"_s, day(2025, 12, 1), u"1"_s), trip(u"Б"_s, day(2025, 12, 2), u"2"_s),
        trip(u"В"_s, day(2025, 12, 3), u"3"_s), trip(u"Г"_s, day(2025, 12, 4), u"4"_s),
        trip(u"Д"_s, day(2026, 1, 12), u"2"_s), trip(u"Е"_s, day(2026, 1, 13), u"3"_s)};
    QList<NumberedTrip> backToHundred;
    for (int n = 99; n <= 104; ++n)
        backToHundred << trip(u"2026 №%1"_s.arg(n), day(2026, 6, n - 90), QString::number(n));
    for (int n = 101; n <= 103; ++n)
        backToHundred << trip(u"2027 №%1"_s.arg(n), day(2027, 1, n - 90), QString::number(n));
    // The counter set ahead to 100 (number 100 deleted).
    const QList<NumberedTrip> setAhead = {
        trip(u"А"_s, day(2026, 12, 1), u"1"_s), trip(u"Б"_s, day(2026, 12, 2), u"2"_s),
        trip(u"В"_s, day(2026, 12, 3), u"3"_s), trip(u"Г"_s, day(2027, 1, 12), u"101"_s),
        trip(u"Д"_s, day(2027, 1, 13), u"102"_s)};
    // Numbers 4–9 of the old run deleted, across where the counter stands now, before it was set
    // back to 1.
    const QList<NumberedTrip> gapAcrossTheCounter = {
        trip(u"А"_s, day(2025, 11, 1), u"3"_s), trip(u"Б"_s, day(2025, 11, 2), u"10"_s),
        trip(u"В"_s, day(2026, 1, 12), u"1"_s), trip(u"Г"_s, day(2026, 1, 13), u"2"_s),
        trip(u"Д"_s, day(2026, 1, 14), u"3"_s), trip(u"Е"_s, day(2026, 1, 15), u"4"_s)};
    // The first number of the year deleted.
    const QList<NumberedTrip> firstDeleted = {
        trip(u"А"_s, day(2025, 12, 1), u"1"_s), trip(u"Б"_s, day(2025, 12, 2), u"2"_s),
        trip(u"В"_s, day(2025, 12, 3), u"3"_s), trip(u"Г"_s, day(2026, 1, 12), u"5"_s),
        trip(u"Д"_s, day(2026, 1, 13), u"6"_s)};
    // A trip composed in December for January: its certificate date puts its number in December.
    const QList<NumberedTrip> decemberForJanuary = {
        trip(u"А"_s, day(2025, 12, 1), u"1"_s), trip(u"Б"_s, day(2026, 1, 14), u"2"_s, day(2025, 12, 22)),
        trip(u"В"_s, day(2026, 1, 10), u"3"_s), trip(u"Г"_s, day(2026, 1, 20), u"4"_s)};
    // Number 2 given again in June, and number 3 given again in January: mistakes, not resets.
    const QList<NumberedTrip> givenAgain = {
        trip(u"А"_s, day(2025, 12, 1), u"1"_s), trip(u"Б"_s, day(2025, 12, 2), u"2"_s),
        trip(u"В"_s, day(2025, 12, 3), u"3"_s), trip(u"Г"_s, day(2026, 1, 5), u"3"_s),
        trip(u"Д"_s, day(2026, 1, 6), u"4"_s),  trip(u"Е"_s, day(2026, 6, 1), u"2"_s),
        trip(u"Ж"_s, day(2026, 6, 2), u"5"_s)};
    struct Case
    {
        const char *name;
        const QList<NumberedTrip> &trips;
        int year, start;
        QStringList rows;
        int gaps, twice;
        qint64 lowest, highest;
    };
    const Case cases[] = {
        {"over New Year, the old year", overNewYear, 2025, 6, {}, 0, 0, 1, 3},
        {"over New Year, the new year", overNewYear, 2026, 6, {}, 0, 0, 4, 5},
        {"numbers of January's trips are no gaps of December", composedEarly, 2026, 107, {}, 0, 0, 100, 105},
        {"nor the number given in December a gap of January", composedEarly, 2027, 107, {}, 0, 0, 102, 106},
        {"set back to 1, the old year", backToOne, 2025, 1, {}, 0, 0, 1, 4},
        {"set back to 1, number 1 deleted", backToOne, 2026, 1, {u"Пропущен номер|1|"_s}, 1, 0, 2, 3},
        {"set back to 1, the start not known", backToOne, 2026, 0, {}, 0, 0, 2, 3},
        {"set back to 100, the old year", backToHundred, 2026, 100, {}, 0, 0, 99, 104},
        {"set back to 100, number 100 deleted", backToHundred, 2027, 100, {u"Пропущен номер|100|"_s}, 1, 0, 101, 103},
        {"set ahead to 100, number 100 deleted", setAhead, 2027, 100, {u"Пропущен номер|100|"_s}, 1, 0, 101, 102},
        {"set ahead, the start not known", setAhead, 2027, 0, {u"Пропущен номер|4–100|"_s}, 97, 0, 101, 102},
        {"a gap of an old run across the counter",
         gapAcrossTheCounter,
         2025,
         5,
         {u"Пропущен номер|4–9|"_s},
         6,
         0,
         3,
         10},
        {"the run after it", gapAcrossTheCounter, 2026, 5, {}, 0, 0, 1, 4},
        {"the year's first number deleted", firstDeleted, 2026, 7, {u"Пропущен номер|4|"_s}, 1, 0, 5, 6},
        {"the old year keeps no gap of the new", firstDeleted, 2025, 7, {}, 0, 0, 1, 3},
        {"composed in December, starting in January", decemberForJanuary, 2025, 5, {}, 0, 0, 1, 2},
        {"the January of that", decemberForJanuary, 2026, 5, {}, 0, 0, 3, 4},
        {"given again",
         givenAgain,
         2026,
         6,
         {u"Номер выдан дважды|2|Б"_s, u"Номер выдан дважды|2|Е"_s, u"Номер выдан дважды|3|В"_s,
          u"Номер выдан дважды|3|Г"_s},
         0,
         2,
         2,
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NumberingCheck r = checkNumbering(c.trips, c.year, c.start);
        EXPECT_EQ(rowsOf(r), c.rows);
        EXPECT_EQ(r.gaps, c.gaps);
        EXPECT_EQ(r.twice, c.twice);
        EXPECT_EQ(r.lowest, c.lowest);
        EXPECT_EQ(r.highest, c.highest);
    }
}

// The trips table and the archive together; the report carries the findings.
TEST(Numbering, ReadsTheArchiveAndPrintsTheReport)
{
    setFixedNow(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    DataFolder data;
    const QStringList numbers = {u"1"_s, u"2"_s, u"4"_s, u"4"_s, u"5"_s};
    for (int i = 0; i < numbers.size(); ++i) {
        TripRow r(u"Сотрудник %1"_s.arg(i), QDate(2025, 1, 10).addDays(40 * i));
        r.nomk = numbers[i];
        data.trip(r);
    }
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    ASSERT_EQ(data.tables().kbm_kom.recordCount(), 1) << "the others went to the archive";
    data.reload();

    const NumberingCheck c = checkNumbering(data.tables(), 2025);
    clearFixedNow();
    EXPECT_TRUE(c.problems.isEmpty());
    EXPECT_EQ(c.trips, 5);
    EXPECT_EQ(c.lowest, 1);
    EXPECT_EQ(c.highest, 5);
    EXPECT_EQ(rowsOf(c), (QStringList{u"Пропущен номер|3|"_s, u"Номер выдан дважды|4|Сотрудник 2"_s,
                                      u"Номер выдан дважды|4|Сотрудник 3"_s}));
    EXPECT_TRUE(c.rows[1].archived);

    NumberingReport report;
    report.setCheck(c);
    ASSERT_TRUE(report.rep_nomer.prepare()) << report.rep_nomer.lastError().toStdString();
    const QStringList texts = report.rep_nomer.prepared().pages.at(0).allTexts();
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(u"за 2025 год"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"Командировок за год: 5, из них с номером: 5. Номера с 1 по 5."_s));
    EXPECT_TRUE(all.contains(u"Замечания: пропущено номеров: 1; номеров, выданных дважды: 1."_s));
    EXPECT_EQ(all.count(u"Номер выдан дважды"_s), 2);
    EXPECT_TRUE(all.contains(u"Пропущен номер"_s));
    EXPECT_TRUE(texts.contains(u"архив"_s));
}

// Over the trips table the check reads the year and the years next to it through the start-date
// order: a certificate given in December for a trip of January belongs to its own year, a
// number given twice in the next year is listed with the name from the table, and trips years
// away change nothing. The table's order and position are as before.
TEST(Numbering, TheTablesYearsAreReachedThroughTheDates)
{
    DataFolder data;
    struct Planted
    {
        const char *fiokr;
        QDate datn;
        const char *nomk;
        QDate datKom;
    };
    const Planted planted[] = {
        {"Давний", QDate(2019, 5, 1), "9", {}},
        {"Декабрь", QDate(2023, 12, 20), "10", {}},
        {"Январь", QDate(2024, 1, 10), "11", QDate(2023, 12, 28)},
        {"Первый", QDate(2024, 3, 1), "12", {}},
        {"Второй", QDate(2024, 6, 1), "14", {}},
        {"Без номера", QDate(2024, 7, 1), "", QDate(2024, 6, 25)},
        {"Снова", QDate(2025, 2, 1), "14", {}},
        {"Будущий", QDate(2028, 5, 1), "900", {}},
    };
    QList<NumberedTrip> all;
    for (const Planted &p : planted) {
        TripRow r(QString::fromUtf8(p.fiokr), p.datn);
        r.nomk = QString::fromUtf8(p.nomk);
        r.dat_kom = p.datKom;
        data.trip(r);
        all.append(trip(r.fiokr, p.datn, r.nomk, p.datKom));
    }
    MemTable &kom = data.tables().kbm_kom;
    ASSERT_TRUE(kom.setIndexName(QString()));
    ASSERT_TRUE(kom.setRecNo(3));
    const QString atRow = kom.asString(u"fiokr");

    for (int year : {2023, 2024, 2025}) {
        SCOPED_TRACE(year);
        const NumberingCheck fromTable = checkNumbering(data.tables(), year);
        const NumberingCheck fromList = checkNumbering(all, year);
        EXPECT_EQ(rowsOf(fromTable), rowsOf(fromList));
        EXPECT_EQ(fromTable.trips, fromList.trips);
        EXPECT_EQ(fromTable.lowest, fromList.lowest);
        EXPECT_EQ(fromTable.highest, fromList.highest);
        EXPECT_EQ(kom.indexName(), QString());
        EXPECT_EQ(kom.recNo(), 3);
        EXPECT_EQ(kom.asString(u"fiokr"), atRow);
    }
    const NumberingCheck c = checkNumbering(data.tables(), 2024);
    EXPECT_EQ(c.trips, 3);
    EXPECT_EQ(rowsOf(c),
              (QStringList{u"Пропущен номер|13|"_s, u"Номер выдан дважды|14|Второй"_s, u"Номер выдан дважды|14|Снова"_s,
                           u"Нет номера при дате удостоверения||Без номера"_s}));
}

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
          trip(u"В"_s, QDate(2024, 12, 30), u"2"_s, QDate(2025, 1, 2))},
         {u"Пропущен номер|2|"_s},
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

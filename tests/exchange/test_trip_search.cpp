// Finding trips of any day: each filter alone and combined, over a small base.
#include "exchange/trip_search.h"
#include "platform/clock.h"
#include "tests/support/fixture_base.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class TripSearch : public DataFolderTest
{
protected:
    void SetUp() override
    {
        TripRow a(u"Иванов И.И."_s, QDate(2026, 3, 1), 3);
        a.punktorgp = u"г. Тула, АО \"Тулачермет\""_s;
        a.punkts = u"г. Тула"_s;
        a.orgs = u"АО \"Тулачермет\""_s;
        a.sum = Money::fromDouble(1500.5);
        a.datot = toDayCount(QDate(2026, 3, 10));
        a.nomk = u"12"_s;
        data.trip(a);
        TripRow b(u"Петров П.П."_s, QDate(2026, 3, 1), 2);
        b.punktorgp = u"г. Орел, ООО \"Орелтекс\""_s;
        b.punktorgk = u"Орловская обл., г. Орел"_s;
        b.nomk = u"13"_s;
        data.trip(b);
        TripRow c(u"иванова А.Б."_s, QDate(2026, 4, 15), 5);
        c.punktorgp = u"г. Самара"_s;
        c.sum = Money(); // entered as 0: nothing reported
        c.nomk = u"14"_s;
        data.trip(c);
        TripRow d(u"Сидоров С.С."_s, QDate(2026, 5, 31), 1);
        d.punktorgp = u"г. Тула"_s;
        d.sum = Money::fromDouble(200);
        d.datot = toDayCount(QDate(2026, 6, 2));
        data.trip(d);
    }

    QStringList names(const TripFilter &f)
    {
        QStringList out;
        for (const Tkom &t : findTrips(data.tables().kbm_kom, f))
            out.append(t.fiokr.str() + u' ' + dateFromDayCount(t.datn).toString(u"dd.MM"_s));
        return out;
    }
};

TEST_F(TripSearch, FiltersAloneAndCombined)
{
    auto day = [](int m, int d) { return toDayCount(QDate(2026, m, d)); };
    struct Case
    {
        const char *name;
        TripFilter filter;
        QStringList expected;
    };
    const QString iv = u"Иванов И.И. 01.03"_s, pe = u"Петров П.П. 01.03"_s, ia = u"иванова А.Б. 15.04"_s,
                  si = u"Сидоров С.С. 31.05"_s;
    TripFilter f;
    const QList<Case> cases = {
        {"none", f, {iv, pe, ia, si}},
        {"employee any case",
         [] {
             TripFilter x;
             x.employee = u"ИВАНОВ"_s;
             return x;
         }(),
         {iv, ia}},
        {"employee initials",
         [] {
             TripFilter x;
             x.employee = u"п.п"_s;
             return x;
         }(),
         {pe}},
        {"place in the order wording",
         [] {
             TripFilter x;
             x.place = u"тула"_s;
             return x;
         }(),
         {iv, si}},
        {"organisation",
         [] {
             TripFilter x;
             x.place = u"орелтекс"_s;
             return x;
         }(),
         {pe}},
        {"certificate wording",
         [] {
             TripFilter x;
             x.place = u"Орловская"_s;
             return x;
         }(),
         {pe}},
        {"from bound included",
         [&] {
             TripFilter x;
             x.from = day(4, 15);
             return x;
         }(),
         {ia, si}},
        {"to bound included",
         [&] {
             TripFilter x;
             x.to = day(3, 1);
             return x;
         }(),
         {iv, pe}},
        {"period",
         [&] {
             TripFilter x;
             x.from = day(3, 2);
             x.to = day(5, 31);
             return x;
         }(),
         {ia, si}},
        {"period of one day",
         [&] {
             TripFilter x;
             x.from = x.to = day(4, 15);
             return x;
         }(),
         {ia}},
        {"without a sum (0 counts as none)",
         [] {
             TripFilter x;
             x.status = SumStatus::WithoutSum;
             return x;
         }(),
         {pe, ia}},
        {"with a sum",
         [] {
             TripFilter x;
             x.status = SumStatus::WithSum;
             return x;
         }(),
         {iv, si}},
        {"certificate number",
         [] {
             TripFilter x;
             x.nomk = u" 13 "_s;
             return x;
         }(),
         {pe}},
        {"number is exact",
         [] {
             TripFilter x;
             x.nomk = u"1"_s;
             return x;
         }(),
         {}},
        {"combined",
         [&] {
             TripFilter x;
             x.place = u"тула"_s;
             x.status = SumStatus::WithSum;
             x.from = day(5, 1);
             return x;
         }(),
         {si}},
        {"no result",
         [] {
             TripFilter x;
             x.employee = u"Кузнецов"_s;
             return x;
         }(),
         {}},
        {"period ending before it starts",
         [&] {
             TripFilter x;
             x.from = day(5, 1);
             x.to = day(4, 1);
             return x;
         }(),
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(c.filter), c.expected) << c.name;
}

// Long place texts, as real orders carry them: a part is found at any place in any of the four
// texts and in any case, also in the last bytes of a text, but never across the end of one
// text and the start of the next, which lie side by side in the stored row.
TEST(TripSearchLongTexts, APartIsFoundInsideOneTextOnly)
{
    DataFolder data;
    const QString filler = u"Россия, Кировская обл., г. Слободской, ПАО «Прибор-Волга»; "_s;
    TripRow a(u"Иванов И.И."_s, QDate(2026, 3, 1), 3);
    a.punktorgp = QString(filler.repeated(3) + u"г. Нижний Тагил"_s).left(250); // ends the text
    a.punktorgk = filler.repeated(2) + u"АО «Уралвагонзавод»"_s;
    a.punkts = u"г. Нижний Тагил"_s;
    a.orgs = u"АО «Уралвагонзавод»"_s;
    data.trip(a);
    TripRow b(u"Петров П.П."_s, QDate(2026, 3, 2), 2);
    b.punktorgp = filler.repeated(2) + u"г. Ниж"_s; // "Ниж" + "ний" only across two texts
    b.punktorgk = u"ний Тагил, "_s + filler;
    b.punkts = filler.left(90);
    b.orgs = filler.left(120);
    data.trip(b);
    struct Case
    {
        QString place;
        QStringList expected;
    };
    const Case cases[] = {
        {u"нижний тагил"_s, {u"Иванов И.И."_s}}, {u"НИЖНИЙ ТАГИЛ"_s, {u"Иванов И.И."_s}},
        {u"Уралвагон"_s, {u"Иванов И.И."_s}},    {u"слободской, пао"_s, {u"Иванов И.И."_s, u"Петров П.П."_s}},
        {u"г. нижний"_s, {u"Иванов И.И."_s}},    {u"Ниж"_s, {u"Иванов И.И."_s, u"Петров П.П."_s}},
        {u"ижн"_s, {u"Иванов И.И."_s}},          {u"Нет такого"_s, {}},
    };
    for (const Case &c : cases) {
        TripFilter f;
        f.place = c.place;
        QStringList got;
        for (const Tkom &t : findTrips(data.tables().kbm_kom, f))
            got.append(t.fiokr.str());
        EXPECT_EQ(got, c.expected) << qPrintable(c.place);
    }
}

TEST_F(TripSearch, KeepsTheTableCursorAndGivesWholeRecords)
{
    MemTable &t = data.tables().kbm_kom;
    t.setRecNo(3);
    TripFilter f;
    f.employee = u"Иванов И"_s;
    const QList<Tkom> found = findTrips(t, f);
    EXPECT_EQ(t.recNo(), 3);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].nomk.str(), u"12"_s);
    EXPECT_EQ(found[0].sum, Money::fromDouble(1500.5));
    EXPECT_EQ(found[0].datk, toDayCount(QDate(2026, 3, 3)));
}

TEST_F(TripSearch, ExportTableHasTheListsColumnsAndTheStartDate)
{
    const ExportTable t = foundTripsTable(findTrips(data.tables().kbm_kom, {}), u"Найденные"_s);
    QStringList titles;
    for (const auto &c : t.columns)
        titles.append(c.title);
    EXPECT_EQ(titles, (QStringList{u"Фамилия, И.О."_s, u"Дата начала"_s, u"Дата окончания"_s, u"Место командирования"_s,
                                   u"Сумма"_s, u"Дата отч."_s, u"№ командир."_s}));
    ASSERT_EQ(t.rows.size(), 4);
    EXPECT_EQ(cellText(t.columns[4], t.rows[0][4]), u"1500,50"_s);
    EXPECT_EQ(cellText(t.columns[4], t.rows[1][4]), QString()); // no sum: empty, as in the list
    EXPECT_EQ(cellText(t.columns[5], t.rows[0][5]), u"10.03.2026"_s);
}

} // namespace
} // namespace trv::test

namespace trv::test {

// «включая архив»: the archived trips that pass the filters, only those of the period's years,
// and none that the trips table holds too (left in both by an interrupted save).
TEST(TripSearchArchive, FindsArchivedTripsOfThePeriod)
{
    setFixedNow(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    DataFolder data;
    int n = 0;
    for (QDate d(2022, 6, 20); d <= QDate(2025, 6, 15); d = d.addDays(10))
        data.trip(u"Сотрудник %1"_s.arg(++n % 5), d);
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    const int inTable = data.tables().kbm_kom.recordCount();
    TripFilter all;
    const QList<Tkom> archived = findArchivedTrips(data.tables().kbm_kom, data.baseDir(), all);
    EXPECT_EQ(int(archived.size()) + inTable, n);
    for (qsizetype i = 1; i < archived.size(); ++i)
        EXPECT_LE(archived[i - 1].datn, archived[i].datn);

    TripFilter f;
    f.employee = u"сотрудник 3"_s;
    f.from = toDayCount(QDate(2023, 1, 1));
    f.to = toDayCount(QDate(2023, 12, 31));
    const QList<Tkom> found = findArchivedTrips(data.tables().kbm_kom, data.baseDir(), f);
    ASSERT_FALSE(found.isEmpty());
    for (const Tkom &t : found) {
        EXPECT_EQ(t.fiokr.str(), u"Сотрудник 3"_s);
        EXPECT_EQ(dateFromDayCount(t.datn).year(), 2023);
    }

    // A trip in both is found once, from the table.
    data.trip(found.first().fiokr.str(), dateFromDayCount(found.first().datn));
    EXPECT_EQ(findArchivedTrips(data.tables().kbm_kom, data.baseDir(), f).size(), found.size() - 1);
    clearFixedNow();
}

} // namespace trv::test

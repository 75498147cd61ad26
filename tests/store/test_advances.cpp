// The advances of trips: payments kept by the trip's key, following the trip through a corrected
// start date, pruning and deletion; the balance carried from earlier trips; the settlement; the
// reading of typed amounts.
#include "platform/messages.h"
#include "store/advances.h"
#include "store/trip.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

Money rub(qint64 r)
{
    return Money::fromRubles(r);
}

Tavans pay(qint64 rubles, AdvanceKind kind = AdvanceKind::Issued, const QString &order = QString())
{
    Tavans a;
    a.vid = kind;
    a.sum = rub(rubles);
    a.datv = toDayCount(QDate(2024, 2, 28));
    a.nomko = order;
    return a;
}

DayCount day(QDate d)
{
    return toDayCount(d);
}

const QString kIvanov = u"Иванов И.И."_s;

TEST(AdvanceAmount, TypedAmountsAreReadOrRefusedWithAMessage)
{
    struct Case
    {
        const char *text;
        qint64 units; // -1: refused
        const char *why;
    } cases[] = {
        {"15000", 150000000, nullptr},
        {"15 000,50", 150005000, nullptr},
        {"0.5", 5000, nullptr},
        {",75", 7500, nullptr},
        {"999 999 999,99", 9999999999900, nullptr},
        {"", 0, nullptr},
        {"1000000000", -1, "слишком большая"},
        {"-5", -1, "отрицательной"},
        {"12,345", -1, "двух знаков"},
        {"12abc", -1, "не число"},
        {"1,2,3", -1, "не число"},
        {",", -1, "не число"},
    };
    for (const Case &c : cases) {
        const ParsedAmount p = parseAmount(QString::fromUtf8(c.text), u"Сумма"_s);
        if (c.units < 0) {
            EXPECT_FALSE(p.value) << c.text;
            EXPECT_TRUE(p.error.startsWith(u"Сумма: «"_s)) << p.error.toStdString();
            EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.why))) << p.error.toStdString();
        } else {
            ASSERT_TRUE(p.value) << c.text << p.error.toStdString();
            EXPECT_EQ(p.value->units, c.units) << c.text;
        }
    }
    EXPECT_FALSE(parseAmount(QString(), u"Сумма"_s, false).value);
}

class AdvancesTest : public test::DataFolderTest
{
};

TEST_F(AdvancesTest, PaymentsAreKeptByTripAndSurviveSaveAndReload)
{
    const DayCount d = day(QDate(2024, 3, 1));
    data.trip(kIvanov, QDate(2024, 3, 1), 5).trip(u"Петров П.П."_s, QDate(2024, 3, 1), 2);
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, d, {pay(10000, AdvanceKind::Issued, u"15"_s), pay(5000)}));
    EXPECT_TRUE(setTripAdvances(data.tables(), u"Петров П.П."_s, d, {pay(3000)}));
    EXPECT_TRUE(data.tables().isChanged(TableId::Avans));
    data.save();
    data.reload();
    const QList<Tavans> got = tripAdvances(data.tables(), kIvanov, d);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].npl, 1);
    EXPECT_EQ(got[0].sum, rub(10000));
    EXPECT_EQ(got[0].nomko.str(), u"15"_s);
    EXPECT_EQ(got[0].datv, toDayCount(QDate(2024, 2, 28)));
    EXPECT_EQ(got[1].npl, 2);
    EXPECT_EQ(summarize(got).issued, rub(15000));

    // Writing the same payments again changes nothing.
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, d, got));
    EXPECT_FALSE(data.tables().isChanged(TableId::Avans));

    EXPECT_TRUE(removeTripAdvanceRows(data.tables(), kIvanov, d));
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Avans));
    EXPECT_TRUE(tripAdvances(data.tables(), kIvanov, d).isEmpty());
    EXPECT_EQ(tripAdvances(data.tables(), u"Петров П.П."_s, d).size(), 1) << "another trip of the day keeps its own";
}

TEST_F(AdvancesTest, PaymentsFollowACorrectedStartDateAndGoWithPrunedTrips)
{
    test::MessageRecorder messages;
    const QDate old(2024, 3, 1);
    data.trip(kIvanov, old, 5);
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(old), {pay(7000)}));
    MemTable &kom = data.tables().kbm_kom;
    kom.setIndexName(u"first"_s);
    ASSERT_TRUE(kom.findKey({QVariant(day(old)), QVariant(kIvanov)}));
    Tkom trip = TripFromRow(kom);
    trip.datn = day(QDate(2024, 3, 4));
    ASSERT_TRUE(WriteTrip(data.tables(), messages, kWriteTripUpdate, trip, day(old)));
    EXPECT_TRUE(tripAdvances(data.tables(), kIvanov, day(old)).isEmpty());
    ASSERT_EQ(tripAdvances(data.tables(), kIvanov, trip.datn).size(), 1);

    // A trip that goes with the retention takes its advance with it; a kept one keeps it.
    const QDate recent = QDate::currentDate().addDays(-10);
    data.trip(kIvanov, recent, 2);
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(recent), {pay(100)}));
    EXPECT_TRUE(data.tables().PruneOldTrips(day(QDate::currentDate().addDays(-30))));
    EXPECT_TRUE(tripAdvances(data.tables(), kIvanov, trip.datn).isEmpty());
    EXPECT_EQ(tripAdvances(data.tables(), kIvanov, day(recent)).size(), 1);
    EXPECT_TRUE(data.tables().isChanged(TableId::Avans));
}

TEST_F(AdvancesTest, EarlierTripsLeaveTheirBalanceUnlessSettled)
{
    // Trip 1: 10 000 issued, 8 000 spent, the remainder not yet paid back: +2 000.
    // Trip 2: 5 000 issued, 6 500 spent, 1 000 of the overspending paid out: -500.
    // Trip 3: no advance, 4 000 spent: spends what the others left. Trip 5 starts after the one
    // asked about. Петров's advance is his own.
    const QDate d1(2024, 1, 15), d2(2024, 2, 5), d3(2024, 2, 20), d4(2024, 3, 1), d5(2024, 3, 10);
    test::TripRow t1(kIvanov, d1, 3), t2(kIvanov, d2, 3), t3(kIvanov, d3, 3), t5(kIvanov, d5, 3);
    t1.sum = rub(8000);
    t2.sum = rub(6500);
    t3.sum = rub(4000);
    t5.sum = rub(100);
    data.trip(t1).trip(t2).trip(t3).trip(kIvanov, d4, 3).trip(t5).trip(u"Петров П.П."_s, d1, 3);
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(d1), {pay(10000)}));
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(d2), {pay(5000), pay(1000, AdvanceKind::PaidOut)}));
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(d5), {pay(9000)}));
    EXPECT_TRUE(setTripAdvances(data.tables(), u"Петров П.П."_s, day(d1), {pay(50000)}));
    EXPECT_EQ(previousBalance(data.tables(), kIvanov, day(d4)), rub(-2500));
    EXPECT_EQ(previousBalance(data.tables(), kIvanov, day(d3)), rub(1500));
    EXPECT_EQ(previousBalance(data.tables(), kIvanov, day(d1)), Money());
    // Paying the remainder of trip 1 back settles it.
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, day(d1), {pay(10000), pay(2000, AdvanceKind::Returned)}));
    EXPECT_EQ(previousBalance(data.tables(), kIvanov, day(d4)), rub(-4500));

    const AdvanceIndex index(data.tables());
    ASSERT_TRUE(index.find(kIvanov, day(d2)));
    EXPECT_EQ(index.find(kIvanov, day(d2))->paidOut, rub(1000));
    EXPECT_FALSE(index.find(kIvanov, day(d3)));
}

TEST(AdvanceSettlement, TheBlockFollowsTheAdvanceAndTheSpending)
{
    struct Case
    {
        const char *name;
        qint64 previous, issued, spent;
        bool filled;
        qint64 prevRemainder, prevOverspend, remainder, overspend;
    } cases[] = {
        {"no advance", 0, 0, 5000, false, 0, 0, 0, 0},
        {"equal", 0, 5000, 5000, true, 0, 0, 0, 0},
        {"remainder", 0, 10000, 7500, true, 0, 0, 2500, 0},
        {"overspending", 0, 3000, 4200, true, 0, 0, 0, 1200},
        {"earlier remainder", 2000, 3000, 4000, true, 2000, 0, 1000, 0},
        {"earlier overspending only", -700, 0, 1000, true, 0, 700, 0, 1700},
    };
    for (const Case &c : cases) {
        TripAdvance a;
        if (c.issued) {
            a.add(pay(c.issued));
        }
        const Settlement s = settle(rub(c.previous), a, rub(c.spent));
        EXPECT_EQ(s.filled, c.filled) << c.name;
        if (!c.filled)
            continue;
        EXPECT_EQ(s.prevRemainder, rub(c.prevRemainder)) << c.name;
        EXPECT_EQ(s.prevOverspend, rub(c.prevOverspend)) << c.name;
        EXPECT_EQ(s.received, rub(c.issued)) << c.name;
        EXPECT_EQ(s.spent, rub(c.spent)) << c.name;
        EXPECT_EQ(s.remainder, rub(c.remainder)) << c.name;
        EXPECT_EQ(s.overspend, rub(c.overspend)) << c.name;
    }
}

} // namespace
} // namespace trv

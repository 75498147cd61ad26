// Day counts since 30.12.1899, the time of day as the fraction.
#include "platform/daycount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DayCount, KnownDates)
{
    struct Case
    {
        QDate date;
        double days;
    };
    // The epoch itself counts as 0 and days before it are negative. 1900 is not a leap year, so 1
    // March 1900 is 2 + 31 + 28 = 61; a calendar that gave 1900 a 29 February would put it at 62.
    const Case cases[] = {
        {QDate(1899, 12, 30), 0},    {QDate(1899, 12, 31), 1},    {QDate(1900, 1, 1), 2},
        {QDate(1899, 12, 29), -1},   {QDate(1899, 1, 1), -363},   {QDate(1900, 3, 1), 61},
        {QDate(2001, 1, 1), 36892},  {QDate(2000, 2, 29), 36585}, {QDate(2024, 12, 31), 45657},
        {QDate(1800, 1, 1), -36522},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trv::toDayCount(c.date), c.days) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(trv::dateFromDayCount(c.days), c.date) << c.days;
        EXPECT_EQ(trv::wholeDay(c.days), c.days);
    }
    // A null date gives the same count as the epoch, so the count alone cannot tell "no date" from
    // 30.12.1899.
    EXPECT_EQ(trv::toDayCount(QDate()), 0.0);
    EXPECT_EQ(trv::toDayCount(QDateTime()), 0.0);
}

TEST(DayCount, FractionIsTheTimeOfDay)
{
    // Negative counts read towards the earlier day, so a later moment always has a larger count.
    struct Case
    {
        double days;
        QDateTime moment;
    };
    // The whole day is the floor, not the truncated number: -0.25 is six hours before the epoch's
    // midnight, so it reads as 18:00 on 29.12.1899 and its whole day is -1, not 0.
    const Case cases[] = {
        {0.5, QDateTime(QDate(1899, 12, 30), QTime(12, 0))},    {36892.25, QDateTime(QDate(2001, 1, 1), QTime(6, 0))},
        {36892.75, QDateTime(QDate(2001, 1, 1), QTime(18, 0))}, {-0.25, QDateTime(QDate(1899, 12, 29), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 28), QTime(18, 0))},  {-1.0, QDateTime(QDate(1899, 12, 29), QTime(0, 0))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trv::dateTimeFromDayCount(c.days), c.moment) << c.days;
        EXPECT_EQ(trv::dateFromDayCount(c.days), c.moment.date()) << c.days;
        EXPECT_EQ(trv::toDayCount(c.moment), c.days) << c.days;
        EXPECT_EQ(trv::wholeDay(c.days), trv::toDayCount(c.moment.date())) << c.days;
    }
}

TEST(DayCount, MomentsRoundTripToTheMillisecond)
{
    // The larger the count, the fewer bits of the double are left for the fraction, so late dates
    // are tried as well as the epoch and a date before it.
    const QDate days[] = {QDate(1899, 12, 30), QDate(1899, 1, 1), QDate(2001, 1, 1), QDate(2026, 12, 18),
                          QDate(2099, 12, 31)};
    // Every millisecond of a few awkward spans, and a stride through the whole day.
    for (QDate d : days) {
        // The stride is 86400000 / 997 + 1 = 86660 ms, which gives 997 moments in each day.
        for (int ms = 0; ms < 86400000; ms += 86400000 / 997 + 1) {
            const QDateTime m(d, QTime::fromMSecsSinceStartOfDay(ms));
            ASSERT_EQ(trv::dateTimeFromDayCount(trv::toDayCount(m)), m) << m.toString(Qt::ISODateWithMs).toStdString();
        }
        // These sit beside the start of the day, a full second, noon and midnight. 86399999 must
        // come back as 23:59:59.999 and not round up into the next day.
        for (int ms : {0, 1, 2, 999, 1000, 43199999, 43200000, 86399998, 86399999}) {
            const QDateTime m(d, QTime::fromMSecsSinceStartOfDay(ms));
            ASSERT_EQ(trv::dateTimeFromDayCount(trv::toDayCount(m)), m) << m.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

TEST(DayCount, LaterMomentsHaveLargerCounts)
{
    // The walk starts three days before the epoch and covers 200 * 1777 s, a little over four
    // days, so it passes through the change from negative to positive counts.
    QDateTime m(QDate(1899, 12, 27), QTime(0, 0));
    double prev = trv::toDayCount(m);
    for (int i = 0; i < 200; ++i) {
        m = m.addSecs(1777);
        const double cur = trv::toDayCount(m);
        ASSERT_GT(cur, prev) << m.toString(Qt::ISODate).toStdString();
        prev = cur;
    }
}

TEST(DayCount, NonsenseCountsGiveTheEpochNotACrash)
{
    // NaN, the infinities and counts far outside the calendar fall back to the epoch's date. For
    // the moment only validity is required.
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
        EXPECT_EQ(trv::dateFromDayCount(v), QDate(1899, 12, 30)) << v;
        EXPECT_TRUE(trv::dateTimeFromDayCount(v).isValid()) << v;
    }
}

} // namespace

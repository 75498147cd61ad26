// Working days, the report's due date and how late a report is, with the production calendar.
#include "platform/daycount.h"
#include "store/tables.h"
#include "store/work_calendar.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

struct Case
{
    const char *name;
    QDate end;      // the trip's last day
    QDate reported; // the day the report came in (or today)
    QDate due;      // expected due date
    int late;       // expected working days late
};

TEST(WorkCalendar, DueDatesAndLatenessOverHolidaysAndMovedDays)
{
    // 2024: the New Year days off run to 8 January, 8 March is a Friday, 29 April and 30 April
    // are days off moved from 27 April (a working Saturday) and 2 November; 10 May is moved
    // from 6 January.
    const QList<CalendarDay> moved = {
        {QDate(2024, 4, 27), true, u"рабочая суббота"_s},      {QDate(2024, 4, 29), false, u"перенос с 27 апреля"_s},
        {QDate(2024, 4, 30), false, u"перенос со 2 ноября"_s}, {QDate(2024, 5, 10), false, u"перенос с 6 января"_s},
        {QDate(2024, 12, 28), true, u"рабочая суббота"_s},     {QDate(2024, 12, 30), false, u"перенос с 28 декабря"_s},
        {QDate(2024, 12, 31), false, u"перенос с 7 января"_s},
    };
    const WorkCalendar cal(moved);
    const Case cases[] = {
        // Friday 26 April: the working Saturday counts, then 2 and 3 May (1 May is a holiday).
        {"friday before the May days", QDate(2024, 4, 26), QDate(2024, 5, 6), QDate(2024, 5, 3), 1},
        {"in time on the due day", QDate(2024, 4, 26), QDate(2024, 5, 3), QDate(2024, 5, 3), 0},
        // Ends 27 December (Friday): 28 December is a working Saturday, then nothing until 9 January.
        {"over New Year", QDate(2024, 12, 27), QDate(2025, 1, 13), QDate(2025, 1, 10), 1},
        // Ends on a moved day off (10 May): 13, 14, 15 May.
        {"ends on a moved day off", QDate(2024, 5, 10), QDate(2024, 5, 20), QDate(2024, 5, 15), 3},
        // A plain week: Monday's trip end, due Thursday.
        {"plain week", QDate(2024, 3, 11), QDate(2024, 3, 14), QDate(2024, 3, 14), 0},
        {"before 8 March", QDate(2024, 3, 6), QDate(2024, 3, 13), QDate(2024, 3, 12), 1},
        {"reported before the trip ended", QDate(2024, 3, 11), QDate(2024, 3, 1), QDate(2024, 3, 14), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reportDueDate(cal, c.end), c.due) << c.name;
        EXPECT_EQ(overdueWorkingDays(cal, c.end, c.reported), c.late) << c.name;
    }
    // The counts over a covered range agree with the walk.
    WorkCalendar covered(moved);
    covered.cover(QDate(2024, 1, 1), QDate(2025, 12, 31));
    for (const Case &c : cases)
        EXPECT_EQ(overdueWorkingDays(covered, c.end, c.reported), c.late) << c.name;
    EXPECT_EQ(covered.workingDaysAfter(QDate(2023, 12, 1), QDate(2026, 2, 1)),
              cal.workingDaysAfter(QDate(2023, 12, 1), QDate(2026, 2, 1)));
    EXPECT_FALSE(WorkCalendar().isWorkingDay(QDate(2025, 11, 4)));
    EXPECT_TRUE(WorkCalendar().isWorkingDay(QDate(2025, 11, 5)));
}

// The official production calendars: working days of each month for a five-day week.
TEST(WorkCalendar, PublishedYearsMatchTheOfficialCalendars)
{
    struct Year
    {
        int year;
        int months[12];
        int total;
    } const years[] = {
        {2025, {17, 20, 21, 22, 18, 19, 23, 21, 22, 23, 19, 22}, 247},
        {2026, {15, 19, 21, 22, 19, 21, 23, 21, 22, 22, 20, 22}, 247},
    };
    const WorkCalendar cal; // nothing entered by the clerk
    for (const Year &y : years) {
        int total = 0;
        for (int m = 1; m <= 12; ++m) {
            const QDate first(y.year, m, 1);
            const int n = cal.workingDaysAfter(first.addDays(-1), first.addMonths(1).addDays(-1));
            EXPECT_EQ(n, y.months[m - 1]) << y.year << "-" << m;
            total += n;
        }
        EXPECT_EQ(total, y.total) << y.year;
    }
    // Days whose kind the decrees or art. 112 decide.
    const struct
    {
        QDate date;
        bool working;
    } days[] = {
        {QDate(2025, 11, 1), true},
        {QDate(2025, 11, 3), false},
        {QDate(2025, 5, 2), false},
        {QDate(2025, 5, 8), false},
        {QDate(2025, 6, 13), false},
        {QDate(2025, 2, 24), true},
        {QDate(2025, 3, 10), true},
        {QDate(2025, 12, 31), false},
        {QDate(2026, 1, 9), false},
        {QDate(2026, 3, 9), false},
        {QDate(2026, 5, 11), false},
        {QDate(2026, 12, 31), false},
        {QDate(2026, 12, 30), true},
        // A year no decree is known for: art. 112 alone (1 May 2027 is a Saturday, 9 May a
        // Sunday, 12 June a Saturday; 2 and 3 January are holidays, their days off not moved).
        {QDate(2027, 5, 3), false},
        {QDate(2027, 5, 10), false},
        {QDate(2027, 6, 14), false},
        {QDate(2027, 1, 11), true},
    };
    for (const auto &d : days)
        EXPECT_EQ(cal.isWorkingDay(d.date), d.working) << d.date.toString(Qt::ISODate).toStdString();

    // The due dates around the New Year of 2026 and the report handed in on time after it.
    const Case cases[] = {
        {"trip ends on Friday 26 December 2025", QDate(2025, 12, 26), QDate(2026, 1, 12), QDate(2026, 1, 12), 0},
        {"a day late after the holidays", QDate(2025, 12, 26), QDate(2026, 1, 13), QDate(2026, 1, 12), 1},
        {"before the May days of 2025", QDate(2025, 4, 29), QDate(2025, 5, 12), QDate(2025, 5, 6), 2},
        {"before the working Saturday", QDate(2025, 10, 29), QDate(2025, 11, 5), QDate(2025, 11, 1), 1},
        {"before 8 March 2026", QDate(2026, 3, 5), QDate(2026, 3, 11), QDate(2026, 3, 11), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reportDueDate(cal, c.end), c.due) << c.name;
        EXPECT_EQ(overdueWorkingDays(cal, c.end, c.reported), c.late) << c.name;
    }
}

TEST(WorkCalendar, TheClerksEntriesOverTheProgramsAndTheUnknownYears)
{
    // The clerk's entries win over the decree and art. 112, and make their year known.
    const WorkCalendar cal({{QDate(2025, 5, 8), true, u"по приказу"_s}, {QDate(2027, 12, 31), false, {}}});
    EXPECT_TRUE(cal.isWorkingDay(QDate(2025, 5, 8)));
    EXPECT_FALSE(cal.isWorkingDay(QDate(2027, 12, 31)));
    EXPECT_TRUE(cal.knowsYear(2025));
    EXPECT_TRUE(cal.knowsYear(2027));
    EXPECT_FALSE(cal.knowsYear(2028));
    EXPECT_FALSE(WorkCalendar().knowsYear(2027));

    QList<int> years;
    addUnknownYears(years, WorkCalendar(), QDate(2026, 12, 29), QDate(2027, 1, 15));
    addUnknownYears(years, WorkCalendar(), QDate(2024, 6, 3), QDate(2024, 6, 5));
    addUnknownYears(years, WorkCalendar(), QDate(2026, 5, 8), QDate(2026, 5, 13));
    addUnknownYears(years, WorkCalendar(), QDate(2027, 3, 1), QDate(2027, 3, 2));
    EXPECT_EQ(years, (QList<int>{2024, 2027})) << "each year once, in order";
    EXPECT_TRUE(unknownCalendarNote({}).isEmpty());
    EXPECT_TRUE(
        unknownCalendarNote({2027}).startsWith(u"Производственный календарь на 2027 год программе не известен"_s));
    EXPECT_TRUE(unknownCalendarNote(years).contains(u"на 2024, 2027 годы"_s));
    EXPECT_TRUE(unknownCalendarNote(years).contains(u"«Сервис → Производственный календарь...»"_s));

    // Each day of the program's own calendar names its source.
    const QList<BuiltInDay> y2025 = builtInDays(2025);
    ASSERT_EQ(y2025.size(), 6);
    for (const BuiltInDay &d : y2025)
        EXPECT_EQ(d.source, u"Постановление Правительства РФ от 04.10.2024 № 1335"_s);
    EXPECT_EQ(y2025[0].day,
              (CalendarDay{QDate(2025, 5, 2), false, u"выходной день, перенесенный с субботы 04.01.2025"_s}));
    const QList<BuiltInDay> y2026 = builtInDays(2026);
    ASSERT_EQ(y2026.size(), 4);
    EXPECT_EQ(y2026[1].day.date, QDate(2026, 3, 9));
    EXPECT_EQ(y2026[1].source, u"ст. 112 Трудового кодекса РФ"_s);
    EXPECT_TRUE(y2026[1].day.prim.contains(u"с воскресенья 08.03.2026"_s));
}

TEST(WorkCalendar, TheTableKeepsOneEntryPerDay)
{
    test::TempDir dir;
    MemTable t;
    Tables::defineTable(TableId::Kalend, t);
    t.createTable();
    t.setIndexName(u"first"_s);
    EXPECT_TRUE(setCalendarDays(t, {{QDate(2025, 5, 2), false, u"перенос"_s},
                                    {QDate(2025, 11, 1), true, u"рабочая суббота"_s},
                                    {QDate(2025, 5, 2), false, u"перенос с 4 января"_s}}));
    const QList<CalendarDay> got = calendarDays(t);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].prim, u"перенос с 4 января"_s);
    EXPECT_TRUE(got[1].working);
    EXPECT_FALSE(setCalendarDays(t, got)) << "the same days are no change";
}

} // namespace
} // namespace trv

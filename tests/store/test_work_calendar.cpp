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

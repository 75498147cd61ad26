#pragma once
// Working days: Monday to Friday except the non-working holidays of the Labour Code (1–8 January,
// 23 February, 8 March, 1 and 9 May, 12 June, 4 November), with the days of the production
// calendar table (a day off moved onto a weekday, a weekend made a working day) over the rule;
// the due date of an advance report (the third working day after the trip's end) and how many
// working days a report is late.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace trv {

class MemTable;

// Report due within this many working days after the trip's end.
constexpr int kReportDueWorkingDays = 3;

// One day of the production calendar table.
struct CalendarDay
{
    QDate date;
    bool working = false; // true: a weekend or holiday made a working day; false: a day off
    QString prim;         // what the day is («перенос с 4 января»)
    friend bool operator==(const CalendarDay &, const CalendarDay &) = default;
};

// The days of the table kbm_kalend in date order.
QList<CalendarDay> calendarDays(MemTable &kbm_kalend);
// Replaces the table's rows with `days` (a later entry of the same date wins); gives whether
// anything changed.
bool setCalendarDays(MemTable &kbm_kalend, const QList<CalendarDay> &days);

class WorkCalendar
{
public:
    WorkCalendar() = default;
    explicit WorkCalendar(const QList<CalendarDay> &days);

    // A non-working holiday fixed by the Labour Code.
    static bool isFixedHoliday(QDate date);
    bool isWorkingDay(QDate date) const;
    // The n-th working day after `from` (n >= 1); `from` itself does not count.
    QDate addWorkingDays(QDate from, int n) const;
    // The working days d with from < d <= to; 0 when `to` is not after `from`.
    int workingDaysAfter(QDate from, QDate to) const;

    // Counts working days in O(1) for dates between lo and hi from now on (the register's
    // period); outside it the days are walked.
    void cover(QDate lo, QDate hi);

private:
    int countWalk(QDate from, QDate to) const;

    QHash<qint64, bool> overrides_; // Julian day → working
    qint64 lo_ = 0;
    std::vector<int> prefix_; // prefix_[i]: working days in [lo_, lo_ + i)
};

// The last day to hand the report in: the third working day after the trip's end.
QDate reportDueDate(const WorkCalendar &calendar, QDate tripEnd);
// The working days the report is late: those after the due date up to the day it was handed in
// (or up to `today` while there is none); 0 when it is in time.
int overdueWorkingDays(const WorkCalendar &calendar, QDate tripEnd, QDate reportDay);

} // namespace trv

#include "store/work_calendar.h"

#include "platform/daycount.h"
#include "platform/memtable.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

QList<CalendarDay> calendarDays(MemTable &t)
{
    QList<CalendarDay> out;
    if (!t.isOpen())
        return out;
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const int data = t.fieldIndex(u"data"), vid = t.fieldIndex(u"vid"), prim = t.fieldIndex(u"prim");
    if (data < 0 || vid < 0 || prim < 0)
        return out;
    for (t.first(); !t.eof(); t.next())
        out.append({dateFromDayCount(t.asDateTime(data)), t.asInteger(vid) == 0, t.asString(prim)});
    return out;
}

bool setCalendarDays(MemTable &t, const QList<CalendarDay> &days)
{
    QMap<qint64, CalendarDay> byDate;
    for (const CalendarDay &d : days) {
        if (d.date.isValid())
            byDate.insert(d.date.toJulianDay(), d);
    }
    QList<CalendarDay> wanted;
    for (CalendarDay d : std::as_const(byDate)) {
        d.prim = d.prim.left(100);
        wanted.append(d);
    }
    if (calendarDays(t) == wanted)
        return false;
    // Row by row, so that a shared base commits each row's going (emptying is no row change).
    for (t.first(); !t.eof();)
        t.remove();
    const int data = t.fieldIndex(u"data"), vid = t.fieldIndex(u"vid"), prim = t.fieldIndex(u"prim");
    for (const CalendarDay &d : std::as_const(wanted)) {
        t.append();
        t.setDateTime(data, toDayCount(d.date));
        t.setInteger(vid, d.working ? 0 : 1);
        t.setString(prim, d.prim);
        if (!t.post())
            t.cancel();
    }
    return true;
}

WorkCalendar::WorkCalendar(const QList<CalendarDay> &days)
{
    for (const CalendarDay &d : days)
        overrides_.insert(d.date.toJulianDay(), d.working);
}

bool WorkCalendar::isFixedHoliday(QDate date)
{
    const int m = date.month(), d = date.day();
    return (m == 1 && d <= 8) || (m == 2 && d == 23) || (m == 3 && d == 8) || (m == 5 && (d == 1 || d == 9)) ||
           (m == 6 && d == 12) || (m == 11 && d == 4);
}

bool WorkCalendar::isWorkingDay(QDate date) const
{
    const auto it = overrides_.constFind(date.toJulianDay());
    if (it != overrides_.constEnd())
        return *it;
    return date.dayOfWeek() <= 5 && !isFixedHoliday(date);
}

QDate WorkCalendar::addWorkingDays(QDate from, int n) const
{
    QDate d = from;
    // A calendar that makes every day a day off cannot loop for ever: two years is the bound.
    for (int left = n, steps = 0; left > 0 && steps < 800; ++steps) {
        d = d.addDays(1);
        if (isWorkingDay(d))
            --left;
    }
    return d;
}

void WorkCalendar::cover(QDate lo, QDate hi)
{
    if (!lo.isValid() || !hi.isValid() || hi < lo)
        return;
    lo_ = lo.toJulianDay();
    const qint64 n = hi.toJulianDay() - lo_ + 1;
    prefix_.assign(size_t(n + 1), 0);
    QDate d = lo;
    for (qint64 i = 0; i < n; ++i, d = d.addDays(1))
        prefix_[size_t(i + 1)] = prefix_[size_t(i)] + (isWorkingDay(d) ? 1 : 0);
}

int WorkCalendar::countWalk(QDate from, QDate to) const
{
    int n = 0;
    for (QDate d = from.addDays(1); d <= to; d = d.addDays(1))
        n += isWorkingDay(d) ? 1 : 0;
    return n;
}

int WorkCalendar::workingDaysAfter(QDate from, QDate to) const
{
    if (!from.isValid() || !to.isValid() || to <= from)
        return 0;
    const qint64 a = from.toJulianDay() + 1 - lo_, b = to.toJulianDay() + 1 - lo_;
    if (!prefix_.empty() && a >= 0 && b < qint64(prefix_.size()))
        return prefix_[size_t(b)] - prefix_[size_t(a)];
    return countWalk(from, to);
}

QDate reportDueDate(const WorkCalendar &calendar, QDate tripEnd)
{
    return calendar.addWorkingDays(tripEnd, kReportDueWorkingDays);
}

int overdueWorkingDays(const WorkCalendar &calendar, QDate tripEnd, QDate reportDay)
{
    return calendar.workingDaysAfter(reportDueDate(calendar, tripEnd), reportDay);
}

} // namespace trv

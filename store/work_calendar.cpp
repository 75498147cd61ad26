#include "store/work_calendar.h"

#include "platform/daycount.h"
#include "platform/memtable.h"
#include "store/tables.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// The years whose art. 112 transfers are computed once and kept; other years are computed when
// asked.
constexpr int kFirstKeptYear = 2000;
constexpr int kLastKeptYear = 2100;

QString art112()
{
    return u"ст. 112 Трудового кодекса РФ"_s;
}

// «с субботы 04.01.2025»
QString fromDay(QDate d)
{
    static const QString names[] = {u"понедельника"_s, u"вторника"_s, u"среды"_s,      u"четверга"_s,
                                    u"пятницы"_s,      u"субботы"_s,  u"воскресенья"_s};
    return u"с "_s + names[d.dayOfWeek() - 1] + u' ' + d.toString(u"dd.MM.yyyy"_s);
}

// «на понедельник 03.11.2025»
QString ontoDay(QDate d)
{
    static const QString names[] = {u"понедельник"_s, u"вторник"_s, u"среду"_s,      u"четверг"_s,
                                    u"пятницу"_s,     u"субботу"_s, u"воскресенье"_s};
    return u"на "_s + names[d.dayOfWeek() - 1] + u' ' + d.toString(u"dd.MM.yyyy"_s);
}

bool ruleWorking(QDate d)
{
    return d.dayOfWeek() <= 5 && !WorkCalendar::isFixedHoliday(d);
}

// The days of `year` whose kind differs from the rule: the decree's transfers, then for every
// holiday on a Saturday or Sunday outside 1–8 January whose day off the decree does not move, the
// day off on the next working day after it.
QMap<qint64, BuiltInDay> computeYear(int year)
{
    QMap<qint64, BuiltInDay> out;
    QList<QDate> movedByDecree;
    if (const PublishedYear *pub = publishedYear(year)) {
        for (const PublishedTransfer &t : pub->transfers) {
            movedByDecree.append(t.from);
            if (!WorkCalendar::isFixedHoliday(t.from))
                out.insert(t.from.toJulianDay(),
                           {{t.from, true, u"рабочий день: выходной перенесен "_s + ontoDay(t.to)}, pub->source});
            out.insert(t.to.toJulianDay(),
                       {{t.to, false, u"выходной день, перенесенный "_s + fromDay(t.from)}, pub->source});
        }
    }
    auto working = [&](QDate d) {
        const auto it = out.constFind(d.toJulianDay());
        return it != out.constEnd() ? it->day.working : ruleWorking(d);
    };
    static const int holidays[][2] = {{2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};
    for (const auto &md : holidays) {
        const QDate h(year, md[0], md[1]);
        if (h.dayOfWeek() <= 5 || movedByDecree.contains(h))
            continue;
        QDate t = h.addDays(1);
        for (int i = 0; i < 14 && !working(t); ++i)
            t = t.addDays(1);
        out.insert(
            t.toJulianDay(),
            {{t, false, u"выходной день, перенесенный "_s + fromDay(h) + u" (праздник в выходной день)"_s}, art112()});
    }
    return out;
}

const QHash<qint64, bool> &keptKinds()
{
    static const QHash<qint64, bool> kinds = [] {
        QHash<qint64, bool> h;
        for (int y = kFirstKeptYear; y <= kLastKeptYear; ++y) {
            const QMap<qint64, BuiltInDay> days = computeYear(y);
            for (auto it = days.cbegin(); it != days.cend(); ++it)
                h.insert(it.key(), it->day.working);
        }
        return h;
    }();
    return kinds;
}

} // namespace

const QList<PublishedYear> &publishedYears()
{
    // The production calendars as the government's decrees on moving days off set them. A holiday
    // on a day off named here (23 February and 8 March 2025) has its day off where the decree puts
    // it instead of on the next working day.
    static const QList<PublishedYear> years = {
        {2025,
         u"Постановление Правительства РФ от 04.10.2024 № 1335"_s,
         {{QDate(2025, 1, 4), QDate(2025, 5, 2)},
          {QDate(2025, 1, 5), QDate(2025, 12, 31)},
          {QDate(2025, 2, 23), QDate(2025, 5, 8)},
          {QDate(2025, 3, 8), QDate(2025, 6, 13)},
          {QDate(2025, 11, 1), QDate(2025, 11, 3)}}},
        {2026,
         u"Постановление Правительства РФ от 24.09.2025 № 1466"_s,
         {{QDate(2026, 1, 3), QDate(2026, 1, 9)}, {QDate(2026, 1, 4), QDate(2026, 12, 31)}}},
    };
    return years;
}

const PublishedYear *publishedYear(int year)
{
    for (const PublishedYear &y : publishedYears())
        if (y.year == year)
            return &y;
    return nullptr;
}

QList<BuiltInDay> builtInDays(int year)
{
    const QMap<qint64, BuiltInDay> days = computeYear(year);
    return QList<BuiltInDay>(days.cbegin(), days.cend());
}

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

bool writeCalendarDays(Tables &tables, const QList<CalendarDay> &days)
{
    return !setCalendarDays(tables.kbm_kalend, days) || tables.MarkTableChanged(TableId::Kalend);
}

WorkCalendar::WorkCalendar(const QList<CalendarDay> &days)
{
    for (const CalendarDay &d : days) {
        if (!d.date.isValid())
            continue;
        overrides_.insert(d.date.toJulianDay(), d.working);
        if (!enteredYears_.contains(d.date.year()))
            enteredYears_.append(d.date.year());
    }
}

bool WorkCalendar::isFixedHoliday(QDate date)
{
    const int m = date.month(), d = date.day();
    return (m == 1 && d <= 8) || (m == 2 && d == 23) || (m == 3 && d == 8) || (m == 5 && (d == 1 || d == 9)) ||
           (m == 6 && d == 12) || (m == 11 && d == 4);
}

bool WorkCalendar::isBuiltInWorkingDay(QDate date)
{
    const int y = date.year();
    if (y >= kFirstKeptYear && y <= kLastKeptYear) {
        const QHash<qint64, bool> &kept = keptKinds();
        const auto it = kept.constFind(date.toJulianDay());
        return it != kept.constEnd() ? *it : ruleWorking(date);
    }
    const QMap<qint64, BuiltInDay> days = computeYear(y);
    const auto it = days.constFind(date.toJulianDay());
    return it != days.constEnd() ? it->day.working : ruleWorking(date);
}

bool WorkCalendar::isWorkingDay(QDate date) const
{
    const auto it = overrides_.constFind(date.toJulianDay());
    if (it != overrides_.constEnd())
        return *it;
    return isBuiltInWorkingDay(date);
}

bool WorkCalendar::knowsYear(int year) const
{
    return publishedYear(year) != nullptr || enteredYears_.contains(year);
}

QList<int> WorkCalendar::unknownYears(QDate from, QDate to) const
{
    QList<int> out;
    if (!from.isValid() || !to.isValid())
        return out;
    for (int y = std::min(from.year(), to.year()); y <= std::max(from.year(), to.year()); ++y)
        if (!knowsYear(y))
            out.append(y);
    return out;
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

void addUnknownYears(QList<int> &years, const WorkCalendar &calendar, QDate tripEnd, QDate reportDay)
{
    if (!tripEnd.isValid())
        return;
    QDate to = reportDueDate(calendar, tripEnd);
    if (reportDay.isValid() && reportDay > to)
        to = reportDay;
    for (int y : calendar.unknownYears(tripEnd, to)) {
        if (!years.contains(y))
            years.insert(std::lower_bound(years.begin(), years.end(), y), y);
    }
}

QString unknownCalendarNote(const QList<int> &years)
{
    if (years.isEmpty())
        return QString();
    QStringList names;
    for (int y : years)
        names.append(QString::number(y));
    const QString which = years.size() == 1 ? names[0] + u" год"_s : names.join(u", "_s) + u" годы"_s;
    return u"Производственный календарь на %1 программе не известен: сроки сдачи отчетов рассчитаны только по Трудовому кодексу, без переносов выходных дней по постановлению Правительства РФ. Перенесенные дни можно ввести командой «Сервис → Производственный календарь...»."_s
        .arg(which);
}

} // namespace trv

#pragma once
// Working days: Monday to Friday except the non-working holidays of the Labour Code (1–8 January,
// 23 February, 8 March, 1 and 9 May, 12 June, 4 November); a holiday on a day off moves the day
// off onto the next working day (art. 112 part 2, the January holidays aside), computed for any
// year; the transfers of the government's decrees for the years the program carries; over all of
// these the days of the production calendar table entered by the clerk. The due date of an
// advance report (the third working day after the trip's end), how many working days a report is
// late, and the note for a year whose calendar is not known.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace trv {

class MemTable;
class Tables;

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

// A day off moved by a government decree: the day off of `from` (a Saturday or Sunday, perhaps a
// holiday) goes onto `to`; a plain weekend `from` becomes a working day.
struct PublishedTransfer
{
    QDate from;
    QDate to;
};

// The transfers of one year as the government published them.
struct PublishedYear
{
    int year = 0;
    QString source; // the decree («Постановление Правительства РФ от 04.10.2024 № 1335»)
    QList<PublishedTransfer> transfers;
};

// The years whose transfers the program carries, in year order.
const QList<PublishedYear> &publishedYears();
// The year's published transfers, or nullptr.
const PublishedYear *publishedYear(int year);

// A day of the program's own calendar: its kind differs from Monday–Friday and the holidays.
struct BuiltInDay
{
    CalendarDay day;
    QString source; // the decree, or «ст. 112 Трудового кодекса РФ»
};
// The days of `year` the program knows without the clerk: the art. 112 part 2 transfers and the
// decree's, in date order.
QList<BuiltInDay> builtInDays(int year);

// The days of the table kbm_kalend in date order.
QList<CalendarDay> calendarDays(MemTable &kbm_kalend);
// Replaces the table's rows with `days` (a later entry of the same date wins); gives whether
// anything changed.
bool setCalendarDays(MemTable &kbm_kalend, const QList<CalendarDay> &days);
// The same into the tables' production calendar, in one commit. False: refused (the server away,
// another clerk's change, the journal's disk full: told through the commit failure handler), and
// the table is as it was. The same days as stored are no change and give true.
[[nodiscard]] bool writeCalendarDays(Tables &tables, const QList<CalendarDay> &days);

class WorkCalendar
{
public:
    WorkCalendar() = default;
    explicit WorkCalendar(const QList<CalendarDay> &days);

    // A non-working holiday fixed by the Labour Code.
    static bool isFixedHoliday(QDate date);
    // The kind of the day without the clerk's entries (the rule, art. 112 and the decrees).
    static bool isBuiltInWorkingDay(QDate date);
    bool isWorkingDay(QDate date) const;
    // Whether the year's transfers are known: published, or some day of it entered by the clerk.
    bool knowsYear(int year) const;
    // The years from from.year() to to.year() whose transfers are not known.
    QList<int> unknownYears(QDate from, QDate to) const;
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
    QList<int> enteredYears_;       // the years with a day entered by the clerk
    qint64 lo_ = 0;
    std::vector<int> prefix_; // prefix_[i]: working days in [lo_, lo_ + i)
};

// The last day to hand the report in: the third working day after the trip's end.
QDate reportDueDate(const WorkCalendar &calendar, QDate tripEnd);
// The working days the report is late: those after the due date up to the day it was handed in
// (or up to `today` while there is none); 0 when it is in time.
int overdueWorkingDays(const WorkCalendar &calendar, QDate tripEnd, QDate reportDay);

// The years a report's due date and lateness depend on (from the trip's end to the later of the
// due date and the report's day) whose transfers are not known; added to `years` in order, once.
void addUnknownYears(QList<int> &years, const WorkCalendar &calendar, QDate tripEnd, QDate reportDay);
// The one note about the years whose transfers are not known, or empty when there are none.
QString unknownCalendarNote(const QList<int> &years);

} // namespace trv

#pragma once
// Dates as day counts since 30 December 1899 (the time of day is the fraction), as the table
// files and the records hold them. Conversions happen at the edges only.
#include <QDate>
#include <QDateTime>

namespace trv {

using DayCount = double;

// The day count of a date (a whole number); an invalid date gives 0.
DayCount toDayCount(QDate date);
// The day count of a local date and time, the time as the fraction.
DayCount toDayCount(const QDateTime &dateTime);
// The date of a day count (the fraction dropped, towards the earlier day for negative counts).
QDate dateFromDayCount(DayCount days);
// The local date and time of a day count, to the millisecond.
QDateTime dateTimeFromDayCount(DayCount days);
// The whole day of a day count (the time of day dropped).
DayCount wholeDay(DayCount days);

} // namespace trv

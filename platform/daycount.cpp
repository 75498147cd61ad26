/*
 * Splits a day count with floor: the floor is the day, the rest the time. So -1.25 is day -2 plus
 * 0.75, or 18:00 on 28 December 1899.
 */
#include "platform/daycount.h"

#include <cmath>

namespace trv {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

DayCount toDayCount(QDate date)
{
    return date.isValid() ? DayCount(kEpoch.daysTo(date)) : 0.0;
}

DayCount toDayCount(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const DayCount day = toDayCount(dateTime.date());
    const qint64 ms = dateTime.time().msecsSinceStartOfDay();
    return day + DayCount(ms) / DayCount(kMsPerDay);
}

DayCount wholeDay(DayCount days)
{
    return std::floor(days);
}

QDate dateFromDayCount(DayCount days)
{
    // Stops NaN and infinity before the integer cast, which is undefined for them; such input
    // gives the epoch.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return kEpoch;
    return kEpoch.addDays(qint64(std::floor(days)));
}

QDateTime dateTimeFromDayCount(DayCount days)
{
    const QDate d = dateFromDayCount(days);
    qint64 ms = 0;
    if (std::isfinite(days) && std::fabs(days) <= 3.0e6) {
        ms = qint64(std::llround((days - std::floor(days)) * double(kMsPerDay)));
        // A fraction just below 1 can round up to 86400000, which is no valid time.
        if (ms >= kMsPerDay)
            ms = kMsPerDay - 1;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace trv

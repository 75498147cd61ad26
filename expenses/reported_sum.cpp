#include "expenses/reported_sum.h"

#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/messages.h"
#include "store/tables.h"
#include "store/trip_list.h"

using namespace Qt::StringLiterals;

namespace trv {

std::optional<QChar> sumFieldKey(QChar typed)
{
    if (typed == u',')
        return QChar(u'.');
    if ((typed >= u'0' && typed <= u'9') || typed == u'.')
        return typed;
    return std::nullopt;
}

bool numberFieldKey(QChar typed)
{
    return typed >= u'0' && typed <= u'9';
}

QString reportedSumText(Money sum)
{
    if (sum.isZero())
        return QString();
    const qint64 u = sum.units < 0 ? -sum.units : sum.units;
    QString s = QString::number(u / Money::kScale);
    QString frac = QString::number(u % Money::kScale).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        s += u'.' + frac;
    if (sum.units < 0)
        s.prepend(u'-');
    return s;
}

ParsedSum parseReportedSum(const QString &text)
{
    const QString t = text.trimmed();
    ParsedSum r;
    int marks = 0;
    int digits = 0;
    bool onlyDigitsAndMarks = true;
    for (QChar c : t) {
        if (c == u'.')
            ++marks;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            onlyDigitsAndMarks = false;
    }
    if (!onlyDigitsAndMarks || marks > 1 || digits == 0) {
        r.error = u"«"_s + t + u"» — не число. Введите сумму цифрами, копейки после точки, например 1250.50."_s;
        return r;
    }
    r.value = parseMoney(t);
    if (!r.value)
        r.error = u"Сумма «"_s + t + u"» слишком велика."_s;
    return r;
}

bool StoreReportedSum(Tables &tables, Messages &messages, TripListView &tripList, Tkom &trip)
{
    Tkom stamped = trip;
    stamped.datot = stamped.sum.isZero() ? 0 : toDayCount(now());
    // The table first: a refused write leaves the record and the list's row as they were.
    if (!WriteTrip(tables, messages, kWriteTripUpdate, stamped, stamped.datn))
        return false;
    trip = stamped;
    tripList.rewriteCurrent(trip);
    return true;
}

} // namespace trv

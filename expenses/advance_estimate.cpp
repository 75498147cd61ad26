#include "expenses/advance_estimate.h"

#include "expenses/advance_report.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/numfmt.h"
#include "refbooks/employee.h"
#include "store/advances.h"
#include "store/tables.h"
#include "store/work_calendar.h"

#include <QHash>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

using report::Value;
using Getter = std::function<Value(const AdvanceEstimateReport &)>;

QString countText(int n, const QString &one, const QString &few, const QString &many)
{
    const int m100 = n % 100, m10 = n % 10;
    const QString &w = (m100 >= 11 && m100 <= 19) ? many : (m10 == 1 ? one : (m10 >= 2 && m10 <= 4 ? few : many));
    return QString::number(n) + u' ' + w;
}

// An amount inside a line of text that may wrap: "86 800,00 руб." never splits across lines.
QString rublesInText(Money m)
{
    const QChar nbsp(0x00A0);
    return estimateAmountText(m).replace(u' ', nbsp) + nbsp + u"руб."_s;
}

// "2 500,00 руб. × 4 ночи"; without a norm "норма не задана; 4 ночи", as the dialog says it.
QString basis(Money rate, int count, const QString &one, const QString &few, const QString &many)
{
    if (rate.isZero() && count == 0)
        return QString();
    if (rate.isZero())
        return u"норма не задана; "_s + countText(count, one, few, many);
    return rublesInText(rate) + u" × "_s + countText(count, one, few, many);
}

// A trip of one day has no night to pay for, whatever the norm.
QString lodgingBasis(const AdvanceEstimateReport &r)
{
    const AdvanceEstimate &e = r.estimate();
    if (e.nights == 0)
        return r.trip().srok <= 1 ? u"однодневная командировка"_s : QString();
    return basis(e.norm.lodging, e.nights, u"ночь"_s, u"ночи"_s, u"ночей"_s);
}

QString dailyBasis(const AdvanceEstimateReport &r)
{
    const AdvanceEstimate &e = r.estimate();
    if (e.days == 0 && r.trip().srok == 1)
        return u"однодневная командировка по России"_s;
    QString s = basis(e.dailyRate(), e.normDays(), u"день"_s, u"дня"_s, u"дней"_s);
    if (e.dailyPercent != 100)
        s += u" (%1 % нормы "_s.arg(e.dailyPercent) + rublesInText(e.norm.daily) + u": возвращение в тот же день)"_s;
    if (e.returnDays > 0)
        s += u"; "_s + basis(e.returnDaily, e.returnDays, u"день"_s, u"дня"_s, u"дней"_s) +
             u" за день возвращения в Россию по норме по России"_s;
    if (!e.taxableDaily().isZero())
        s += u"; сверх необлагаемого размера "_s + rublesInText(e.taxableDaily());
    return s;
}

QString place(const AdvanceEstimateReport &r)
{
    const AdvanceEstimate &e = r.estimate();
    QString s = e.norm.abroad ? u"за границей"_s : u"по России"_s;
    if (!e.norm.punkt.isEmpty())
        s += u" (норма для: "_s + e.norm.punkt + u')';
    return s;
}

Value date(DayCount d)
{
    return d != 0 ? Value(formatDate(dateFromDayCount(d), u"dd.mm.yyyy")) : Value(QString());
}

const QHash<QString, Getter> &getters()
{
    static const QHash<QString, Getter> table = {
        {u"naim_org"_s, [](const AdvanceEstimateReport &r) { return Value(r.settings().pname); }},
        {u"ruk_dol"_s, [](const AdvanceEstimateReport &r) { return Value(r.settings().dolgn); }},
        {u"ruk_fio"_s, [](const AdvanceEstimateReport &r) { return Value(r.settings().fio); }},
        {u"fio_kr"_s, [](const AdvanceEstimateReport &r) { return Value(r.trip().fiokr.str()); }},
        {u"fio"_s,
         [](const AdvanceEstimateReport &r) { return Value(r.fio().isEmpty() ? r.trip().fiokr.str() : r.fio()); }},
        {u"tabn"_s, [](const AdvanceEstimateReport &r) { return Value(r.tabn()); }},
        {u"dolgn"_s, [](const AdvanceEstimateReport &r) { return Value(r.dolgn()); }},
        {u"podr"_s, [](const AdvanceEstimateReport &r) { return Value(r.trip().otdel.str()); }},
        {u"punkt"_s,
         [](const AdvanceEstimateReport &r) {
             const QString k = r.trip().punktorgk.str();
             return Value(k.isEmpty() ? r.trip().punkts : k);
         }},
        {u"cel"_s, [](const AdvanceEstimateReport &r) { return Value(r.trip().cel.str()); }},
        {u"datn"_s, [](const AdvanceEstimateReport &r) { return date(r.trip().datn); }},
        {u"datk"_s, [](const AdvanceEstimateReport &r) { return date(r.trip().datk); }},
        {u"srok"_s,
         [](const AdvanceEstimateReport &r) {
             return Value(countText(r.trip().srok, u"день"_s, u"дня"_s, u"дней"_s));
         }},
        {u"mesto"_s, [](const AdvanceEstimateReport &r) { return Value(place(r)); }},
        {u"sut_osn"_s, [](const AdvanceEstimateReport &r) { return Value(dailyBasis(r)); }},
        {u"sut_sum"_s, [](const AdvanceEstimateReport &r) { return Value(estimateAmountText(r.estimate().daily)); }},
        {u"kv_osn"_s, [](const AdvanceEstimateReport &r) { return Value(lodgingBasis(r)); }},
        {u"kv_sum"_s, [](const AdvanceEstimateReport &r) { return Value(estimateAmountText(r.estimate().lodging)); }},
        {u"pr_sum"_s, [](const AdvanceEstimateReport &r) { return Value(estimateAmountText(r.estimate().travel)); }},
        {u"dr_sum"_s, [](const AdvanceEstimateReport &r) { return Value(estimateAmountText(r.estimate().other)); }},
        {u"itogo"_s, [](const AdvanceEstimateReport &r) { return Value(estimateAmountText(r.estimate().total())); }},
        {u"itogo_prop"_s,
         [](const AdvanceEstimateReport &r) {
             // The kopecks stay on the line of their "руб.": "… руб. 98 коп." never splits.
             QString words = amountInWordsWithKopecks(r.estimate().total());
             const qsizetype at = words.lastIndexOf(u" руб. "_s);
             if (at >= 0)
                 words.replace(at + 5, 1, QChar(0x00A0)).replace(words.size() - 5, 1, QChar(0x00A0));
             return Value(words);
         }},
        {u"data_rasch"_s, [](const AdvanceEstimateReport &) { return Value(formatDate(today(), u"dd.mm.yyyy")); }},
        {u"srok_otch"_s,
         [](const AdvanceEstimateReport &r) {
             return r.reportDue().isValid() ? Value(formatDate(r.reportDue(), u"dd.mm.yyyy")) : Value(QString());
         }},
    };
    return table;
}

} // namespace

Money AdvanceEstimate::dailyRate() const
{
    if (dailyPercent >= 100 || norm.daily.units <= 0)
        return norm.daily;
    // To the kopeck (100 units), half up.
    const qint64 kop = (norm.daily.units * std::max(dailyPercent, 0) + 5000) / 10000;
    return Money::fromUnits(kop * 100);
}

Money AdvanceEstimate::taxableDaily() const
{
    auto above = [](Money rate, Money limit, int count) {
        return count > 0 && rate > limit ? timesCount(rate - limit, count) : Money();
    };
    return above(dailyRate(), norm.abroad ? kTaxFreeDailyAbroad : kTaxFreeDailyRussia, normDays()) +
           above(returnDaily, kTaxFreeDailyRussia, returnDays);
}

Money timesCount(Money rate, int count)
{
    if (count <= 0 || rate.units <= 0)
        return Money();
    // Both are bounded (an amount up to 999 999 999,99, at most 255 days): no overflow.
    const qint64 u = rate.units * qint64(count);
    return Money::fromUnits(std::min(u, kMaxAdvanceAmount.units));
}

void recompute(AdvanceEstimate &e, const Norms &norms, const Tkom &trip)
{
    const int srok = trip.srok;
    e.days = srok;
    e.dailyPercent = 100;
    e.returnDays = 0;
    e.returnDaily = Money();
    if (srok == 1 && !e.norm.abroad && !norms.oneDayDaily)
        e.days = 0;
    if (srok == 1 && e.norm.abroad)
        e.dailyPercent = std::clamp(norms.oneDayAbroadPercent, 0, 100);
    if (srok >= 2 && e.norm.abroad && norms.returnDayRussia) {
        e.returnDays = 1;
        e.returnDaily = norms.dailyRussia;
    }
    e.nights = std::max(srok - 1, 0);
    const Money atNorm = timesCount(e.dailyRate(), e.normDays()), atReturn = timesCount(e.returnDaily, e.returnDays);
    e.daily = Money::fromUnits(std::min(atNorm.units + atReturn.units, kMaxAdvanceAmount.units));
    e.lodging = timesCount(e.norm.lodging, e.nights);
}

AdvanceEstimate estimateAdvance(const Norms &norms, const Tkom &trip)
{
    AdvanceEstimate e;
    e.norm = normFor(norms, trip);
    recompute(e, norms, trip);
    return e;
}

AdvanceEstimate estimateAdvance(const Norms &norms, const Tkom &trip, bool abroad)
{
    AdvanceEstimate e;
    e.norm = generalNorm(norms, abroad);
    recompute(e, norms, trip);
    return e;
}

QString estimateAmountText(Money m)
{
    return rublesText(m);
}

QString amountInWordsWithKopecks(Money m)
{
    // To whole kopecks first, so that 0,995 never prints as 0 rubles 100 kopecks.
    const qint64 kop = (m.units + 50) / 100;
    const Money whole = Money::fromUnits(kop * 100);
    return capitalisedAmountInWords(whole) + u" руб. "_s + formatInteger(kop % 100, u"00") + u" коп."_s;
}

AdvanceEstimateReport::AdvanceEstimateReport(const AdvanceEstimate &estimate, const Tkom &trip, Tables &tables,
                                             const Settings &settings)
    : estimate_(estimate)
    , trip_(trip)
    , settings_(settings)
{
    Tsotr found;
    if (find_sotr(tables, found, trip.fiokr)) {
        fio_ = found.fio;
        tabn_ = found.tabn;
        dolgn_ = found.dolgn;
    }
    if (trip.datk != 0)
        reportDue_ = reportDueDate(WorkCalendar(calendarDays(tables.kbm_kalend)), dateFromDayCount(trip.datk));
}

std::optional<report::Value> AdvanceEstimateReport::rep_raschetGetValue(const QString &name) const
{
    const auto &table = getters();
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return std::nullopt;
    return (*it)(*this);
}

QStringList AdvanceEstimateReport::valueNames()
{
    return getters().keys();
}

report::ValueProvider AdvanceEstimateReport::valueProvider()
{
    return [this](const QString &name) { return rep_raschetGetValue(name); };
}

} // namespace trv

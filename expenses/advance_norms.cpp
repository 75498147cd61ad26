#include "expenses/advance_norms.h"

#include "store/advances.h"
#include "store/tables.h"
#include "store/trip.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// The rows of the norms table without a destination: `zagr` tells the general norms within
// Russia and abroad from the settings of trips abroad, whose value is in `odnodn`.
enum GeneralRow : int {
    RowRussia = 0,
    RowAbroad = 1,
    RowOneDayAbroadPercent = 10, // the percentage of the norm abroad for a one-day trip abroad
    RowReturnDayRussia = 11,     // 1: the day of crossing back at the norm within Russia
};

} // namespace

Norms readNorms(Tables &tables)
{
    Norms n;
    MemTable &t = tables.kbm_norm;
    if (!t.isOpen())
        return n;
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const int punkt = t.fieldIndex(u"punkt"), zagr = t.fieldIndex(u"zagr"), sut = t.fieldIndex(u"sut"),
              kvart = t.fieldIndex(u"kvart"), odnodn = t.fieldIndex(u"odnodn");
    for (t.first(); !t.eof(); t.next()) {
        if (t.asInteger(zagr) == kNormRowAdvancesFrom)
            continue;
        const QString p = t.asString(punkt);
        const int row = t.asInteger(zagr);
        const bool abroad = row != RowRussia;
        if (p.isEmpty() && row == RowOneDayAbroadPercent) {
            n.oneDayAbroadPercent = std::clamp(int(t.asInteger(odnodn)), 0, 100);
        } else if (p.isEmpty() && row == RowReturnDayRussia) {
            n.returnDayRussia = t.asInteger(odnodn) != 0;
        } else if (p.isEmpty() && (row == RowRussia || row == RowAbroad)) {
            (abroad ? n.dailyAbroad : n.dailyRussia) = t.asCurrency(sut);
            (abroad ? n.lodgingAbroad : n.lodgingRussia) = t.asCurrency(kvart);
            if (!abroad)
                n.oneDayDaily = t.asInteger(odnodn) != 0;
        } else if (!p.isEmpty()) {
            n.exceptions.append({p, abroad, t.asCurrency(sut), t.asCurrency(kvart)});
        }
    }
    n.advancesFrom = storedAdvancesFrom(tables).day.value_or(0);
    return n;
}

bool writeNorms(Tables &tables, const Norms &norms)
{
    MemTable &t = tables.kbm_norm;
    if (!t.isOpen())
        return false;
    // The table always holds both general rows once written, so a stored default is told
    // apart from a table never set up only by the rows, not by the values.
    const bool hasRows = t.recordCount() > 0;
    if (hasRows && readNorms(tables) == norms)
        return true;
    // Row by row, so that a shared base commits each row's going (emptying is no row change).
    for (t.first(); !t.eof();)
        t.remove();
    const int punkt = t.fieldIndex(u"punkt"), zagr = t.fieldIndex(u"zagr"), sut = t.fieldIndex(u"sut"),
              kvart = t.fieldIndex(u"kvart"), odnodn = t.fieldIndex(u"odnodn");
    auto put = [&](const QString &p, bool abroad, Money daily, Money lodging, bool oneDay) {
        t.append();
        t.setString(punkt, p);
        t.setInteger(zagr, abroad ? 1 : 0);
        t.setCurrency(sut, daily);
        t.setCurrency(kvart, lodging);
        t.setInteger(odnodn, oneDay ? 1 : 0);
        if (!t.post())
            t.cancel(); // the same destination twice: the first one stays
    };
    put(QString(), false, norms.dailyRussia, norms.lodgingRussia, norms.oneDayDaily);
    put(QString(), true, norms.dailyAbroad, norms.lodgingAbroad, false);
    auto setting = [&](GeneralRow row, int value) {
        t.append();
        t.setString(punkt, QString());
        t.setInteger(zagr, row);
        t.setCurrency(sut, Money());
        t.setCurrency(kvart, Money());
        t.setInteger(odnodn, value);
        if (!t.post())
            t.cancel();
    };
    setting(RowOneDayAbroadPercent, std::clamp(norms.oneDayAbroadPercent, 0, 100));
    setting(RowReturnDayRussia, norms.returnDayRussia ? 1 : 0);
    for (const NormException &e : norms.exceptions) {
        if (!e.punkt.trimmed().isEmpty())
            put(e.punkt.trimmed(), e.abroad, e.daily, e.lodging, false);
    }
    if (norms.advancesFrom != 0) {
        t.append();
        t.setString(punkt, advancesFromText(norms.advancesFrom));
        t.setInteger(zagr, kNormRowAdvancesFrom);
        t.setInteger(odnodn, 0);
        if (!t.post())
            t.cancel();
    }
    return tables.MarkTableChanged(TableId::Norm);
}

bool tripGoesTo(const QString &punkts, const QString &punkt)
{
    if (punkt.isEmpty())
        return false;
    if (punkts == punkt)
        return true;
    const QString sep = u", "_s;
    return punkts.startsWith(punkt + sep) || punkts.endsWith(sep + punkt) || punkts.contains(sep + punkt + sep);
}

AppliedNorm generalNorm(const Norms &norms, bool abroad)
{
    AppliedNorm a;
    a.abroad = abroad;
    a.daily = abroad ? norms.dailyAbroad : norms.dailyRussia;
    a.lodging = abroad ? norms.lodgingAbroad : norms.lodgingRussia;
    return a;
}

AppliedNorm normFor(const Norms &norms, const Tkom &trip)
{
    const NormException *best = nullptr;
    for (const NormException &e : norms.exceptions) {
        if (tripGoesTo(trip.punkts, e.punkt) && (!best || e.daily > best->daily))
            best = &e;
    }
    if (!best)
        return generalNorm(norms, false);
    return {best->abroad, best->daily, best->lodging, best->punkt};
}

} // namespace trv

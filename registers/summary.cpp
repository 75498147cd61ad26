#include "registers/summary.h"

#include "platform/text.h"
#include "refbooks/pick_lists.h"
#include "store/trip.h"

using namespace Qt::StringLiterals;

namespace trv {

QString totalTopicInDepartment(const QString &tema)
{
    return u"в т.ч. по теме "_s + tema;
}

QString totalDepartment()
{
    return u"Всего по подразделению:"_s;
}

QString totalTopic(const QString &tema)
{
    return u"Всего по теме "_s + tema;
}

QString totalOverall()
{
    return u"В с е г о:"_s;
}

int compareTotals(const Tit &a, const Tit &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (int c = compareCp1251(a.otdel, b.otdel))
        return c;
    return compareCp1251(a.naimit, b.naimit);
}

int compareReestr(const Treestr &a, const Treestr &b)
{
    return cmp_tabn(a.tabn, b.tabn);
}

void TotalsRows::reset(TSortList &host_list)
{
    host_list.clear();
    host_list.setCompare([](const void *a, const void *b) {
        return compareTotals(*static_cast<const Tit *>(a), *static_cast<const Tit *>(b));
    });
    rows_.clear();
}

void TotalsRows::add(TSortList &host_list, quint8 kind, const QString &otdel, const QString &naimit,
                     const QString &tema, double sum)
{
    Tit probe{kind, naimit, QString(), otdel, 0};
    const int at = host_list.Find(&probe);
    if (at >= 0) {
        host_list.item<Tit>(at)->sum += sum;
        return;
    }
    probe.tema = tema;
    probe.sum = sum;
    rows_.push_back(std::move(probe));
    host_list.Add(&rows_.back());
}

bool TotalsRows::owns(const void *item) const
{
    for (const Tit &t : rows_)
        if (&t == item)
            return true;
    return false;
}

void BuildSummary(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Treestr> &details,
                  TSortList &registerList, TotalsRows &totals, TSortList &host_list)
{
    details.reset(registerList, compareReestr);
    totals.reset(host_list);
    MemTable &kom = tables.kbm_kom;
    const int n = kom.recordCount();
    const DayCount from = wholeDay(params.PeriodFrom);
    const DayCount to = wholeDay(params.PeriodTo);
    const QString department = totalDepartment();
    const QString overall = totalOverall();
    kom.first();
    for (int i = 0; i < n && !kom.eof(); ++i, kom.next()) {
        const Tkom trip = TripFromRow(kom);
        if (params.OnlyMonth != 0 && dateFromDayCount(trip.datn).month() != params.OnlyMonth)
            continue;
        const DayCount reported = wholeDay(trip.datot);
        if (reported == 0 || reported < from || reported > to)
            continue;
        Treestr r;
        if (find_sotr(tables, lookup, trip.fiokr)) {
            r.tabn = lookup.tabn;
            r.fio = lookup.fiokr;
        }
        r.otdel = trip.otdel;
        r.sum = trip.sum.toDouble();
        r.nomkom = trip.nomk;
        const double s = r.sum;
        details.add(std::move(r));

        const QString &tema = trip.tema;
        totals.add(host_list, kTotalsGeneral, trip.otdel, totalTopicInDepartment(tema), tema, s);
        totals.add(host_list, kTotalsGeneral, trip.otdel, department, tema, s);
        totals.add(host_list, kTotalsTopic, QString(), totalTopic(tema), tema, s);
        totals.add(host_list, kTotalsGeneral, QString(), overall, QString(), s);
    }
    details.place(registerList);
}

} // namespace trv

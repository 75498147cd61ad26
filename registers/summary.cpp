#include "registers/summary.h"

#include "platform/text.h"
#include "refbooks/cmp_tabn.h"
#include "registers/archived_trips.h"
#include "registers/employee_cache.h"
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

// The overall total has an empty department, so it leads kind 1. Within a department, capital "В"
// (0xC2) sorts before small "в" (0xE2) in code page 1251, which puts "Всего по подразделению:"
// above its "в т.ч. по теме" rows. Changing these texts can therefore change the order of the
// report.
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
    // The list points into rows_, so it is emptied before the rows are destroyed. The new
    // comparison reads every item as a Tit.
    host_list.clear();
    host_list.setCompare([](const void *a, const void *b) {
        return compareTotals(*static_cast<const Tit *>(a), *static_cast<const Tit *>(b));
    });
    rows_.clear();
    index_.clear();
    members_.clear();
}

void TotalsRows::add(TSortList &host_list, quint8 kind, const QString &otdel, const QString &naimit,
                     const QString &tema, double sum)
{
    // The texts come from the tables in code page 1251, so two of them are equal in the totals
    // order exactly when they are the same text: the identity is looked up by hash.
    const Key key{kind, otdel, naimit};
    if (Tit *row = index_.value(key)) {
        // The sum plays no part in compareTotals, so the row can grow without being moved in the
        // list.
        row->sum += sum;
        return;
    }
    rows_.push_back(Tit{kind, naimit, tema, otdel, sum});
    // A deque keeps the addresses of its elements when it grows at the end, so the pointers held
    // by index_, members_ and the list stay valid.
    Tit *row = &rows_.back();
    index_.insert(key, row);
    members_.insert(row);
    host_list.Add(row);
}

// Compares addresses only and never reads the item, so a pointer to a row of another type may be
// passed.
bool TotalsRows::owns(const void *item) const
{
    return members_.contains(item);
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
    QHash<QString, std::pair<QString, QString>> topicNames; // a topic's two totals names
    EmployeeCache employees(tables, lookup);
    auto add = [&](const Tkom &trip) {
        if (params.OnlyMonth != 0 && dateFromDayCount(trip.datn).month() != params.OnlyMonth)
            return;
        const DayCount reported = wholeDay(trip.datot);
        if (reported == 0 || reported < from || reported > to)
            return;
        Treestr r;
        // A trip of an employee no longer in the employees table keeps its own short name, as
        // the journal and the documents show it: a cost row must say whose it is.
        r.fio = trip.fiokr;
        if (const Tsotr *e = employees.find(trip.fiokr)) {
            r.tabn = e->tabn;
            r.fio = e->fiokr;
        }
        r.otdel = trip.otdel;
        r.sum = trip.sum.toDouble();
        r.nomkom = trip.nomk;
        const double s = r.sum;
        details.add(std::move(r));

        const QString &tema = trip.tema;
        auto names = topicNames.constFind(tema);
        if (names == topicNames.constEnd())
            names = topicNames.insert(tema, {totalTopicInDepartment(tema), totalTopic(tema)});
        totals.add(host_list, kTotalsGeneral, trip.otdel, names->first, tema, s);
        totals.add(host_list, kTotalsGeneral, trip.otdel, department, tema, s);
        totals.add(host_list, kTotalsTopic, QString(), names->second, tema, s);
        totals.add(host_list, kTotalsGeneral, QString(), overall, QString(), s);
    };
    kom.first();
    for (int i = 0; i < n && !kom.eof(); ++i, kom.next())
        add(TripFromRow(kom));
    // A trip is reported after its start: the archive years up to the period's last are read.
    if (from <= to)
        for (const Tkom &trip : archivedTripsOfYears(tables, params, 1))
            add(trip);
    details.placeByKey(registerList, [](const Treestr &r) { return toCp1251(r.tabn); });
}

} // namespace trv

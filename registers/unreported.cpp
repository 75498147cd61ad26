#include "registers/unreported.h"

#include "platform/text.h"
#include "refbooks/cmp_tabn.h"
#include "registers/archived_trips.h"
#include "registers/employee_cache.h"
#include "store/trip.h"

namespace trv {

int compareSpis(const Tspis &a, const Tspis &b)
{
    return cmp_tabn(a.tabn, b.tabn);
}

void BuildUnreported(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Tspis> &rows,
                     TSortList &registerList)
{
    rows.reset(registerList, compareSpis);
    MemTable &kom = tables.kbm_kom;
    const int n = kom.recordCount();
    const DayCount from = wholeDay(params.PeriodFrom);
    const DayCount to = wholeDay(params.PeriodTo);
    EmployeeCache employees(tables, lookup);
    auto add = [&](const Tkom &trip) {
        const DayCount start = wholeDay(trip.datn);
        if (wholeDay(trip.datot) != 0 || start < from || start > to)
            return;
        Tspis s;
        if (const Tsotr *e = employees.find(trip.fiokr))
            s.tabn = e->tabn;
        s.fiokr = trip.fiokr;
        s.otdel = trip.otdel;
        s.datn = trip.datn;
        s.datk = trip.datk;
        rows.add(std::move(s));
    };
    kom.first();
    for (int i = 0; i < n && !kom.eof(); ++i, kom.next())
        add(TripFromRow(kom));
    if (from <= to)
        for (const Tkom &trip : archivedTripsOfYears(tables, params, 0))
            add(trip);
    rows.placeByKey(registerList, [](const Tspis &r) { return toCp1251(r.tabn); });
}

} // namespace trv

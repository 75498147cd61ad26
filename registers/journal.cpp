#include "registers/journal.h"

#include "registers/archived_trips.h"
#include "registers/employee_cache.h"
#include "store/trip.h"

namespace trv {

namespace {

int sign(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int compareJournal(const Tgur &a, const Tgur &b)
{
    if (a.nomk != b.nomk)
        return a.nomk < b.nomk ? -1 : 1;
    if (int c = sign(a.dat_kom, b.dat_kom))
        return c;
    return sign(a.datn, b.datn);
}

qint32 journalNumber(const QString &nomk)
{
    bool ok = false;
    const int n = nomk.toInt(&ok, 10);
    return ok ? n : 0;
}

DayCount journalDate(DayCount dat_kom, DayCount datn)
{
    return wholeDay(dat_kom != 0 ? dat_kom : datn);
}

void BuildJournal(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Tgur> &rows,
                  TSortList &JournalList)
{
    rows.reset(JournalList, compareJournal);
    MemTable &kom = tables.kbm_kom;
    const int n = kom.recordCount();
    const DayCount from = wholeDay(params.PeriodFrom);
    const DayCount to = wholeDay(params.PeriodTo);
    EmployeeCache employees(tables, lookup);
    auto add = [&](const Tkom &trip) {
        const DayCount d = journalDate(trip.dat_kom, trip.datn);
        if (d < from || d > to)
            return;
        Tgur g;
        g.nomk = journalNumber(trip.nomk);
        g.dat_kom = trip.dat_kom;
        g.fiokr = trip.fiokr;
        g.punktorgp = trip.punktorgp;
        g.srok = trip.srok;
        g.datn = trip.datn;
        g.datk = trip.datk;
        g.tema = trip.tema;
        if (const Tsotr *e = employees.find(trip.fiokr)) {
            g.tabn = e->tabn;
            g.otdel = trip.otdel;
        }
        rows.add(std::move(g));
    };
    kom.first();
    for (int i = 0; i < n && !kom.eof(); ++i, kom.next())
        add(TripFromRow(kom));
    // The archive's trips of the period's years (a certificate may be dated a year after the
    // trip's start year, so one year before is read too).
    if (from <= to)
        for (const Tkom &trip : archivedTripsOfYears(tables, params, 1))
            add(trip);
    rows.place(JournalList);
}

} // namespace trv

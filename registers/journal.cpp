#include "registers/journal.h"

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
    if (n == 0)
        return;
    const DayCount from = wholeDay(params.PeriodFrom);
    const DayCount to = wholeDay(params.PeriodTo);
    EmployeeCache employees(tables, lookup);
    kom.first();
    for (int i = 0; i < n && !kom.eof(); ++i, kom.next()) {
        const Tkom trip = TripFromRow(kom);
        const DayCount d = journalDate(trip.dat_kom, trip.datn);
        if (d < from || d > to)
            continue;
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
    }
    rows.place(JournalList);
}

} // namespace trv

#include "documents/trip_values.h"

#include "refbooks/employee.h"

namespace trv {

namespace {

// Employee, department, purpose, topic, dates, term, number and certificate date: what both
// fillings share. A lookup record of its own keeps the employee chosen in the main window as
// it is.
void fillCommon(Tables &tables, const Tkom &trip, Tdatkp &d)
{
    Tsotr found;
    if (find_sotr(tables, found, trip.fiokr)) {
        d.fio = found.fio;
        d.tabn = found.tabn;
        d.dolg = found.dolgn;
    } else {
        d.fio = trip.fiokr;
        d.tabn.clear();
        d.dolg.clear();
    }
    d.otdel = trip.otdel;
    d.cel = trip.cel;
    d.tema = trip.tema;
    d.tema_naim = TopicName(tables, trip.tema);
    d.datn = trip.datn;
    d.datk = trip.datk;
    d.srok = trip.srok;
    d.nomer_kom = trip.nomk;
    d.date_kom = trip.dat_kom;
}

QString twoDigitMonth(int month)
{
    return QString::number(month).rightJustified(2, u'0');
}

// The start and end of the trip as day, month (in the document's wording) and two-digit year.
void fillPeriod(const Tkom &trip, Tdatkp &d, QString (*month)(int))
{
    const QDate start = dateFromDayCount(trip.datn);
    const QDate end = dateFromDayCount(trip.datk);
    d.s_d = quint16(start.day());
    d.s_m = month(start.month());
    d.s_y = twoDigitYear(start.year());
    d.po_d = quint16(end.day());
    d.po_m = month(end.month());
    d.po_y = twoDigitYear(end.year());
}

} // namespace

void fill_trip_values(Tables &tables, const Tkom &trip, Tdatkp &d)
{
    fillCommon(tables, trip, d);
    d.punktorgp = trip.punktorgp;
    d.punktorgk = trip.punktorgk;
    fillPeriod(trip, d, genitiveMonth);
}

void fill_sz_values(Tables &tables, const Tkom &trip, Tdatkp &d)
{
    fillCommon(tables, trip, d);
    d.punkts = trip.punkts;
    d.orgs = trip.orgs;
    fillPeriod(trip, d, twoDigitMonth);
}

} // namespace trv

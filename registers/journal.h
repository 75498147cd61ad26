#pragma once
// The trip journal ("Журнал учета работников, выбывающих в командировки"): one row per trip
// whose certificate date (or, without one, start date) lies in the period, in the order of
// trip number, certificate date and start date.
#include "platform/daycount.h"
#include "refbooks/employee.h"
#include "registers/ordered_rows.h"
#include "registers/register_params.h"
#include "store/tables.h"

#include <QString>

namespace trv {

struct Tgur
{
    qint32 nomk = 0;      // the trip number read as a whole number; 0 when empty or not one
    DayCount dat_kom = 0; // certificate date; 0 when none
    QString fiokr;
    QString tabn; // from the employees table; empty when the employee is not there
    QString punktorgp;
    QString otdel; // the trip's department; empty when the employee is not there
    QString tema;  // as stored in the trip
    qint32 srok = 0;
    DayCount datn = 0;
    DayCount datk = 0;
};

// The journal order: number, then certificate date, then start date.
int compareJournal(const Tgur &a, const Tgur &b);

// A trip number as the journal counts it: "0012" is 12; empty text or text that is not a whole
// number is 0.
qint32 journalNumber(const QString &nomk);

// The date the journal files a trip under: its certificate date, or its start date without one.
DayCount journalDate(DayCount dat_kom, DayCount datn);

// Fills JournalList with the journal of the period from the trips table. `lookup` receives the
// employee lookups.
void BuildJournal(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Tgur> &rows,
                  TSortList &JournalList);

} // namespace trv

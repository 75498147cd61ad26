#pragma once
// The list of trips without a report: every trip that started in the period and has no
// report date, in personnel-number order.
#include "platform/daycount.h"
#include "refbooks/employee.h"
#include "registers/ordered_rows.h"
#include "registers/register_params.h"
#include "store/tables.h"

#include <QString>

namespace trv {

struct Tspis
{
    QString tabn; // personnel number (at most 10 characters); empty when the employee is not there
    QString fiokr;
    QString otdel;
    DayCount datn = 0;
    DayCount datk = 0;
};

int compareSpis(const Tspis &a, const Tspis &b); // cmp_tabn on the personnel number

void BuildUnreported(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Tspis> &rows,
                     TSortList &registerList);

} // namespace trv

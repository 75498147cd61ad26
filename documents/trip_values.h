#pragma once
// How a trip becomes the current document values Tdatkp: for the travel certificate and the
// orders (month names) and for the service assignment (two-digit months).
#include "documents/report_host.h"
#include "store/tables.h"
#include "store/trip.h"

namespace trv {

// Fills `d` from the trip for the certificate and the orders. The employee is looked up by the
// trip's short name; when nobody has it any more, the short name stands for the full name and
// the personnel number and position stay empty. The department is the trip's own. The
// destinations and organisations lists (punkts, orgs) are left as they are.
void fill_trip_values(Tables &tables, const Tkom &trip, Tdatkp &d);

// Fills `d` from the trip for the service assignment: the same employee, department, purpose
// and topic, the destinations and organisations lists, and the months as "01" to "12". The
// destination wordings (punktorgp, punktorgk) are left as they are.
void fill_sz_values(Tables &tables, const Tkom &trip, Tdatkp &d);

} // namespace trv

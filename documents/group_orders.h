#pragma once
// The orders of several selected trips under the setting use_9a: trips going to the same
// destinations and organisations share the group order, form No. Т-9а, three to a form; the
// rest get the single order, form No. Т-9.
#include "documents/report_host.h"
#include "platform/report/report.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QList>

#include <functional>

namespace trv {

// Hands one prepared-to-be form on: shows it in the preview (returning when it is closed) or
// prepares it for the printer. False stops the run (the form could not be made).
using DeliverForm = std::function<bool(report::Report &component)>;

// The group key order: destinations text first, organisations when those are equal, both
// compared character by character in code page 1251 order.
int compareGroupKeys(const Tdatgr &a, const Tdatgr &b);

// group_orders over the selected trips (in list order). Each trip's values are filled with
// fill_trip_values; the trips are put in key order, and each group of one key goes out as
// forms: 1 trip -> Т-9; 2 -> one group form; 3 -> one; 4 -> three on a group form and a Т-9;
// 5 -> three and two; a group whose destinations text is empty -> a Т-9 per trip. While it
// runs host_list holds the current group and group_cursor, group_count the form being
// prepared; host_list is empty again afterwards. Gives false when a form stopped the run.
// for_certificate is expected clear.
bool group_orders(TF_fr &host, Tables &tables, const QList<Tkom> &selected, const DeliverForm &deliver);

} // namespace trv

#pragma once
// The orders of trips that the lists share: the trip order of the main window's trip list (and
// of the found trips before the clerk sorts them otherwise), and the order of a column the
// clerk sorts by, on the values rather than the shown texts.
#include "store/trip.h"

namespace trv {

// Whole start days first (the earlier goes first), then the short names character by
// character in code page 1251 order, a name that begins another going first. <0, 0, >0.
int compareTrips(const Tkom &a, const Tkom &b);

// The columns of a trip list, in the order the main window's list and the found trips show
// them.
enum TripColumn { TripColFiokr, TripColDatn, TripColDatk, TripColPlace, TripColSum, TripColDatot, TripColNomk };

// The order of a trip-list column the clerk sorts by: names in code page 1251 order, dates,
// sums and report moments by value, the wording by the locale, numbers by value when both are
// numbers. Equal cells keep the trip order. <0, 0, >0.
int compareTripsByColumn(const Tkom &a, const Tkom &b, int column);

} // namespace trv

#pragma once
// What the subsystems see of the main window's trip list (LV2): the trips of the chosen day,
// which of them are selected, the one being worked on (CurrentTrip) and a way to show a
// changed record in its row. The main window's trip list implements it; the document,
// expense and register commands get it by reference and never see the window.
#include "store/trip.h"

#include <QList>

namespace trv {

class TripListView
{
public:
    virtual ~TripListView() = default;

    // The number of rows shown and the number of them selected.
    virtual int rowCount() const = 0;
    virtual int selectedCount() const = 0;
    // The records of the selected rows, in list order (top to bottom).
    virtual QList<Tkom> selectedTrips() const = 0;
    // The records of every row, in list order.
    virtual QList<Tkom> allTrips() const = 0;

    // CurrentTrip: the record of the row being worked on. setCurrentFromSelection() makes the
    // first selected row current and gives false when no row is selected; hasCurrentTrip()
    // tells whether there is one (filling the list forgets it).
    virtual bool setCurrentFromSelection() = 0;
    virtual bool hasCurrentTrip() const = 0;
    virtual const Tkom &currentTrip() const = 0;
    // Replaces the current record (CurrentTrip) and rewrites the cells of its row
    // (CurrentTripItem) in place, after a correction or a new reported sum.
    virtual void rewriteCurrent(const Tkom &trip) = 0;
};

} // namespace trv

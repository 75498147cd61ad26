#pragma once
// A trip list for the expense tests: the trips of its rows, which are selected, the current one,
// and what the commands wrote back into the current row.
#include "store/trip_list.h"

namespace trv::test {

class FakeTripList : public TripListView
{
public:
    QList<Tkom> rows;
    QList<int> selected; // row numbers, top to bottom
    int current = -1;
    int rewrites = 0;

    int rowCount() const override { return int(rows.size()); }
    int selectedCount() const override { return int(selected.size()); }
    QList<Tkom> selectedTrips() const override
    {
        QList<Tkom> out;
        for (int i : selected)
            out.append(rows[i]);
        return out;
    }
    QList<Tkom> allTrips() const override { return rows; }
    bool setCurrentFromSelection() override
    {
        if (selected.isEmpty())
            return false;
        current = selected.first();
        return true;
    }
    bool hasCurrentTrip() const override { return current >= 0; }
    const Tkom &currentTrip() const override { return rows[current]; }
    void rewriteCurrent(const Tkom &trip) override
    {
        rows[current] = trip;
        ++rewrites;
    }
};

} // namespace trv::test

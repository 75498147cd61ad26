#include "store/trip_order.h"

#include "platform/text.h"

namespace trv {

int compareTrips(const Tkom &a, const Tkom &b)
{
    const DayCount da = wholeDay(a.datn);
    const DayCount db = wholeDay(b.datn);
    if (da != db)
        return da < db ? -1 : 1;
    return compareCp1251(a.fiokr.str(), b.fiokr.str());
}

int compareTripsByColumn(const Tkom &a, const Tkom &b, int column)
{
    auto byValue = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int c = 0;
    switch (column) {
    case TripColFiokr:
        c = compareCp1251(a.fiokr.str(), b.fiokr.str());
        break;
    case TripColDatn:
        c = byValue(wholeDay(a.datn), wholeDay(b.datn));
        break;
    case TripColDatk:
        c = byValue(wholeDay(a.datk), wholeDay(b.datk));
        break;
    case TripColPlace:
        c = compareLocale(a.punktorgp.str(), b.punktorgp.str());
        break;
    case TripColSum:
        c = byValue(a.sum.units, b.sum.units);
        break;
    case TripColDatot:
        c = byValue(a.datot, b.datot);
        break;
    case TripColNomk: {
        bool okA = false;
        bool okB = false;
        const qint64 na = a.nomk.str().trimmed().toLongLong(&okA);
        const qint64 nb = b.nomk.str().trimmed().toLongLong(&okB);
        if (okA && okB)
            c = byValue(na, nb);
        else if (okA != okB)
            c = okA ? -1 : 1; // numbered trips before unnumbered ones and other texts
        else
            c = compareCp1251(a.nomk.str(), b.nomk.str());
        break;
    }
    default:
        break;
    }
    return c != 0 ? c : compareTrips(a, b);
}

} // namespace trv

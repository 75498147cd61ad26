// The main window's trip list: FillTripList for one day and for one month of the base, the
// list widget's own cost included (the rows are laid out and painted before the next filling),
// and the list following an announcement of the trips table while it shows a month.
#include "app/trip_list.h"
#include "bench/common.h"
#include "store/tables.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

trv::Tables &loadedTrips(benchmark::State &state)
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::baseDir());
        if (const auto e = tables->LoadTable(trv::TableId::Kom))
            state.SkipWithError(e->toStdString().c_str());
    }
    return *tables;
}

// The middle day of the base: as far from its start as a day can be.
QDate middleDay(trv::Tables &t)
{
    trv::MemTable &kom = t.kbm_kom;
    kom.setIndexName(u"first"_s);
    if (kom.recordCount() == 0)
        return QDate(2025, 1, 1);
    kom.setRecNo(kom.recordCount() / 2);
    return trv::dateFromDayCount(kom.asDateTime(u"datn"));
}

void fillTripList(benchmark::State &state)
{
    trv::Tables &t = loadedTrips(state);
    const QDate day = middleDay(t);
    trv::TripList list(t);
    list.resize(1000, 600);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.FillTripList(day);
        QCoreApplication::processEvents(); // layout and painting of the new rows
    }
    state.SetLabel(std::to_string(list.topLevelItemCount()) + " trips of " + std::to_string(t.kbm_kom.recordCount()));
}
BENCHMARK(fillTripList)->Name("app: FillTripList, one day")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same without the widget's painting: the walk, the records and the rows.
void fillTripListUnpainted(benchmark::State &state)
{
    trv::Tables &t = loadedTrips(state);
    const QDate day = middleDay(t);
    trv::TripList list(t);
    for (auto _ : state)
        list.FillTripList(day);
    state.SetLabel(std::to_string(list.topLevelItemCount()) + " trips of " + std::to_string(t.kbm_kom.recordCount()));
}
BENCHMARK(fillTripListUnpainted)
    ->Name("app: FillTripList, one day, not shown")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The month around the middle day: the period view walks the date index from its first day to
// its last, whatever the base's size.
trv::DayRange middleMonth(trv::Tables &t)
{
    const QDate day = middleDay(t);
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addDays(day.daysInMonth() - 1)};
}

void fillTripListMonth(benchmark::State &state)
{
    trv::Tables &t = loadedTrips(state);
    const trv::DayRange month = middleMonth(t);
    trv::TripList list(t);
    list.resize(1000, 600);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.FillTripList(trv::TripListPeriod::Month, month);
        QCoreApplication::processEvents();
    }
    state.SetLabel(std::to_string(list.topLevelItemCount()) + " trips of " + std::to_string(t.kbm_kom.recordCount()));
}
BENCHMARK(fillTripListMonth)->Name("app: FillTripList, one month")->Unit(benchmark::kMillisecond)->UseRealTime();

// What an announcement of the trips table costs a list showing a month when nothing in it
// changed (this clerk's own write, a change of another month).
void followTableMonth(benchmark::State &state)
{
    trv::Tables &t = loadedTrips(state);
    trv::TripList list(t);
    list.resize(1000, 600);
    list.show();
    list.FillTripList(trv::TripListPeriod::Month, middleMonth(t));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        list.followTable();
        QCoreApplication::processEvents();
    }
    state.SetLabel(std::to_string(list.topLevelItemCount()) + " trips of " + std::to_string(t.kbm_kom.recordCount()));
}
BENCHMARK(followTableMonth)
    ->Name("app: trip list follows the table, one month")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Painting the same rows again, without filling: what the toolkit's drawing of the visible
// part of the list costs on its own.
void repaintTripList(benchmark::State &state)
{
    trv::Tables &t = loadedTrips(state);
    trv::TripList list(t);
    list.resize(1000, 600);
    list.show();
    list.FillTripList(middleDay(t));
    QCoreApplication::processEvents();
    for (auto _ : state)
        list.viewport()->repaint();
    state.SetLabel(std::to_string(list.topLevelItemCount()) + " trips, 1000x600");
}
BENCHMARK(repaintTripList)->Name("app: trip list repaint only")->Unit(benchmark::kMicrosecond)->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::aim("app: FillTripList, one day", "< 1 ms for about 140 trips, any base size");
    trv::bench::aim("app: FillTripList, one day, not shown", "diagnostic: without layout and painting");
    trv::bench::aim("app: FillTripList, one month", "< 100 ms for about 4,200 trips at 1,000,000");
    trv::bench::aim("app: trip list follows the table, one month", "< 50 ms for about 4,200 trips, nothing changed");
    trv::bench::aim("app: trip list repaint only", "diagnostic: the toolkit drawing the visible rows");
});

} // namespace

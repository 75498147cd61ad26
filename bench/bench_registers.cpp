// The registers over the synthetic base: the summary cost report over every trip of the base,
// each one reported, and the journal of one year; measured against the bare walk of the trips
// table that both make ("store: every trip into Tkom").
#include "bench/common.h"
#include "refbooks/employee.h"
#include "registers/journal.h"
#include "registers/summary.h"
#include "store/tables.h"
#include "store/trip.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using trv::TableId;

namespace {

// The employees and the trips of the base; a trip without a report gets one, so that the
// summary counts every trip.
trv::Tables &reportedBase(benchmark::State &state)
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::baseDir());
        for (TableId id : {TableId::Sotr, TableId::Kom})
            if (const auto e = tables->LoadTable(id))
                state.SkipWithError(e->toStdString().c_str());
        trv::MemTable &kom = tables->kbm_kom;
        const int datot = kom.fieldIndex(u"datot");
        const int sum = kom.fieldIndex(u"sum");
        const int datn = kom.fieldIndex(u"datn");
        for (kom.first(); !kom.eof(); kom.next()) {
            if (kom.asDateTime(datot) != 0)
                continue;
            kom.edit();
            kom.setCurrency(sum, trv::Money::fromRubles(1500));
            kom.setDateTime(datot, kom.asDateTime(datn) + 20.5);
            kom.post();
        }
    }
    return *tables;
}

// The whole span of the base as the period.
trv::RegisterParams wholeBase()
{
    trv::RegisterParams p;
    p.PeriodFrom = trv::toDayCount(QDate(1990, 1, 1));
    p.PeriodTo = trv::toDayCount(QDate(2100, 12, 31));
    return p;
}

void summary(benchmark::State &state)
{
    trv::Tables &tables = reportedBase(state);
    const trv::RegisterParams params = wholeBase();
    trv::Tsotr lookup;
    trv::OrderedRows<trv::Treestr> details;
    trv::TSortList registerList;
    trv::TotalsRows totals;
    trv::TSortList host_list;
    for (auto _ : state) {
        trv::BuildSummary(tables, lookup, params, details, registerList, totals, host_list);
        benchmark::DoNotOptimize(host_list.count());
    }
    state.SetLabel(std::to_string(registerList.count()) + " reported trips, " + std::to_string(host_list.count()) +
                   " totals");
}
BENCHMARK(summary)->Name("registers: summary of every reported trip")->Unit(benchmark::kMillisecond)->UseRealTime();

void journal(benchmark::State &state)
{
    trv::Tables &tables = reportedBase(state);
    const trv::RegisterParams params = wholeBase();
    trv::Tsotr lookup;
    trv::OrderedRows<trv::Tgur> rows;
    trv::TSortList list;
    for (auto _ : state) {
        trv::BuildJournal(tables, lookup, params, rows, list);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetLabel(std::to_string(list.count()) + " rows");
}
BENCHMARK(journal)->Name("registers: journal rows of every trip")->Unit(benchmark::kMillisecond)->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::relate("registers: summary of every reported trip", "store: every trip into Tkom", "<= 4x floor");
    trv::bench::relate("registers: journal rows of every trip", "store: every trip into Tkom", "<= 3x floor");
});

} // namespace

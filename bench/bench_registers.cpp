// The registers over the synthetic base: the summary cost report over every trip of the base,
// each one reported, and the journal of one year; measured against the bare walk of the trips
// table that both make ("store: every trip into Tkom").
#include "bench/common.h"
#include "refbooks/employee.h"
#include "registers/journal.h"
#include "registers/numbering.h"
#include "registers/settlements.h"
#include "registers/summary.h"
#include "store/advances.h"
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

// 100 000 trips of 2 000 employees over four years, two thirds with an advance in one or two
// payments, most reported (some late), with a year's moved days off; built in memory.
trv::Tables &settlementBase()
{
    static std::unique_ptr<trv::Tables> tables;
    if (tables)
        return *tables;
    tables = std::make_unique<trv::Tables>(trv::bench::workDir() + u"/settlements"_s);
    for (int i = 0; i < trv::kAllTableCount; ++i) {
        trv::MemTable &t = tables->table(TableId(i));
        trv::Tables::defineTable(TableId(i), t);
        t.createTable();
        t.setIndexName(u"first"_s);
    }
    trv::MemTable &kom = tables->kbm_kom;
    trv::MemTable &av = tables->kbm_avans;
    const QDate start(2021, 1, 11);
    for (int n = 0; n < 100000; ++n) {
        const QString fiokr = u"Сотрудник%1 И.И."_s.arg(n % 2000, 4, 10, QChar(u'0'));
        const QDate datn = start.addDays((n / 2000) * 29 + n % 7);
        const int srok = 1 + n % 9;
        kom.append();
        kom.setString(u"fiokr", fiokr);
        kom.setDateTime(u"datn", trv::toDayCount(datn));
        kom.setDateTime(u"datk", trv::toDayCount(datn.addDays(srok - 1)));
        kom.setInteger(u"srok", srok);
        if (n % 5 != 0) {
            kom.setCurrency(u"sum", trv::Money::fromRubles(1000 + n % 9000));
            kom.setDateTime(u"datot", trv::toDayCount(datn.addDays(srok + n % 12)) + 0.5);
        }
        kom.post();
        for (int k = 0; k < (n % 3 == 0 ? 0 : n % 3); ++k) {
            av.append();
            av.setString(u"fiokr", fiokr);
            av.setDateTime(u"datn", trv::toDayCount(datn));
            av.setInteger(u"npl", k + 1);
            av.setInteger(u"vid", 0);
            av.setCurrency(u"sum", trv::Money::fromRubles(3000));
            av.post();
        }
    }
    QList<trv::CalendarDay> days;
    for (int y = 2021; y <= 2025; ++y)
        days.append({QDate(y, 5, 2), false, QString()});
    trv::setCalendarDays(tables->kbm_kalend, days);
    return *tables;
}

void settlements(benchmark::State &state)
{
    trv::Tables &tables = settlementBase();
    qsizetype lines = 0;
    for (auto _ : state) {
        const QList<trv::SettlementLine> l =
            trv::buildSettlements(tables, QDate(2020, 1, 1), QDate(2026, 12, 31), QDate(2026, 1, 15));
        lines = l.size();
        benchmark::DoNotOptimize(lines);
    }
    state.SetLabel(std::to_string(lines) + " lines of 100000 trips");
}
BENCHMARK(settlements)
    ->Name("registers: settlements with accountable persons, 100000 trips")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// «Проверка нумерации» of the current year over the base as loaded (the trips table only).
void numberingThisYear(benchmark::State &state)
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::baseDir());
        if (const auto e = tables->LoadTable(TableId::Kom))
            state.SkipWithError(e->toStdString().c_str());
    }
    const int year = QDate::currentDate().year();
    int trips = 0;
    for (auto _ : state) {
        const trv::NumberingCheck c = trv::checkNumbering(*tables, year);
        trips = c.trips;
        benchmark::DoNotOptimize(trips);
    }
    state.SetLabel(std::to_string(trips) + " trips of " + std::to_string(year) + " among " +
                   std::to_string(tables->kbm_kom.recordCount()));
}
BENCHMARK(numberingThisYear)
    ->Name("registers: numbering check, the current year")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(trv::bench::spread);

const trv::bench::AtStart relations([] {
    trv::bench::relate("registers: summary of every reported trip", "store: every trip into Tkom", "<= 4x floor");
    trv::bench::relate("registers: journal rows of every trip", "store: every trip into Tkom", "<= 3x floor");
    trv::bench::aim("registers: settlements with accountable persons, 100000 trips", "< 500 ms");
    trv::bench::aim("registers: numbering check, the current year", "<= 150 ms at 1M trips");
});

} // namespace

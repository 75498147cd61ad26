// Finding trips over the whole synthetic base with the filter that costs most (every row's
// name and all four place texts read, nothing found), and a 20,000-row journal written as a
// workbook and as CSV.
#include "bench/common.h"
#include "exchange/csv.h"
#include "exchange/register_export.h"
#include "exchange/trip_search.h"
#include "exchange/xlsx_writer.h"
#include "store/tables.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;
using trv::TableId;

namespace {

trv::Tables &base(benchmark::State &state)
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::baseDir());
        for (TableId id : {TableId::Sotr, TableId::Kom})
            if (const auto e = tables->LoadTable(id))
                state.SkipWithError(e->toStdString().c_str());
    }
    return *tables;
}

void findWorst(benchmark::State &state)
{
    trv::Tables &tables = base(state);
    trv::TripFilter f;
    f.employee = u"."_s;         // every short name holds it
    f.place = u"Нет такого"_s; // no place does
    qsizetype found = 0;
    for (auto _ : state) {
        found = trv::findTrips(tables.kbm_kom, f).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(tables.kbm_kom.recordCount()) + " trips, " + std::to_string(found) + " found");
}
BENCHMARK(findWorst)->Name("exchange: find trips, worst filter")->Unit(benchmark::kMillisecond)->UseRealTime();

void findPeriod(benchmark::State &state)
{
    trv::Tables &tables = base(state);
    trv::MemTable &kom = tables.kbm_kom;
    kom.setIndexName(u"first"_s);
    kom.first();
    const trv::DayCount first = kom.asDateTime(u"datn");
    trv::TripFilter f;
    f.from = first + 30;
    f.to = first + 60;
    qsizetype found = 0;
    for (auto _ : state) {
        found = trv::findTrips(kom, f).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(found) + " trips in a month");
}
BENCHMARK(findPeriod)->Name("exchange: find trips of one month")->Unit(benchmark::kMillisecond)->UseRealTime();

const trv::ExportTable &journal20k(benchmark::State &state)
{
    static std::unique_ptr<trv::ExportTable> table;
    if (!table) {
        trv::Registers r(base(state));
        r.params.PeriodFrom = trv::toDayCount(QDate(1990, 1, 1));
        r.params.PeriodTo = trv::toDayCount(QDate(2100, 12, 31));
        r.BuildJournal();
        table = std::make_unique<trv::ExportTable>(trv::journalTable(r));
        if (table->rows.size() > 20000)
            table->rows.resize(20000);
    }
    return *table;
}

void journalXlsx(benchmark::State &state)
{
    const trv::ExportTable &t = journal20k(state);
    const QString path = QDir(trv::bench::workDir()).filePath(u"journal.xlsx"_s);
    for (auto _ : state) {
        const trv::SaveResult r = trv::writeXlsx(t, path);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    state.SetLabel(std::to_string(t.rows.size()) + " rows, " + std::to_string(QFileInfo(path).size() / 1024) + " KiB");
}
BENCHMARK(journalXlsx)->Name("exchange: journal to .xlsx")->Unit(benchmark::kMillisecond)->UseRealTime();

void journalCsv(benchmark::State &state)
{
    const trv::ExportTable &t = journal20k(state);
    const QString path = QDir(trv::bench::workDir()).filePath(u"journal.csv"_s);
    for (auto _ : state) {
        const trv::SaveResult r = trv::writeCsv(t, path);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    state.SetLabel(std::to_string(t.rows.size()) + " rows");
}
BENCHMARK(journalCsv)->Name("exchange: journal to .csv")->Unit(benchmark::kMillisecond)->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::aim("exchange: find trips, worst filter", "< 100 ms per 1,000,000 trips");
    trv::bench::relate("exchange: journal to .xlsx", "exchange: journal to .csv");
});

} // namespace

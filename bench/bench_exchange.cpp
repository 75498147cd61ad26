// Finding trips in the generated base (bench/gen-base: the real row layout and text lengths)
// with the filter that costs most (every row's name and all four place texts read, nothing
// found), judged per 1,000,000 trips; and a 20,000-row journal written as a workbook and as
// CSV from a million trips made in memory.
#include "bench/common.h"
#include "exchange/csv.h"
#include "exchange/register_export.h"
#include "exchange/trip_search.h"
#include "exchange/xlsx_writer.h"
#include "store/tables.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using trv::TableId;

namespace {

constexpr int kMillion = 1000000;

// 1,000,000 trips over 2,000 employees, 500 days, appended in key order.
trv::Tables &million()
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::workDir());
        trv::MemTable &t = tables->kbm_kom;
        trv::Tables::defineTable(TableId::Kom, t);
        t.createTable();
        t.setIndexName(u"first"_s);
        const trv::DayCount start = trv::toDayCount(QDate(2024, 1, 1));
        const QStringList towns = {u"г. Тула"_s, u"г. Орел"_s, u"г. Самара"_s, u"г. Нижний Новгород"_s};
        const int perDay = kMillion / 500;
        for (int i = 0; i < kMillion; ++i) {
            const int day = i / perDay, who = i % perDay;
            const QString town = towns[(i / 7) % towns.size()];
            const QString org = u"АО \"Завод № %1\""_s.arg(i % 977);
            t.append();
            t.setString(u"fiokr", u"Сотрудник%1 А.Б."_s.arg(who, 5, 10, QChar(u'0')));
            t.setString(u"otdel", u"Цех %1"_s.arg(who % 60));
            t.setString(u"punktorgp", town + u", "_s + org);
            t.setString(u"punktorgk", town + u", "_s + org);
            t.setString(u"punkts", town);
            t.setString(u"orgs", org);
            t.setInteger(u"srok", 3);
            t.setDateTime(u"datn", start + day);
            t.setDateTime(u"datk", start + day + 2);
            t.setString(u"cel", u"Наладка оборудования"_s);
            t.setString(u"nomk", QString::number(i % 100000));
            if (i % 3 == 0)
                t.setCurrency(u"sum", trv::Money::fromRubles(1500));
            t.post();
        }
    }
    return *tables;
}

// The trips of the generated base, loaded once.
trv::Tables &baseTrips()
{
    static std::unique_ptr<trv::Tables> tables;
    if (!tables) {
        tables = std::make_unique<trv::Tables>(trv::bench::baseDir());
        if (const auto e = tables->LoadTable(TableId::Kom))
            std::fprintf(stderr, "%s\n", qPrintable(*e));
    }
    return *tables;
}

void findWorst(benchmark::State &state)
{
    trv::Tables &tables = baseTrips();
    trv::TripFilter f;
    f.employee = u"."_s;       // every short name holds it
    f.place = u"Нет такого"_s; // no place does
    qsizetype found = 0;
    for (auto _ : state) {
        found = trv::findTrips(tables.kbm_kom, f).size();
        benchmark::DoNotOptimize(found);
    }
    // Seconds per 1,000,000 trips: the time over the millions walked.
    state.counters["s per 1M trips"] =
        benchmark::Counter(double(tables.kbm_kom.recordCount()) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(tables.kbm_kom.recordCount()) + " trips, " + std::to_string(found) + " found");
}
BENCHMARK(findWorst)
    ->Name("exchange: find trips, worst filter")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void findPeriod(benchmark::State &state)
{
    trv::Tables &tables = baseTrips();
    trv::MemTable &kom = tables.kbm_kom;
    kom.setIndexName(u"first"_s);
    kom.first();
    const trv::DayCount first = kom.asDateTime(u"datn");
    trv::TripFilter f;
    f.from = first + 30;
    f.to = first + 60;
    kom.setRecNo(kom.recordCount() / 2);
    f.employee = kom.asString(u"fiokr").left(6).toLower();
    qsizetype found = 0;
    for (auto _ : state) {
        found = trv::findTrips(kom, f).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(found) + " of " + std::to_string(kom.recordCount()) + " trips");
}
BENCHMARK(findPeriod)
    ->Name("exchange: find one employee's trips of a month")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const trv::ExportTable &journal20k()
{
    static std::unique_ptr<trv::ExportTable> table;
    if (!table) {
        trv::Registers r(million());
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
    const trv::ExportTable &t = journal20k();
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
    const trv::ExportTable &t = journal20k();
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
    trv::bench::aim("exchange: find trips, worst filter", "< 0.100 s per 1M trips");
    trv::bench::relate("exchange: journal to .xlsx", "exchange: journal to .csv");
});

} // namespace

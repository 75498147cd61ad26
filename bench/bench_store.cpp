// The data store at 100,000 trips: loading the nine tables, saving the trips table, the trips
// of one day, the heap the trips take; beside them the floors (the bare file read and decode,
// the bare atomic write of the same bytes).
#include "bench/common.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>

using namespace Qt::StringLiterals;
using trv::TableId;

namespace {

const QString kDayField = u"datn"_s;

QString tripsPath()
{
    return QDir(trv::bench::baseDir()).filePath(trv::Tables::fileName(TableId::Kom));
}

std::string megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1).toStdString() + " MB";
}

qint64 allFilesSize()
{
    qint64 n = 0;
    for (int i = 0; i < trv::kTableCount; ++i)
        n += QFileInfo(QDir(trv::bench::baseDir()).filePath(trv::Tables::fileName(TableId(i)))).size();
    return n;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The base's first start day (gen-base ends its trips on the day it runs).
double firstDay(trv::MemTable &kom)
{
    kom.first();
    return kom.eof() ? 0.0 : kom.asDateTime(kDayField);
}

std::unique_ptr<trv::Tables> loadedTrips(benchmark::State &state)
{
    auto t = std::make_unique<trv::Tables>(trv::bench::baseDir());
    if (const auto e = t->LoadTable(TableId::Kom))
        state.SkipWithError(e->toStdString().c_str());
    return t;
}

// ---- floors

void floorReadDecodeTrips(benchmark::State &state)
{
    const QString path = tripsPath();
    for (auto _ : state) {
        const QByteArray bytes = readFile(path);
        const QString text = trv::fromCp1251(bytes);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetLabel(megabytes(QFileInfo(path).size()));
}
BENCHMARK(floorReadDecodeTrips)->Name("floor: read+decode trips file")->Unit(benchmark::kMillisecond)->UseRealTime();

void floorReadDecodeAll(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < trv::kTableCount; ++i) {
            const QByteArray bytes = readFile(QDir(trv::bench::baseDir()).filePath(trv::Tables::fileName(TableId(i))));
            const QString text = trv::fromCp1251(bytes);
            benchmark::DoNotOptimize(text.constData());
        }
    }
    state.SetLabel(megabytes(allFilesSize()) + ", 9 files");
}
BENCHMARK(floorReadDecodeAll)->Name("floor: read+decode nine files")->Unit(benchmark::kMillisecond)->UseRealTime();

// What start-up cannot go below: every byte of the nine files read and checksummed.
void floorReadCrcAll(benchmark::State &state)
{
    for (auto _ : state) {
        uLong crc = 0;
        for (int i = 0; i < trv::kTableCount; ++i) {
            const QByteArray bytes = readFile(QDir(trv::bench::baseDir()).filePath(trv::Tables::fileName(TableId(i))));
            crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetLabel(megabytes(allFilesSize()) + ", 9 files");
}
BENCHMARK(floorReadCrcAll)
    ->Name("floor: read+checksum nine files")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void floorWriteTrips(benchmark::State &state)
{
    const QByteArray bytes = readFile(tripsPath());
    const QString target = QDir(trv::bench::workDir()).filePath(u"floor-write.dbm"_s);
    for (auto _ : state) {
        const trv::SaveResult r = trv::saveFileAtomically(target, bytes);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    QFile::remove(target);
    state.SetLabel(megabytes(bytes.size()));
}
BENCHMARK(floorWriteTrips)
    ->Name("floor: atomic write of trips bytes")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- the store

void loadAllTables(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        trv::Tables t(trv::bench::baseDir());
        for (int i = 0; i < trv::kTableCount; ++i)
            if (const auto e = t.LoadTable(TableId(i)))
                state.SkipWithError(e->toStdString().c_str());
        rows = t.kbm_kom.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(std::to_string(rows) + " trips, " + megabytes(allFilesSize()));
}
BENCHMARK(loadAllTables)
    ->Name("store: load nine tables")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void saveTrips(benchmark::State &state)
{
    const auto t = loadedTrips(state);
    const QString target = QDir(trv::bench::workDir()).filePath(trv::Tables::fileName(TableId::Kom));
    for (auto _ : state) {
        t->kbm_kom.pack();
        const trv::SaveResult r = t->kbm_kom.saveToFile(target, trv::mtfSaveAll);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
    }
    state.SetLabel(std::to_string(t->kbm_kom.recordCount()) + " trips, " + megabytes(QFileInfo(target).size()));
    QFile::remove(target);
}
BENCHMARK(saveTrips)
    ->Name("store: save trips table")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The trip list's day: the nearest key on "first", then the rows of that day into records.
void seekOneDay(benchmark::State &state)
{
    const auto t = loadedTrips(state);
    trv::MemTable &kom = t->kbm_kom;
    const double day = firstDay(kom) + 438;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        kom.findNearest({QVariant(day)});
        while (!kom.eof() && kom.asDateTime(kDayField) == day) {
            const trv::Tkom trip = trv::TripFromRow(kom);
            benchmark::DoNotOptimize(trip.fiokr.str().constData());
            ++found;
            kom.next();
        }
    }
    state.SetLabel(std::to_string(found) + " trips of day 438");
}
BENCHMARK(seekOneDay)->Name("store: trips of one day")->Unit(benchmark::kMicrosecond)->UseRealTime();

void walkAllTrips(benchmark::State &state)
{
    const auto t = loadedTrips(state);
    trv::MemTable &kom = t->kbm_kom;
    for (auto _ : state) {
        for (kom.first(); !kom.eof(); kom.next()) {
            const trv::Tkom trip = trv::TripFromRow(kom);
            benchmark::DoNotOptimize(trip.fiokr.str().constData());
        }
    }
    state.SetLabel(std::to_string(kom.recordCount()) + " trips");
}
BENCHMARK(walkAllTrips)->Name("store: every trip into Tkom")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work as the SQLite select: the trips file loaded, every row turned into a Tkom.
void loadTripsIntoTkom(benchmark::State &state)
{
    size_t rows = 0;
    for (auto _ : state) {
        trv::Tables t(trv::bench::baseDir());
        if (const auto e = t.LoadTable(TableId::Kom))
            state.SkipWithError(e->toStdString().c_str());
        std::vector<trv::Tkom> out;
        for (t.kbm_kom.first(); !t.kbm_kom.eof(); t.kbm_kom.next())
            out.push_back(trv::TripFromRow(t.kbm_kom));
        rows = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::to_string(rows) + " trips");
}
BENCHMARK(loadTripsIntoTkom)
    ->Name("store: load trips, every trip into Tkom")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same day with the field numbers looked up once, as a reader that knows its layout can:
// shows what the lookups by name cost in TripFromRow.
struct TripFields
{
    int fiokr, otdel, punktorgp, punktorgk, punkts, orgs, srok, datn, datk, cel, tema, sum, datot, nomk, dat_kom;
    explicit TripFields(const trv::MemTable &t)
        : fiokr(t.fieldIndex(u"fiokr"))
        , otdel(t.fieldIndex(u"otdel"))
        , punktorgp(t.fieldIndex(u"punktorgp"))
        , punktorgk(t.fieldIndex(u"punktorgk"))
        , punkts(t.fieldIndex(u"punkts"))
        , orgs(t.fieldIndex(u"orgs"))
        , srok(t.fieldIndex(u"srok"))
        , datn(t.fieldIndex(u"datn"))
        , datk(t.fieldIndex(u"datk"))
        , cel(t.fieldIndex(u"cel"))
        , tema(t.fieldIndex(u"tema"))
        , sum(t.fieldIndex(u"sum"))
        , datot(t.fieldIndex(u"datot"))
        , nomk(t.fieldIndex(u"nomk"))
        , dat_kom(t.fieldIndex(u"dat_kom"))
    {
    }
    trv::Tkom read(const trv::MemTable &t) const
    {
        trv::Tkom k;
        k.fiokr = t.asString(fiokr);
        k.otdel = t.asString(otdel);
        k.punktorgp = t.asString(punktorgp);
        k.punktorgk = t.asString(punktorgk);
        k.punkts = t.asString(punkts);
        k.orgs = t.asString(orgs);
        k.srok = quint8(t.asInteger(srok));
        k.datn = t.asDateTime(datn);
        k.datk = t.asDateTime(datk);
        k.cel = t.asString(cel);
        k.tema = t.asString(tema);
        k.sum = t.asCurrency(sum);
        k.datot = t.asDateTime(datot);
        k.nomk = t.asString(nomk);
        k.dat_kom = t.asDateTime(dat_kom);
        return k;
    }
};

void seekOneDayByNumber(benchmark::State &state)
{
    const auto t = loadedTrips(state);
    trv::MemTable &kom = t->kbm_kom;
    const TripFields f(kom);
    const double day = firstDay(kom) + 438;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        kom.findNearest({QVariant(day)});
        while (!kom.eof() && kom.asDateTime(f.datn) == day) {
            const trv::Tkom trip = f.read(kom);
            benchmark::DoNotOptimize(trip.fiokr.str().constData());
            ++found;
            kom.next();
        }
    }
    state.SetLabel(std::to_string(found) + " trips of day 438");
}
BENCHMARK(seekOneDayByNumber)
    ->Name("store: trips of one day, fields by number")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Correcting one trip: a row in the middle found, edited and posted. With the purpose changed
// the key stays and the row keeps its place; with the start date moved a century on, the row
// leaves its place in the index and is put in another. Each round undoes the one before.
void correctOneTrip(benchmark::State &state, bool moveDate)
{
    const auto t = loadedTrips(state);
    trv::MemTable &kom = t->kbm_kom;
    const int cel = kom.fieldIndex(u"cel");
    const int datn = kom.fieldIndex(u"datn");
    const int rows = kom.recordCount();
    if (rows < 2) {
        state.SkipWithError("no trips");
        return;
    }
    bool there = false;
    for (auto _ : state) {
        if (!there)
            kom.setRecNo(rows / 2); // else the cursor stands on the moved row, where post left it
        kom.edit();
        if (moveDate)
            kom.setDateTime(datn, kom.asDateTime(datn) + (there ? -36500 : 36500));
        else
            kom.setString(cel, there ? u"Наладка"_s : u"Проверка"_s);
        if (!kom.post())
            state.SkipWithError("post refused");
        there = moveDate && !there;
    }
    state.SetLabel(std::to_string(rows) + " trips");
}
BENCHMARK_CAPTURE(correctOneTrip, same_key, false)
    ->Name("store: correct one trip, key kept")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(correctOneTrip, new_key, true)
    ->Name("store: correct one trip, start date moved")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A commit of one trip on a base in files: the trip appended to the table in memory and its row
// change appended to the journal of commits and synced, as the program answers "written".
// Beside it the floor: the same bytes appended to a file and synced (the disk's own part). The
// tables are a copy of the base in the scratch folder, so the base itself never gets a journal.
void commitOneTrip(benchmark::State &state)
{
    const QString dir = QDir(trv::bench::workDir()).filePath(u"commit-base/"_s);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < trv::kAllTableCount; ++i) {
        const QString name = trv::Tables::fileName(TableId(i));
        QFile::copy(QDir(trv::bench::baseDir()).filePath(name), dir + name);
    }
    trv::Tables t(dir);
    for (int i = 0; i < trv::kAllTableCount; ++i)
        if (const auto e = t.LoadTable(TableId(i)))
            state.SkipWithError(e->toStdString().c_str());
    (void)t.openJournal();
    trv::MemTable &kom = t.kbm_kom;
    double day = 80000; // after every trip of the base
    for (auto _ : state) {
        kom.append();
        kom.setString(u"fiokr", u"Иванов И.И."_s);
        kom.setDateTime(u"datn", day);
        kom.setDateTime(u"datk", day + 2);
        kom.setInteger(u"srok", 3);
        kom.setString(u"cel", u"Монтаж и наладка оборудования на объекте заказчика"_s);
        kom.setString(u"punktorgp", u"г. Тверь, ОАО «Тверьмаш»"_s);
        if (!kom.post() || !t.MarkTableChanged(TableId::Kom))
            state.SkipWithError("commit refused");
        day += 1;
    }
    state.SetLabel(std::to_string(kom.recordCount()) + " trips");
    t.CloseAllTables();
    QDir(dir).removeRecursively();
}
BENCHMARK(commitOneTrip)
    ->Name("store: commit one trip (journal)")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void floorAppendSync(benchmark::State &state)
{
    const QString path = QDir(trv::bench::workDir()).filePath(u"append-floor"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("cannot open the floor's file");
        return;
    }
    const QByteArray record(300, 'x'); // a trip's record in the journal is about this long
    for (auto _ : state) {
        f.write(record);
        f.flush();
        ::fdatasync(f.handle());
    }
    f.close();
    QFile::remove(path);
}
BENCHMARK(floorAppendSync)
    ->Name("floor: append 300 bytes + fdatasync")
    ->Apply(trv::bench::spread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
const trv::bench::AtStart relateCommit([] {
    trv::bench::relate("store: commit one trip (journal)", "floor: append 300 bytes + fdatasync", "<= floor + 2 ms");
});

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Resident pages of the process: the rows of a large table live in blocks mapped outside the
// heap, so the heap alone would not see them.
size_t residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return size_t(statm.readAll().split(' ').value(1).toULongLong()) * size_t(sysconf(_SC_PAGESIZE));
}

void heapPerTrip(benchmark::State &state)
{
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = heapInUse();
        const size_t residentBefore = residentBytes();
        trv::Tables t(trv::bench::baseDir());
        if (const auto e = t.LoadTable(TableId::Kom))
            state.SkipWithError(e->toStdString().c_str());
        const size_t after = heapInUse();
        const size_t residentAfter = residentBytes();
        const int rows = std::max(1, t.kbm_kom.recordCount());
        // The larger of the two: what the heap gained, or what the process holds more.
        const double grown = double(std::max(after - before, residentAfter - std::min(residentAfter, residentBefore)));
        state.counters["heap bytes per trip row"] = grown / rows;
        state.counters["heap MiB"] = grown / (1024.0 * 1024.0);
        state.SetLabel(std::to_string(rows) + " trips");
    }
}
BENCHMARK(heapPerTrip)
    ->Name("store: heap after loading trips")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::relate("floor: read+decode nine files", "floor: read+decode trips file");
    trv::bench::relate("floor: read+checksum nine files", "floor: read+decode nine files");
    trv::bench::relate("store: load nine tables", "floor: read+decode nine files", "<= 1.2x floor at 100k");
    trv::bench::relate("floor: atomic write of trips bytes", "floor: read+decode trips file");
    trv::bench::relate("store: save trips table", "floor: atomic write of trips bytes",
                       "<= 1.3x the atomic-write floor");
    trv::bench::aim("store: trips of one day", "< 0.3 ms");
    trv::bench::aim("store: trips of one day, fields by number", "diagnostic: TripFromRow without name lookups");
    trv::bench::aim("store: heap after loading trips", "<= 1300 bytes per trip row");
    trv::bench::aim("store: correct one trip, key kept", "<= 10 us at any size");
    trv::bench::aim("store: correct one trip, start date moved", "<= 10 us at any size");
    trv::bench::relate("store: every trip into Tkom", "floor: read+decode trips file");
});

} // namespace

// SQLite as the peer: the same trips in a table with PRIMARY KEY (datn, fiokr), texts in
// UTF-8, dates as day counts, sums in ten-thousandths; read into Tkom records.
#include "bench/common.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;
using trv::TableId;

namespace {

const char kColumns[] = "fiokr, otdel, punktorgp, punktorgk, punkts, orgs, srok, datn, datk, cel, tema, sum, "
                        "datot, nomk, dat_kom";

QString dbPath()
{
    return QDir(trv::bench::workDir()).filePath(u"trips.sqlite"_s);
}

class Db
{
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            error_ = sqlite3_errmsg(db_);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    bool exec(const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            error_ = msg ? msg : "sqlite error";
            sqlite3_free(msg);
            return false;
        }
        return true;
    }
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            error_ = sqlite3_errmsg(db_);
        return s;
    }
    const std::string &error() const { return error_; }
    bool ok() const { return error_.empty(); }

private:
    sqlite3 *db_ = nullptr;
    std::string error_;
};

QString text(sqlite3_stmt *s, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col)), sqlite3_column_bytes(s, col));
}

trv::Tkom tripFromStatement(sqlite3_stmt *s)
{
    trv::Tkom k;
    k.fiokr = text(s, 0);
    k.otdel = text(s, 1);
    k.punktorgp = text(s, 2);
    k.punktorgk = text(s, 3);
    k.punkts = text(s, 4);
    k.orgs = text(s, 5);
    k.srok = quint8(sqlite3_column_int(s, 6));
    k.datn = sqlite3_column_double(s, 7);
    k.datk = sqlite3_column_double(s, 8);
    k.cel = text(s, 9);
    k.tema = text(s, 10);
    k.sum = trv::Money::fromUnits(sqlite3_column_int64(s, 11));
    k.datot = sqlite3_column_double(s, 12);
    k.nomk = text(s, 13);
    k.dat_kom = sqlite3_column_double(s, 14);
    return k;
}

void bindText(sqlite3_stmt *s, int col, const QString &v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, col, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

bool insertAll(Db &db, const std::vector<trv::Tkom> &trips)
{
    sqlite3_stmt *ins = db.prepare("INSERT INTO kom (" + std::string(kColumns) +
                                   ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    if (!ins)
        return false;
    for (const trv::Tkom &k : trips) {
        bindText(ins, 1, k.fiokr);
        bindText(ins, 2, k.otdel);
        bindText(ins, 3, k.punktorgp);
        bindText(ins, 4, k.punktorgk);
        bindText(ins, 5, k.punkts);
        bindText(ins, 6, k.orgs);
        sqlite3_bind_int(ins, 7, k.srok);
        sqlite3_bind_double(ins, 8, k.datn);
        sqlite3_bind_double(ins, 9, k.datk);
        bindText(ins, 10, k.cel);
        bindText(ins, 11, k.tema);
        sqlite3_bind_int64(ins, 12, k.sum.units);
        sqlite3_bind_double(ins, 13, k.datot);
        bindText(ins, 14, k.nomk);
        sqlite3_bind_double(ins, 15, k.dat_kom);
        if (sqlite3_step(ins) != SQLITE_DONE) {
            sqlite3_finalize(ins);
            return false;
        }
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    return true;
}

// The trips of the synthetic base as records, read once.
const std::vector<trv::Tkom> &trips()
{
    static const std::vector<trv::Tkom> all = [] {
        std::vector<trv::Tkom> v;
        trv::Tables t(trv::bench::baseDir());
        if (t.LoadTable(TableId::Kom))
            return v;
        for (t.kbm_kom.first(); !t.kbm_kom.eof(); t.kbm_kom.next())
            v.push_back(trv::TripFromRow(t.kbm_kom));
        return v;
    }();
    return all;
}

// Builds the database beside the base when it is missing or older than the trips file.
bool ensureDatabase(benchmark::State &state)
{
    const QString trip = QDir(trv::bench::baseDir()).filePath(trv::Tables::fileName(TableId::Kom));
    const QFileInfo db(dbPath());
    if (db.exists() && db.lastModified() >= QFileInfo(trip).lastModified() && db.size() > 0)
        return true;
    QFile::remove(dbPath());
    Db d(dbPath());
    const bool ok = d.ok() &&
                    d.exec("CREATE TABLE kom (fiokr TEXT, otdel TEXT, punktorgp TEXT, punktorgk TEXT, punkts TEXT, "
                           "orgs TEXT, srok INTEGER, datn REAL, datk REAL, cel TEXT, tema TEXT, sum INTEGER, "
                           "datot REAL, nomk TEXT, dat_kom REAL, PRIMARY KEY (datn, fiokr))") &&
                    d.exec("BEGIN") && insertAll(d, trips()) && d.exec("COMMIT");
    if (!ok) {
        state.SkipWithError(("cannot build the SQLite database: " + d.error()).c_str());
        QFile::remove(dbPath());
    }
    return ok;
}

std::string sizeLabel()
{
    return std::to_string(trips().size()) + " trips, " +
           QString::number(double(QFileInfo(dbPath()).size()) / 1e6, 'f', 1).toStdString() + " MB";
}

void sqliteSelectAll(benchmark::State &state)
{
    if (!ensureDatabase(state))
        return;
    for (auto _ : state) {
        Db db(dbPath());
        sqlite3_stmt *s = db.prepare("SELECT " + std::string(kColumns) + " FROM kom");
        std::vector<trv::Tkom> out;
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out.push_back(tripFromStatement(s));
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(sizeLabel());
}
BENCHMARK(sqliteSelectAll)->Name("sqlite: select * into Tkom")->Unit(benchmark::kMillisecond)->UseRealTime();

void sqliteOneDay(benchmark::State &state)
{
    if (!ensureDatabase(state))
        return;
    Db db(dbPath());
    sqlite3_stmt *s = db.prepare("SELECT " + std::string(kColumns) + " FROM kom WHERE datn >= ?1 AND datn < ?2");
    sqlite3_stmt *first = db.prepare("SELECT MIN(datn) FROM kom");
    const double day = (sqlite3_step(first) == SQLITE_ROW ? sqlite3_column_double(first, 0) : 0.0) + 438;
    sqlite3_finalize(first);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        sqlite3_bind_double(s, 1, day);
        sqlite3_bind_double(s, 2, day + 1);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const trv::Tkom k = tripFromStatement(s);
            benchmark::DoNotOptimize(k.fiokr.str().constData());
            ++found;
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    state.SetLabel(std::to_string(found) + " trips of day 438");
}
BENCHMARK(sqliteOneDay)->Name("sqlite: trips of one day")->Unit(benchmark::kMicrosecond)->UseRealTime();

void sqliteRewrite(benchmark::State &state)
{
    if (!ensureDatabase(state))
        return;
    const std::vector<trv::Tkom> &all = trips();
    Db db(dbPath());
    for (auto _ : state) {
        if (!(db.exec("BEGIN") && db.exec("DELETE FROM kom") && insertAll(db, all) && db.exec("COMMIT")))
            state.SkipWithError(("rewrite failed: " + db.error()).c_str());
    }
    state.SetLabel(sizeLabel());
}
BENCHMARK(sqliteRewrite)
    ->Name("sqlite: rewrite all rows, one transaction")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const trv::bench::AtStart relations([] {
    trv::bench::relate("sqlite: select * into Tkom", "floor: read+decode trips file");
    trv::bench::relate("sqlite: rewrite all rows, one transaction", "floor: read+decode trips file");
    trv::bench::peer("store: load trips, every trip into Tkom", "sqlite: select * into Tkom");
    trv::bench::peer("store: save trips table", "sqlite: rewrite all rows, one transaction");
    trv::bench::peer("store: trips of one day", "sqlite: trips of one day");
});

} // namespace

// The shared base on a private PostgreSQL server, beside the file mode on the same machine:
//   trv_bench_shared BASEDIR [--clerks 10] [--trips-each 1000] [--start-only]
// BASEDIR holds the table files (bench/gen-base). Prints one line per figure:
//   start from files (every table loaded; min, median and max of 5), start from the server
//   (one snapshot; min, median and max of 5), the start from the local copy of the server's tables
//   (min, median and max of 5) and the ratio of the medians; a clerk's own numbered trip stored
//   (median of 100) and its notification's echo; a change seen by another copy (median of
//   100, commit to applied); commits per second for one clerk; the load of N clerks at once.
#include "platform/daycount.h"
#include "platform/messages.h"
#include "store/server_base.h"
#include "store/tables.h"
#include "store/trip.h"
#include "tests/support/pg_server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void fail(const QString &what)
{
    std::fprintf(stderr, "trv_bench_shared: %s\n", qPrintable(what));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    // As the program runs: the table indexes collate under ru_RU, from the files and from the
    // server alike.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        fail(u"usage: trv_bench_shared BASEDIR [--clerks N] [--trips-each N] [--start-only]"_s);
    const QString baseDir = args[1];
    int clerks = 10;
    int each = 1000;
    for (int i = 2; i + 1 < args.size(); ++i) {
        if (args[i] == u"--clerks"_s)
            clerks = args[i + 1].toInt();
        if (args[i] == u"--trips-each"_s)
            each = args[i + 1].toInt();
    }
    // --start-only: the two starts and their ratio, nothing after (for profiling the start).
    const bool startOnly = args.contains(u"--start-only"_s);
    // --floor: also how long the server alone takes to hand over the trips (COPY into nothing,
    // one and four streams, text and binary).
    const bool floor = args.contains(u"--floor"_s);

    test::PgServer server;
    if (!server.ok())
        fail(u"PostgreSQL does not start: "_s + server.whyNot());
    if (!server.createDatabase(u"trv_bench"_s) || !server.createDatabase(u"trv_load"_s))
        fail(u"no database"_s);
    const PgParams params = server.params(u"trv_bench"_s);

    // Start from files: every table, as the program loads them (the money side's files made
    // empty first where the generated base lacks them, as the program's start does).
    Tables(baseDir).CreateMissingTables(Tables::moneySideTables());
    std::vector<double> fileStart;
    int trips = 0;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        Tables tables(baseDir);
        for (int i = 0; i < kAllTableCount; ++i)
            if (auto e = tables.LoadTable(TableId(i)))
                fail(*e);
        fileStart.push_back(t.nsecsElapsed() / 1e9);
        trips = tables.kbm_kom.recordCount();
    }
    {
        ServerBase base(params);
        if (auto e = base.open())
            fail(*e);
        QElapsedTimer t;
        t.start();
        if (auto e = moveBaseToServer(baseDir, base))
            fail(*e);
        std::printf("move_to_server_s %.2f (%lld trips)\n", t.nsecsElapsed() / 1e9, qlonglong(trips));
    }
    if (floor) {
        PgConnection probe;
        if (!probe.open(params))
            fail(probe.error());
        const qint64 blocks =
            probe.exec("SELECT pg_relation_size('kom') / current_setting('block_size')::bigint").integer(0, 0);
        for (const bool binary : {false, true})
            for (const int streams : {1, 4}) {
                std::vector<double> runs;
                for (int r = 0; r < 5; ++r) {
                    QElapsedTimer t;
                    t.start();
                    std::vector<std::thread> threads;
                    for (int s = 0; s < streams; ++s)
                        threads.emplace_back([&, s] {
                            PgConnection c;
                            if (!c.open(params))
                                return;
                            const QString range =
                                u"ctid >= '(%1,0)'::tid AND ctid < '(%2,0)'::tid"_s.arg(blocks * s / streams)
                                    .arg(s + 1 < streams ? blocks * (s + 1) / streams : blocks + 1);
                            const QString copy = u"COPY (SELECT * FROM kom WHERE %1) TO STDOUT%2"_s.arg(
                                range, binary ? u" (FORMAT binary)"_s : QString());
                            qint64 bytes = 0;
                            c.copyOut(copy.toUtf8().constData(), [&](const char *, int size) { bytes += size; });
                        });
                    for (std::thread &th : threads)
                        th.join();
                    runs.push_back(t.nsecsElapsed() / 1e9);
                }
                std::sort(runs.begin(), runs.end());
                std::printf("floor_copy_%s_%d_streams_s %.3f (min %.3f, max %.3f)\n", binary ? "binary" : "text",
                            streams, runs[2], runs[0], runs[4]);
            }
    }
    // How many values of the trips differ from the files' (-1: not as many trips), in index order.
    auto differing = [&](Tables &tables) -> long long {
        Tables files(baseDir);
        files.LoadTable(TableId::Kom);
        MemTable &a = files.kbm_kom;
        MemTable &b = tables.kbm_kom;
        a.setIndexName(u"first"_s);
        b.setIndexName(u"first"_s);
        qint64 differ = a.recordCount() == b.recordCount() ? 0 : -1;
        for (a.first(), b.first(); differ >= 0 && !a.eof() && !b.eof(); a.next(), b.next())
            for (int i = 0; i < a.fieldDefs().size(); ++i)
                if (ServerBase::toParam(a.fieldDefs()[i].type, a.value(i)) !=
                    ServerBase::toParam(b.fieldDefs()[i].type, b.value(i)))
                    ++differ;
        return differ;
    };
    std::vector<double> serverStart;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        ServerBase base(params);
        if (auto e = base.open())
            fail(*e);
        Tables tables(QDir::tempPath());
        tables.attachServer(&base);
        if (auto e = tables.loadFromServer())
            fail(*e);
        serverStart.push_back(t.nsecsElapsed() / 1e9);
        if (r == 0)
            std::printf("server_trips %d files_trips %d differing_values %lld\n", tables.kbm_kom.recordCount(), trips,
                        differing(tables));
        tables.attachServer(nullptr);
    }
    // The start from the local copy of the server's tables (written by a clean close), brought up
    // to date with the log and checked against the server in one snapshot.
    QTemporaryDir cacheDir;
    std::vector<double> cachedStart;
    {
        ServerBase base(params);
        if (auto e = base.open())
            fail(*e);
        Tables tables(QDir::tempPath());
        tables.setServerCache(cacheDir.path());
        tables.attachServer(&base);
        if (auto e = tables.startFromServer())
            fail(*e);
        QElapsedTimer t;
        t.start();
        if (!tables.saveServerCache())
            fail(u"the local copy was not written"_s);
        std::printf("write_local_copy_s %.3f\n", t.nsecsElapsed() / 1e9);
        tables.attachServer(nullptr);
    }
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        ServerBase base(params);
        if (auto e = base.open())
            fail(*e);
        Tables tables(QDir::tempPath());
        tables.setServerCache(cacheDir.path());
        tables.attachServer(&base);
        bool fromCache = false;
        if (auto e = tables.startFromServer(&fromCache))
            fail(*e);
        cachedStart.push_back(t.nsecsElapsed() / 1e9);
        if (!fromCache)
            fail(u"the start did not use the local copy"_s);
        if (r == 0)
            std::printf("local_copy_trips %d differing_values %lld\n", tables.kbm_kom.recordCount(), differing(tables));
        tables.attachServer(nullptr);
    }
    auto spread = [](const std::vector<double> &v) {
        return u"%1 (min %2, max %3)"_s.arg(median(v), 0, 'f', 3)
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 3)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 3);
    };
    std::printf("start_files_s %s\nstart_server_full_load_s %s (ratio %.2f)\nstart_server_local_copy_s %s\n"
                "start_ratio %.2f (local copy against files; aim <= 2)\n",
                qPrintable(spread(fileStart)), qPrintable(spread(serverStart)), median(serverStart) / median(fileStart),
                qPrintable(spread(cachedStart)), median(cachedStart) / median(fileStart));
    if (startOnly)
        return 0;

    // A change seen by another copy, and commits per second, on a small base.
    const PgParams small = server.params(u"trv_load"_s);
    ServerBase a(small);
    ServerBase b(small);
    if (auto e = a.open())
        fail(*e);
    if (auto e = b.open())
        fail(*e);
    Tables ta(QDir::tempPath());
    Tables tb(QDir::tempPath());
    ta.attachServer(&a);
    tb.attachServer(&b);
    ta.loadFromServer();
    tb.loadFromServer();
    struct Silent : Messages
    {
        void information(const QString &, const QString &) override {}
        void warning(const QString &, const QString &) override {}
        void error(const QString &m, const QString &) override { fail(m); }
        bool question(const QString &, const QString &) override { return false; }
    } quiet;
    Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    trip.otdel = u"ОГТ"_s;
    trip.punktorgp = u"г. Киров"_s;
    trip.punktorgk = u"г. Киров"_s;
    trip.srok = 2;
    trip.datn = toDayCount(QDate(2025, 4, 7));
    trip.datk = trip.datn + 1;
    trip.cel = u"Наладка"_s;
    if (!WriteTrip(ta, quiet, kWriteTripAppend, trip, trip.datn))
        fail(u"append"_s);
    tb.applyRemoteChanges();
    std::vector<double> seen;
    for (int i = 0; i < 100; ++i) {
        b.takeNotifications();
        tb.applyRemoteChanges();
        trip.sum = Money::fromUnits(10000 * (i + 1));
        QElapsedTimer t;
        t.start();
        if (!WriteTrip(ta, quiet, kWriteTripUpdate, trip, trip.datn))
            fail(u"update"_s);
        for (;;) {
            pollfd p{b.connection().socket(), POLLIN, 0};
            ::poll(&p, 1, 1000);
            if (b.takeNotifications())
                break;
        }
        tb.applyRemoteChanges();
        seen.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("change_seen_ms_median %.2f (min %.2f, max %.2f; aim < 500)\n", median(seen),
                *std::min_element(seen.begin(), seen.end()), *std::max_element(seen.begin(), seen.end()));
    {
        // A clerk's own new trip, numbered by the server: where the time from the store to its
        // own list goes — the commit (the store returns with the trip in the tables, and the
        // list adds its row then), and the own notification's round trip, which the copy reads
        // and skips (nothing waits for it).
        std::vector<double> stored, echo;
        Tkom fresh = trip;
        for (int i = 0; i < 100; ++i) {
            fresh.datn = toDayCount(QDate(2026, 1, 5).addDays(i));
            fresh.datk = fresh.datn + 1;
            QElapsedTimer t;
            t.start();
            ta.takeNumberInNextCommit();
            if (!WriteTrip(ta, quiet, kWriteTripAppend, fresh, fresh.datn) || FindTrip(ta, fresh.fiokr, fresh.datn) < 0)
                fail(u"own trip"_s);
            stored.push_back(t.nsecsElapsed() / 1e6);
            // The commit's own statements have read it already: it waits in libpq's queue.
            while (!a.takeNotifications()) {
                pollfd p{a.connection().socket(), POLLIN, 0};
                ::poll(&p, 1, 1000);
            }
            ta.applyRemoteChanges();
            echo.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("own_trip_stored_ms_median %.2f (min %.2f, max %.2f; aim < 100)\n"
                    "own_trip_notify_echo_ms_median %.2f (read with the commit; not waited for)\n",
                    median(stored), *std::min_element(stored.begin(), stored.end()),
                    *std::max_element(stored.begin(), stored.end()), median(echo));
    }
    {
        QElapsedTimer t;
        t.start();
        constexpr int kCommits = 1000;
        for (int i = 0; i < kCommits; ++i) {
            trip.sum = Money::fromUnits(20000 + i);
            if (!WriteTrip(ta, quiet, kWriteTripUpdate, trip, trip.datn))
                fail(u"update"_s);
        }
        std::printf("commits_per_s_one_clerk %.0f\n", kCommits / (t.nsecsElapsed() / 1e9));
    }

    // N clerks at once, each adding numbered trips with a reported sum after every third.
    std::atomic<int> refused{0};
    std::vector<std::set<QString>> numbers(static_cast<size_t>(clerks));
    QElapsedTimer load;
    load.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clerks; ++c) {
        threads.emplace_back([&, c] {
            ServerBase base(small);
            if (base.open()) {
                ++refused;
                return;
            }
            Tables tables(QDir::tempPath());
            tables.attachServer(&base);
            tables.loadFromServer();
            tables.setCommitFailureHandler([&](TableId, const QString &, bool) { ++refused; });
            struct : Messages
            {
                void information(const QString &, const QString &) override {}
                void warning(const QString &, const QString &) override {}
                void error(const QString &, const QString &) override {}
                bool question(const QString &, const QString &) override { return false; }
            } m;
            for (int i = 0; i < each; ++i) {
                Tkom t = trip;
                t.fiokr = u"Сотрудник %1"_s.arg(c);
                t.datn = toDayCount(QDate(2020, 1, 1).addDays(i));
                t.datk = t.datn + 1;
                tables.takeNumberInNextCommit();
                if (!WriteTrip(tables, m, kWriteTripAppend, t, t.datn))
                    continue;
                numbers[size_t(c)].insert(t.nomk.str());
                if (i % 3 == 1) {
                    t.sum = Money::fromUnits(i);
                    if (!WriteTrip(tables, m, kWriteTripUpdate, t, t.datn))
                        continue; // a refused commit is counted by the failure handler
                }
            }
            tables.attachServer(nullptr);
        });
    }
    for (std::thread &t : threads)
        t.join();
    std::set<QString> all;
    size_t given = 0;
    for (const auto &s : numbers) {
        all.insert(s.begin(), s.end());
        given += s.size();
    }
    QList<qint64> counts;
    a.rowCounts(counts);
    std::printf("load_%dx%d_s %.1f refused %d numbers_twice %zu trips_on_server %lld\n", clerks, each,
                load.nsecsElapsed() / 1e9, refused.load(), given - all.size(), qlonglong(counts.value(1)) - 1);
    ta.attachServer(nullptr);
    tb.attachServer(nullptr);
    return 0;
}

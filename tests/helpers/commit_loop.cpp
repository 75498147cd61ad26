// A child program for the journal's kill test: a day's work that never ends.
//
//   commit_loop BASEDIR FIRST   loads every table of BASEDIR and opens the journal (a journal a
//                               kill left is replayed), prints "ready", then commits change after
//                               change, numbered from FIRST, printing "ok N" once change N was
//                               answered "written"; every 25th change it saves the tables (the
//                               journal is folded) and prints "saved". The parent kills it at
//                               random moments and checks that every change printed is there.
//
// The changes by their number n, each one commit:
//   n % 3 == 0  a trip of "Сотрудник <n % 50>" starting on day 60000 + n, through WriteTrip;
//   n % 3 == 1  the purpose "Цель №<n>" added to its book;
//   n % 3 == 2  the trip of n - 2 gets the reported sum n rubles and an advance of n rubles,
//               both in one commit.
#include "platform/memtable.h"
#include "platform/money.h"
#include "store/advances.h"
#include "store/tables.h"
#include "store/trip.h"
#include "tests/support/message_recorder.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

constexpr TableId kAll[] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                            TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                            TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};

QString employeeOf(qint64 n)
{
    return u"Сотрудник %1"_s.arg(n % 50);
}

bool commit(Tables &tables, test::MessageRecorder &messages, qint64 n)
{
    if (n % 3 == 0) {
        Tkom trip;
        trip.fiokr = employeeOf(n);
        trip.datn = 60000 + n;
        trip.srok = 2;
        trip.datk = trip.datn + 1;
        trip.cel = u"Цель %1"_s.arg(n);
        trip.punktorgp = u"г. Тверь"_s;
        trip.punktorgk = u"г. Тверь"_s;
        return WriteTrip(tables, messages, kWriteTripAppend, trip, 0);
    }
    if (n % 3 == 1) {
        MemTable &cel = tables.kbm_cel;
        cel.append();
        cel.setString(u"naim", u"Цель №%1"_s.arg(n));
        if (!cel.post()) {
            cel.cancel();
            return false;
        }
        return tables.MarkTableChanged(TableId::Cel);
    }
    const qint64 t = n - 2;
    MemTable &kom = tables.kbm_kom;
    kom.setIndexName(u"first"_s);
    if (!kom.findKey({double(60000 + t), employeeOf(t)}))
        return false;
    kom.edit();
    kom.setCurrency(u"sum", Money::fromRubles(n));
    if (!kom.post()) {
        kom.cancel();
        return false;
    }
    Tavans pay;
    pay.fiokr = employeeOf(t);
    pay.datn = 60000 + t;
    pay.npl = 1;
    pay.sum = Money::fromRubles(n);
    // The trip's edit is still waiting: it goes in the same commit as the payment.
    return setTripAdvances(tables, employeeOf(t), 60000 + t, {pay});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    qint64 n = std::atoll(argv[2]);
    Tables tables(base);
    for (TableId id : kAll)
        if (tables.LoadTable(id))
            return 3;
    const Tables::JournalOpening opening = tables.openJournal();
    if (opening.setAside)
        std::printf("aside %s\n", qUtf8Printable(opening.message));
    std::printf("ready %d\n", opening.recovered);
    std::fflush(stdout);
    test::MessageRecorder messages;
    for (;; ++n) {
        if (!commit(tables, messages, n)) {
            std::printf("refused %lld %s\n", static_cast<long long>(n),
                        qUtf8Printable(messages.empty() ? tables.lastCommitError() : messages.last().text));
            std::fflush(stdout);
            return 4;
        }
        std::printf("ok %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
        if (n % 25 == 24) {
            if (!tables.SaveChangedTables(Tables::kKeepEveryTrip).isEmpty())
                return 5;
            std::printf("saved\n");
            std::fflush(stdout);
        }
    }
}

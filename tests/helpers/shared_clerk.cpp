// A child program for the shared-base tests.
//
//   shared_clerk HOST PORT DB   connects as "trv", loads the base and corrects the trips of
//                               "Иванов И.И." and "Петров П.П." (both starting 07.04.2025) to the
//                               same new reported sum in one change, over and over, printing
//                               "ready" once the first change is committed. The parent kills it
//                               with SIGKILL and checks that the server holds both rows of one
//                               change: the same sum in each.
#include "platform/daycount.h"
#include "store/server_base.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    PgParams p;
    p.host = args[1];
    p.port = args[2];
    p.dbname = args[3];
    p.user = u"trv"_s;
    ServerBase base(p);
    if (base.open())
        return 3;
    Tables tables(QDir::tempPath());
    tables.attachServer(&base);
    if (tables.loadFromServer())
        return 4;
    MemTable &t = tables.kbm_kom;
    const double datn = toDayCount(QDate(2025, 4, 7));
    for (qint64 n = 1;; ++n) {
        for (const QString &who : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
            if (!t.findKey({datn, who}))
                return 5;
            t.edit();
            t.setCurrency(u"sum", Money::fromUnits(n * 10000));
            if (!t.post())
                return 6;
        }
        if (!tables.MarkTableChanged(TableId::Kom))
            return 7;
        if (n == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

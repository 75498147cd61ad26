// A child program for the table tests.
//
//   save_loop loop FILE    saves FILE over and over, forever: every row of version k holds k,
//                          and k goes on from the version found in FILE. The parent kills it
//                          at random moments and checks that FILE always loads as one whole
//                          version.
//   save_loop load BASEDIR loads the employees table of BASEDIR, marks it changed and saves
//                          the changed tables; prints each message on its own line and
//                          "unreadable" when the table was refused. Used to read a file as a
//                          user who may not open it.
//   save_loop archive BASEDIR RETENTION
//                          loads the trips and advances tables of BASEDIR, prints "ready",
//                          marks the trips changed and saves with the retention given (old
//                          trips and their payments go to the archive),
//                          then prints the microseconds the save took. The parent kills it at
//                          random moments of the save.
#include "platform/memtable.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

constexpr int kRows = 1000;

void defineLoopTable(MemTable &t)
{
    t.clearFieldDefs();
    t.clearIndexDefs();
    t.addFieldDef(u"n"_s, FieldType::Integer);
    t.addFieldDef(u"row"_s, FieldType::Integer);
    t.addFieldDef(u"text"_s, FieldType::String, 200);
    t.addIndexDef(u"first"_s, u"row"_s, ixPrimary | ixUnique);
    t.createTable();
    t.setIndexName(u"first"_s);
}

int loop(const QString &file)
{
    qint64 version = 0;
    if (QFileInfo::exists(file)) {
        MemTable old;
        if (!old.loadFromFile(file))
            return 2;
        old.first();
        version = old.eof() ? 0 : old.asInteger(u"n") + 1;
    }
    const QString text = u"Версия таблицы для проверки сохранения при внезапной остановке "_s.repeated(3);
    for (;; ++version) {
        MemTable t;
        defineLoopTable(t);
        for (int r = 0; r < kRows; ++r) {
            t.append();
            t.setInteger(u"n", version);
            t.setInteger(u"row", r);
            t.setString(u"text", text);
            if (!t.post())
                return 3;
        }
        if (!t.saveToFile(file))
            return 4;
    }
}

int load(const QString &baseDir)
{
    Tables tables(baseDir);
    if (const auto err = tables.LoadTable(TableId::Sotr))
        std::printf("%s\n", err->toUtf8().constData());
    if (tables.isUnreadable(TableId::Sotr))
        std::printf("unreadable\n");
    if (!tables.MarkTableChanged(TableId::Sotr))
        std::printf("refused\n");
    for (const TableProblem &p : tables.SaveChangedTables(730))
        std::printf("%s\n", p.message.toUtf8().constData());
    return 0;
}

int archive(const QString &baseDir, int retention)
{
    Tables tables(baseDir);
    for (TableId id : {TableId::Kom, TableId::Avans}) {
        if (const auto err = tables.LoadTable(id)) {
            std::printf("%s\n", err->toUtf8().constData());
            return 2;
        }
    }
    if (!tables.MarkTableChanged(TableId::Kom))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    const QList<TableProblem> problems = tables.SaveChangedTables(retention);
    std::printf("%lld\n", qint64(clock.nsecsElapsed() / 1000));
    for (const TableProblem &p : problems)
        std::printf("%s\n", p.message.toUtf8().constData());
    return problems.isEmpty() ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"loop"_s)
        return loop(args[2]);
    if (args.size() == 3 && args[1] == u"load"_s)
        return load(args[2]);
    if (args.size() == 4 && args[1] == u"archive"_s)
        return archive(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: save_loop loop FILE | save_loop load BASEDIR | save_loop archive BASEDIR DAYS\n");
    return 1;
}

// The server set up in one command (the schema, the three duties' group roles and their rights),
// and the rights it gives: each duty's role makes its own writes, the server refuses the other
// duty's, and the program reads what its role may do.
#include "store/server_base.h"

#include "tests/support/pg_server.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv;
using test::PgServer;

namespace {

PgServer *server = nullptr;
int databases = 0;

class ServerDutiesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new PgServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->ok())
            GTEST_SKIP() << "PostgreSQL cannot start here: " << server->whyNot().toStdString();
        db = u"duties_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
    }
    QString connection(const QString &user = u"trv"_s) const
    {
        return u"host=%1 port=%2 dbname=%3 user=%4"_s.arg(server->host(), server->port(), db, user);
    }
    PgParams params(const QString &user = u"trv"_s) const { return server->params(db, user); }
    // A clerk's login role in `group`, once per server.
    void clerk(const QString &name, const QString &group)
    {
        ASSERT_TRUE(server->admin(db, u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                      "CREATE ROLE %1 LOGIN IN ROLE %2; END IF; END $$"_s.arg(name, group)));
    }
    QString setUp(bool &ok) { return setupServerCommand(connection(), ok); }
    QString db;
};

// One row of every table, in field order (as the program's commits carry them).
QList<RowChange> seedRows()
{
    const QVariant none;
    return {
        {TableId::Sotr, {}, {u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s}},
        {TableId::Kom,
         {},
         {u"Иванов И.И."_s, u"ОГТ"_s, u"г. Тула, ООО \"Ромашка\""_s, none, u"г. Тула"_s, u"ООО \"Ромашка\""_s, 2,
          45000.0, 45001.0, u"Наладка"_s, u"Ремонт"_s, qint64(100000), 45003.0, u"1"_s, 44999.0}},
        {TableId::Punkt, {}, {u"г. Тула"_s}},
        {TableId::Org, {}, {u"ООО \"Ромашка\""_s}},
        {TableId::Tema, {}, {u"12"_s, u"Ремонт"_s}},
        {TableId::Cel, {}, {u"Наладка"_s}},
        {TableId::Prof, {}, {u"Инженер"_s}},
        {TableId::Otdel, {}, {u"ОГТ"_s}},
        {TableId::Rash, {}, {1, u"Такси"_s, qint64(50000)}},
        {TableId::Avans, {}, {u"Иванов И.И."_s, 45000.0, 1, 0, qint64(100000), 44999.0, u"12"_s}},
        {TableId::Norm, {}, {none, 0, qint64(70000), qint64(350000), 0}},
        {TableId::Kalend, {}, {45001.0, 1, u"Перенос"_s}},
    };
}

QVariantList seedOf(TableId id)
{
    for (const RowChange &c : seedRows())
        if (c.table == id)
            return c.after;
    return {};
}

// Every table holds its one seed row again.
void reseed(const PgParams &owner)
{
    QStringList tables;
    for (const RowChange &c : seedRows())
        tables << QString::fromLatin1(ServerBase::sqlName(c.table));
    PgConnection c;
    ASSERT_TRUE(c.open(owner));
    for (const QString &t : tables)
        ASSERT_TRUE(c.execOk(u"DELETE FROM %1"_s.arg(t).toUtf8().constData()));
    ServerBase base(owner);
    ASSERT_FALSE(base.open());
    const ServerBase::CommitOutcome out = base.commit(seedRows(), false);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
}

enum class Duty { Kadry, Buh, Both };
enum class Kind { Add, Change, Remove };

struct Write
{
    const char *what;
    TableId table;
    Kind kind;
    int field = -1; // the field an add gives a new key in, a change changes
    QVariant value;
    Duty owner;
};

RowChange changeOf(const Write &w)
{
    const QVariantList seed = seedOf(w.table);
    QVariantList changed = seed;
    if (w.field >= 0)
        changed[w.field] = w.value;
    switch (w.kind) {
    case Kind::Add:
        return {w.table, {}, changed};
    case Kind::Change:
        return {w.table, seed, changed};
    case Kind::Remove:
        break;
    }
    return {w.table, seed, {}};
}

// The first line in which two dumps differ, for the failure's message.
std::string firstDifference(const QString &a, const QString &b)
{
    const QStringList x = a.split(u'\n'), y = b.split(u'\n');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            return QString(u"line %1: «%2» against «%3»"_s.arg(i + 1).arg(x.value(i), y.value(i))).toStdString();
    return {};
}

} // namespace

TEST_F(ServerDutiesTest, TheSetUpMakesTheDutiesOnceAndASecondRunChangesNothing)
{
    bool ok = false;
    const QString first = setUp(ok);
    ASSERT_TRUE(ok) << first.toStdString();
    EXPECT_TRUE(first.contains(u"База данных \"%1\" настроена"_s.arg(db))) << first.toStdString();
    EXPECT_TRUE(first.contains(u"CREATE ROLE ivanova LOGIN PASSWORD"_s));
    EXPECT_TRUE(first.contains(u"scram-sha-256"_s));
    EXPECT_TRUE(first.contains(u".pgpass"_s));
    QString dumpOnce;
    ASSERT_TRUE(server->schemaDump(db, dumpOnce));
    EXPECT_TRUE(dumpOnce.contains(u"GRANT UPDATE(sum) ON TABLE public.kom TO trv_buh"_s)) << "rights by field";
    EXPECT_TRUE(dumpOnce.contains(u"CREATE TRIGGER trv_log_row AFTER INSERT OR DELETE OR UPDATE ON public.kom"_s));

    const QString second = setUp(ok);
    ASSERT_TRUE(ok) << second.toStdString();
    EXPECT_TRUE(second.startsWith(u"Ничего не изменено"_s)) << second.toStdString();
    QString dumpTwice;
    ASSERT_TRUE(server->schemaDump(db, dumpTwice));
    EXPECT_TRUE(dumpOnce == dumpTwice) << firstDifference(dumpOnce, dumpTwice);

    // A right taken away by hand is given back, and the run says it changed something.
    ASSERT_TRUE(server->admin(db, u"REVOKE UPDATE (sum) ON kom FROM trv_buh"_s));
    const QString mended = setUp(ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(mended.startsWith(u"Ничего не изменено"_s)) << mended.toStdString();
    ASSERT_TRUE(server->schemaDump(db, dumpTwice));
    EXPECT_TRUE(dumpOnce == dumpTwice) << firstDifference(dumpOnce, dumpTwice);
}

TEST_F(ServerDutiesTest, ARoleThatMayNotCreateRolesIsToldPlainlyAndNothingIsMade)
{
    ASSERT_TRUE(server->admin(db, u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'plain') THEN "
                                  "CREATE ROLE plain LOGIN; END IF; END $$"_s));
    bool ok = true;
    const QString text = setupServerCommand(connection(u"plain"_s), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(text.contains(u"Роль \"plain\" не может создавать роли"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"ничего не изменено"_s)) << text.toStdString();
    PgConnection c;
    ASSERT_TRUE(c.open(params()));
    PgResult r = c.exec("SELECT to_regclass('trv_schema') IS NULL");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.text(0, 0), u"t"_s) << "tables made by a refused set-up";

    // A connection string libpq cannot read is refused before any connection.
    const QString bad = setupServerCommand(u"host='unclosed"_s, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(bad.startsWith(u"Строка подключения не разобрана"_s)) << bad.toStdString();
}

// Every write the program makes, by each duty's role: the server allows a duty's own and refuses
// the other duty's; the role that only reads may make none. A trip's going takes its payments
// with it and a corrected start date moves them: those two the personnel side makes as well.
TEST_F(ServerDutiesTest, EachDutysRoleMakesItsOwnWritesAndTheServerRefusesTheOthers)
{
    bool ok = false;
    ASSERT_TRUE((setUp(ok), ok));
    clerk(u"kadry1"_s, u"trv_kadry"_s);
    clerk(u"buh1"_s, u"trv_buh"_s);
    clerk(u"view1"_s, u"trv_view"_s);

    const Write writes[] = {
        {"employee added", TableId::Sotr, Kind::Add, 0, u"Петров П.П."_s, Duty::Kadry},
        {"employee changed", TableId::Sotr, Kind::Change, 1, u"Иванов Илья Иванович"_s, Duty::Kadry},
        {"employee deleted", TableId::Sotr, Kind::Remove, -1, {}, Duty::Kadry},
        {"trip added", TableId::Kom, Kind::Add, 0, u"Петров П.П."_s, Duty::Kadry},
        {"trip's purpose changed", TableId::Kom, Kind::Change, 9, u"Монтаж"_s, Duty::Kadry},
        {"trip's start corrected", TableId::Kom, Kind::Change, 7, 44990.0, Duty::Kadry},
        {"trip's reported sum", TableId::Kom, Kind::Change, 11, qint64(200000), Duty::Buh},
        {"trip's report date", TableId::Kom, Kind::Change, 12, 45004.0, Duty::Buh},
        {"trip deleted", TableId::Kom, Kind::Remove, -1, {}, Duty::Kadry},
        {"destination added", TableId::Punkt, Kind::Add, 0, u"г. Орел"_s, Duty::Kadry},
        {"destination renamed", TableId::Punkt, Kind::Change, 0, u"г. Орёл"_s, Duty::Kadry},
        {"destination deleted", TableId::Punkt, Kind::Remove, -1, {}, Duty::Kadry},
        {"organisation added", TableId::Org, Kind::Add, 0, u"АО \"Тверьмаш\""_s, Duty::Kadry},
        {"organisation renamed", TableId::Org, Kind::Change, 0, u"ООО \"Ромашка-2\""_s, Duty::Kadry},
        {"organisation deleted", TableId::Org, Kind::Remove, -1, {}, Duty::Kadry},
        {"topic added", TableId::Tema, Kind::Add, 1, u"Монтаж"_s, Duty::Kadry},
        {"topic's code changed", TableId::Tema, Kind::Change, 0, u"13"_s, Duty::Kadry},
        {"topic deleted", TableId::Tema, Kind::Remove, -1, {}, Duty::Kadry},
        {"purpose added", TableId::Cel, Kind::Add, 0, u"Монтаж"_s, Duty::Kadry},
        {"purpose deleted", TableId::Cel, Kind::Remove, -1, {}, Duty::Kadry},
        {"profession added", TableId::Prof, Kind::Add, 0, u"Техник"_s, Duty::Kadry},
        {"profession renamed", TableId::Prof, Kind::Change, 0, u"Инженер-технолог"_s, Duty::Kadry},
        {"department added", TableId::Otdel, Kind::Add, 0, u"ОГМ"_s, Duty::Kadry},
        {"department deleted", TableId::Otdel, Kind::Remove, -1, {}, Duty::Kadry},
        {"typical expense added", TableId::Rash, Kind::Add, 0, 2, Duty::Buh},
        {"typical expense changed", TableId::Rash, Kind::Change, 2, qint64(60000), Duty::Buh},
        {"typical expense deleted", TableId::Rash, Kind::Remove, -1, {}, Duty::Buh},
        {"payment added", TableId::Avans, Kind::Add, 2, 2, Duty::Buh},
        {"payment changed", TableId::Avans, Kind::Change, 4, qint64(150000), Duty::Buh},
        {"payment follows its trip's start", TableId::Avans, Kind::Change, 1, 44990.0, Duty::Both},
        {"payment goes with its trip", TableId::Avans, Kind::Remove, -1, {}, Duty::Both},
        {"norm added", TableId::Norm, Kind::Add, 0, u"г. Тула"_s, Duty::Buh},
        {"norm changed", TableId::Norm, Kind::Change, 2, qint64(80000), Duty::Buh},
        {"norm deleted", TableId::Norm, Kind::Remove, -1, {}, Duty::Buh},
        {"calendar day added", TableId::Kalend, Kind::Add, 0, 45010.0, Duty::Buh},
        {"calendar day changed", TableId::Kalend, Kind::Change, 2, u"Праздник"_s, Duty::Buh},
        {"calendar day deleted", TableId::Kalend, Kind::Remove, -1, {}, Duty::Buh},
    };
    struct Role
    {
        const char *name;
        bool kadry;
        bool buh;
    };
    const Role roles[] = {{"kadry1", true, false}, {"buh1", false, true}, {"view1", false, false}};
    for (const Role &role : roles) {
        for (const Write &w : writes) {
            SCOPED_TRACE(std::string(role.name) + ": " + w.what);
            reseed(params());
            ServerBase base(params(QString::fromLatin1(role.name)));
            ASSERT_FALSE(base.open());
            const bool allowed =
                w.owner == Duty::Both ? role.kadry || role.buh : (w.owner == Duty::Kadry ? role.kadry : role.buh);
            const ServerBase::CommitOutcome out = base.commit({changeOf(w)}, false);
            EXPECT_EQ(out.ok, allowed) << out.message.toStdString();
            if (!allowed) {
                EXPECT_TRUE(out.message.contains(u"нет права"_s)) << out.message.toStdString();
                EXPECT_TRUE(out.message.contains(u"введенные значения остались в окне"_s)) << out.message.toStdString();
                EXPECT_FALSE(out.lost);
            }
        }
    }
}

// What the program reads of its role's rights at the start, and the duty it says.
TEST_F(ServerDutiesTest, TheProgramReadsItsRolesRightsFromTheServer)
{
    bool ok = false;
    ASSERT_TRUE((setUp(ok), ok));
    clerk(u"kadry1"_s, u"trv_kadry"_s);
    clerk(u"buh1"_s, u"trv_buh"_s);
    clerk(u"view1"_s, u"trv_view"_s);
    ASSERT_TRUE(server->admin(db, u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'both1') THEN "
                                  "CREATE ROLE both1 LOGIN IN ROLE trv_kadry, trv_buh; END IF; END $$"_s));
    struct Case
    {
        const char *role;
        const char *duty;
        bool trips;
        bool money;
        bool payments;
        bool books;
    };
    const Case cases[] = {
        {"kadry1", "кадры", true, false, false, true},
        {"buh1", "бухгалтерия", false, true, true, false},
        {"view1", "просмотр", false, false, false, false},
        {"both1", "кадры и бухгалтерия", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        ServerBase base(params(QString::fromLatin1(c.role)));
        ASSERT_FALSE(base.open());
        const ServerRights &r = base.rights();
        EXPECT_EQ(r.dutyText(), QString::fromUtf8(c.duty));
        EXPECT_EQ(r.tripFields, c.trips);
        EXPECT_EQ(r.mayWrite(TableId::Kom), c.trips);
        EXPECT_EQ(r.tripMoney, c.money);
        EXPECT_EQ(r.mayWrite(TableId::Avans), c.payments);
        EXPECT_EQ(r.mayWrite(TableId::Norm), c.payments);
        EXPECT_EQ(r.mayWrite(TableId::Rash), c.payments);
        EXPECT_EQ(r.mayWrite(TableId::Sotr), c.books);
        EXPECT_EQ(r.mayWrite(TableId::Punkt), c.books);
    }
    // A base in files (no server) may do everything.
    EXPECT_EQ(ServerRights{}.dutyText(), u"кадры и бухгалтерия"_s);
}

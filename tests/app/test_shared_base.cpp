// Two copies of the program on one shared base (a private PostgreSQL server): both start (no
// folder lock), what one adds appears at the other within half a second, a conflicting
// correction through the editor is refused with the message and the typed values stay, a deleted
// reference entry leaves the other's pick-list, and nothing is written into Base/.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/trip_editor.h"
#include "platform/daycount.h"
#include "platform/ini.h"
#include "refbooks/pick_lists.h"
#include "settings/base_location.h"
#include "settings/settings_store.h"
#include "store/trip.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pg_server.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

PgServer *server = nullptr;
int databases = 0;

class SharedBaseTest : public AppFolder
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
        AppFolder::SetUp();
        if (!server->ok())
            GTEST_SKIP() << "PostgreSQL cannot start here: " << server->whyNot().toStdString();
        db = u"trv_app_%1"_s.arg(++databases);
        ASSERT_TRUE(server->createDatabase(db));
        IniFile ini(root() + u"trv.ini"_s);
        ini.load();
        BaseLocation l;
        l.onServer = true;
        l.host = server->host();
        l.port = server->port();
        l.dbname = db;
        l.user = u"trv"_s;
        l.sslmode = u"disable"_s;
        ASSERT_TRUE(writeBaseLocation(ini, l));
    }

    // Waits (running the event loop) until `done` holds; gives the time it took, or -1.
    static qint64 waitFor(const std::function<bool()> &done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        if (!QTest::qWaitFor(done, ms))
            return -1;
        return t.elapsed();
    }

    QString db;
};

bool listed(QTreeWidget *list, const QString &text, int column = 0)
{
    return !list->findItems(text, Qt::MatchExactly, column).isEmpty();
}

TEST_F(SharedBaseTest, TwoCopiesSeeEachOthersChangesAndConflictsAreTold)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started()) << (ma.empty() ? std::string() : ma.last().text.toStdString());
    ASSERT_TRUE(b.started()) << (mb.empty() ? std::string() : mb.last().text.toStdString());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    EXPECT_TRUE(wa.tables().isShared());

    // An employee added at one copy appears in the other's list.
    MemTable &sa = wa.tables().kbm_sotr;
    sa.append();
    sa.setString(u"fiokr", u"Иванов И.И."_s);
    sa.setString(u"fio", u"Иванов Иван Иванович"_s);
    sa.setString(u"tabn", u"17"_s);
    sa.setString(u"dolgn", u"Инженер"_s);
    sa.setString(u"otdel", u"ОГТ"_s);
    ASSERT_TRUE(sa.post());
    ASSERT_TRUE(wa.tables().MarkTableChanged(TableId::Sotr));
    const qint64 seen = waitFor([&] { return listed(controls(wb).LV1, u"Иванов И.И."_s); });
    ASSERT_GE(seen, 0);
    EXPECT_LT(seen, 500);

    // A trip added at one copy appears in the other's trip list of that day.
    const QDate day = controls(wa).DTP3->date();
    Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    trip.otdel = u"ОГТ"_s;
    trip.punktorgp = u"г. Киров"_s;
    trip.punktorgk = u"г. Киров"_s;
    trip.srok = 2;
    trip.datn = toDayCount(day);
    trip.datk = toDayCount(day.addDays(1));
    trip.cel = u"Наладка"_s;
    trip.tema = u"Ремонт"_s;
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, trip, trip.datn));
    wa.FillTripList(day);
    ASSERT_EQ(controls(wa).LV2->topLevelItemCount(), 1);
    controls(wb).DTP3->setDate(day);
    ASSERT_GE(waitFor([&] { return controls(wb).LV2->topLevelItemCount() == 1; }), 0);

    // Both load it for correction; the first store wins, the second is refused with who did it,
    // and its typed values stay in the editor.
    controls(wa).LV2->topLevelItem(0)->setSelected(true);
    wa.commands().action(Cmd::kor)->trigger();
    controls(wb).LV2->clearSelection();
    controls(wb).LV2->topLevelItem(0)->setSelected(true);
    wb.commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(wa).isCorrecting());
    ASSERT_TRUE(editorOf(wb).isCorrecting());
    controls(wa).CB3->setEditText(u"Приемка"_s);
    controls(wa).SpeedButton17->click();
    EXPECT_FALSE(editorOf(wa).isCorrecting());
    controls(wb).CB3->setEditText(u"Монтаж"_s);
    const qsizetype before = mb.count();
    controls(wb).SpeedButton17->click();
    ASSERT_GT(mb.count(), before);
    EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил командировку сотрудника Иванов И.И."_s))
        << mb.last().text.toStdString();
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    ASSERT_GE(waitFor([&] {
                  return controls(wb).LV2->topLevelItemCount() == 1 &&
                         controls(wb).LV2->topLevelItem(0)->text(0).size() > 0;
              }),
              0);
    FindTrip(wb.tables(), u"Иванов И.И."_s, trip.datn);
    EXPECT_EQ(TripFromRow(wb.tables().kbm_kom).cel, u"Приемка"_s);

    // A destination added and then deleted at one copy leaves the other's pick-list.
    MemTable &pa = wa.tables().kbm_punkt;
    pa.append();
    pa.setString(u"naim", u"г. Тверь"_s);
    ASSERT_TRUE(pa.post());
    ASSERT_TRUE(wa.tables().MarkTableChanged(TableId::Punkt));
    ASSERT_GE(waitFor([&] { return controls(wb).CB1->findText(u"г. Тверь"_s) >= 0; }), 0);
    ASSERT_TRUE(pa.findKey({u"г. Тверь"_s}));
    pa.remove();
    ASSERT_TRUE(wa.tables().MarkTableChanged(TableId::Punkt));
    ASSERT_GE(waitFor([&] { return controls(wb).CB1->findText(u"г. Тверь"_s) < 0; }), 0);

    wa.close();
    wb.close();
    // The shared base leaves the folder alone: no table file, no lock.
    EXPECT_FALSE(QFile::exists(tableFile(TableId::Kom)));
    EXPECT_FALSE(QFile::exists(root() + u"Base/trv.lock"_s));
}

TEST_F(SharedBaseTest, TheServerStoppedMidSessionIsToldOnceAndTheCopyReconnects)
{
    MessageRecorder m;
    Program p(m);
    ASSERT_TRUE(p.started());
    TF_main &w = p.mainWindow();
    ASSERT_TRUE(server->stop(true));
    // The copy notices on its own, says it once.
    ASSERT_GE(waitFor([&] { return !m.empty(); }), 0);
    EXPECT_TRUE(m.last().text.contains(u"Сервер базы данных недоступен"_s)) << m.last().text.toStdString();
    const qsizetype told = m.count();

    MemTable &s = w.tables().kbm_sotr;
    s.append();
    s.setString(u"fiokr", u"Петров П.П."_s);
    ASSERT_TRUE(s.post());
    EXPECT_FALSE(w.tables().MarkTableChanged(TableId::Sotr));
    EXPECT_EQ(w.tables().kbm_sotr.recordCount(), 0); // nothing half-done
    EXPECT_EQ(m.count(), told + 1);

    ASSERT_TRUE(server->start());
    MessageRecorder other;
    // Back again: the same change goes through once the copy has reconnected by itself.
    ASSERT_GE(waitFor(
                  [&] {
                      s.append();
                      s.setString(u"fiokr", u"Петров П.П."_s);
                      if (!s.post())
                          return false;
                      return w.tables().MarkTableChanged(TableId::Sotr);
                  },
                  15000),
              0);
    w.close();
}

} // namespace
} // namespace trv::test

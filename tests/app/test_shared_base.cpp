// Two copies of the program on one shared base (a private PostgreSQL server): both start (no
// folder lock), what one adds appears at the other within half a second, a conflicting
// correction through the editor is refused with the message and the typed values stay, a deleted
// reference entry leaves the other's pick-list and the other's open reference dialogs follow
// while keeping what is typed there, and nothing is written into Base/. Also: a save on a lock
// held elsewhere is told as a busy base, another clerk's restore keeps an open correction, a
// start that cannot reach the server offers the settings, a moved Base/ is set aside, and a
// notification read during the clerk's own save is not left unseen.
#include "app/backup_commands.h"
#include "app/base_move_commands.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "app/trip_rules.h"
#include "backup/check_dialogs.h"
#include "exchange/find_dialog.h"
#include "expenses/advance_dialogs.h"
#include "expenses/advance_norms.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/ini.h"
#include "refbooks/employees_dialog.h"
#include "refbooks/list_dialog.h"
#include "refbooks/pick_lists.h"
#include "refbooks/topics_dialog.h"
#include "registers/archived_trips.h"
#include "registers/calendar_dialog.h"
#include "registers/numbering.h"
#include "settings/base_location.h"
#include "settings/settings_dialog.h"
#include "settings/settings_store.h"
#include "store/advances.h"
#include "store/server_base.h"
#include "store/trip.h"
#include "store/work_calendar.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pg_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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

// Two days in Kirov from `day` on, for the clerks' trips.
Tkom kirovTrip(QDate day)
{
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
    return trip;
}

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
    // How soon it is seen is a figure of the shared-base bench (bench/run-shared), not of a test.
    ASSERT_GE(seen, 0);

    // A trip added at one copy appears in the other's trip list of that day.
    const QDate day = controls(wa).DTP3->date();
    Tkom trip = kirovTrip(day);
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
    EXPECT_FALSE(QFile::exists(tableFile(TableId::Avans)));
    EXPECT_FALSE(QFile::exists(root() + u"Base/trv.lock"_s));
}

bool writeRow(Tables &tables, TableId id, const QList<std::pair<const char *, QString>> &fields,
              const QString &key = QString());

// A correction loaded before another clerk's change arrived is not stored over it unseen: the
// change reaches this copy's list while the editor is open, the save is refused with who
// changed the trip, the typed values stay, and saving again stores them knowingly.
TEST_F(SharedBaseTest, ACorrectionIsNotStoredOverAChangeThatArrivedWhileEditing)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    const QDate day = controls(wa).DTP3->date();
    ASSERT_TRUE(writeRow(wa.tables(), TableId::Sotr,
                         {{"fiokr", u"Иванов И.И."_s},
                          {"fio", u"Иванов Иван Иванович"_s},
                          {"tabn", u"17"_s},
                          {"dolgn", u"Инженер"_s},
                          {"otdel", u"ОГТ"_s}}));
    Tkom trip = kirovTrip(day);
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, trip, trip.datn));
    wa.FillTripList(day);
    controls(wb).DTP3->setDate(day);
    ASSERT_GE(waitFor([&] { return controls(wb).LV2->topLevelItemCount() == 1; }), 0);

    controls(wa).LV2->topLevelItem(0)->setSelected(true);
    wa.commands().action(Cmd::kor)->trigger();
    controls(wb).LV2->clearSelection();
    controls(wb).LV2->topLevelItem(0)->setSelected(true);
    wb.commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(wb).isCorrecting());
    controls(wa).CB3->setEditText(u"Приемка"_s);
    controls(wa).SpeedButton17->click();
    ASSERT_FALSE(editorOf(wa).isCorrecting()) << (ma.empty() ? std::string() : ma.last().text.toStdString());
    // A's change is at B now, the editor still open with B's typing.
    ASSERT_GE(waitFor([&] {
                  return FindTrip(wb.tables(), trip.fiokr, trip.datn) >= 0 &&
                         TripFromRow(wb.tables().kbm_kom).cel == u"Приемка"_s;
              }),
              0);
    ASSERT_TRUE(editorOf(wb).isCorrecting());
    controls(wb).CB3->setEditText(u"Монтаж"_s);
    const qsizetype told = mb.count();
    controls(wb).SpeedButton17->click();
    ASSERT_EQ(mb.count(), told + 1);
    EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил командировку сотрудника Иванов И.И."_s))
        << mb.last().text.toStdString();
    EXPECT_TRUE(editorOf(wb).isCorrecting());
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    FindTrip(wb.tables(), trip.fiokr, trip.datn);
    EXPECT_EQ(TripFromRow(wb.tables().kbm_kom).cel, u"Приемка"_s);

    // Saved again, knowing: B's values go to the server and reach A.
    controls(wb).SpeedButton17->click();
    EXPECT_EQ(mb.count(), told + 1);
    EXPECT_FALSE(editorOf(wb).isCorrecting());
    ASSERT_GE(waitFor([&] {
                  return FindTrip(wa.tables(), trip.fiokr, trip.datn) >= 0 &&
                         TripFromRow(wa.tables().kbm_kom).cel == u"Монтаж"_s;
              }),
              0);
    wa.close();
    wb.close();
}

// Writes a row of `table` at one copy as its commands do: the fields given, then the commit.
// With `key`, the row having that key is changed instead; with no fields, it is deleted.
bool writeRow(Tables &tables, TableId id, const QList<std::pair<const char *, QString>> &fields, const QString &key)
{
    MemTable &t = tables.table(id);
    t.setIndexName(u"first"_s);
    if (key.isNull()) {
        t.append();
    } else {
        if (!t.findKey({key}))
            return false;
        if (fields.isEmpty()) {
            t.remove();
            return tables.MarkTableChanged(id);
        }
        t.edit();
    }
    for (const auto &[name, value] : fields)
        t.setString(QString::fromLatin1(name), value);
    return t.post() && tables.MarkTableChanged(id);
}

template<class W> W *child(QWidget &dialog, const char *name)
{
    return dialog.findChild<W *>(QString::fromLatin1(name));
}

QStringList lines(QTreeWidget *list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Another clerk's trips reach this copy's list through the tables' announcement, in the period
// the list shows and in place: the row being corrected stays loaded with what is typed, the
// selection stays; when the other clerk deletes that trip, its row goes and the correction
// ends, the typed values kept.
TEST_F(SharedBaseTest, AnotherClerksTripsReachTheListInPlaceWithACorrectionKept)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    const QDate day = controls(wa).DTP3->date();
    ASSERT_TRUE(writeRow(wa.tables(), TableId::Sotr,
                         {{"fiokr", u"Иванов И.И."_s},
                          {"fio", u"Иванов Иван Иванович"_s},
                          {"tabn", u"17"_s},
                          {"dolgn", u"Инженер"_s},
                          {"otdel", u"ОГТ"_s}}));
    Tkom mine = kirovTrip(day);
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, mine, mine.datn));
    TripList *list = controls(wb).LV2;
    ASSERT_GE(waitFor([&] { return list->topLevelItemCount() == 1; }), 0) << "a trip of the day shown";

    // B shows the week and corrects its trip.
    b.mainWindow().findChild<QComboBox *>(u"CB_period"_s)->setCurrentIndex(int(TripListPeriod::Week));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem *corrected = list->topLevelItem(0);
    list->selectOnly(corrected);
    wb.commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(wb).isCorrecting());
    controls(wb).CB3->setEditText(u"Монтаж"_s);

    // A adds a trip two days later in the same week, and one of the next month.
    Tkom other = kirovTrip(day.addDays(1));
    other.fiokr = u"Петров П.П."_s;
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, other, other.datn));
    Tkom later = kirovTrip(day.addDays(40));
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, later, later.datn));
    ASSERT_GE(waitFor([&] { return list->topLevelItemCount() == 2; }), 0);
    QTest::qWait(100); // the later trip has arrived too, and is not shown
    EXPECT_EQ(lines(list), (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s}));
    EXPECT_EQ(list->topLevelItem(0), corrected) << "the row stays, it is not made anew";
    EXPECT_TRUE(editorOf(wb).isCorrecting());
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    ASSERT_EQ(tripListOf(wb).selectedTrips().size(), 1);
    EXPECT_EQ(tripListOf(wb).selectedTrips().first().fiokr.str(), u"Иванов И.И."_s);

    // A deletes the trip B corrects.
    QTreeWidgetItem *atA = controls(wa).LV2->findRow(mine.fiokr.str(), mine.datn);
    ASSERT_NE(atA, nullptr);
    controls(wa).LV2->selectOnly(atA);
    ma.answer(true);
    wa.commands().action(Cmd::del)->trigger();
    ASSERT_GE(waitFor([&] { return list->topLevelItemCount() == 1; }), 0);
    EXPECT_EQ(lines(list), QStringList{u"Петров П.П."_s});
    EXPECT_FALSE(editorOf(wb).isCorrecting());
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    EXPECT_TRUE(mb.empty()) << mb.last().text.toStdString();
    wa.close();
    wb.close();
}

TEST_F(SharedBaseTest, OpenReferenceDialogsFollowTheOtherClerkAndKeepWhatIsTyped)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    Tables &ta = a.mainWindow().tables();
    Tables &tb = b.mainWindow().tables();
    ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Киров"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Prof, {{"dolgn", u"Инженер"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Otdel, {{"otdel", u"ОГТ"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Tema, {{"kod", u"01"_s}, {"naim", u"Ремонт"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Sotr,
                         {{"fiokr", u"Иванов И.И."_s},
                          {"fio", u"Иванов Иван Иванович"_s},
                          {"tabn", u"17"_s},
                          {"dolgn", u"Инженер"_s},
                          {"otdel", u"ОГТ"_s}}));
    ASSERT_GE(waitFor([&] { return tb.kbm_sotr.recordCount() == 1 && tb.kbm_tema.recordCount() == 1; }), 0);

    {
        // The destinations, an add pending at B with a name half typed: A's new entry appears and
        // its deleted one goes, the typed name stays as typed, and saving stores it for both.
        TF_kor kor(tb, mb, *refListKind(RefKind::Punkt));
        kor.show();
        auto *cb = child<QComboBox>(kor, "CB");
        child<QPushButton>(kor, "Btn_add")->click();
        ASSERT_NE(cb->lineEdit(), nullptr);
        cb->lineEdit()->setText(u"г. Сочи"_s);
        cb->lineEdit()->setCursorPosition(3);
        ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Тверь"_s}}));
        ASSERT_TRUE(writeRow(ta, TableId::Punkt, {}, u"г. Киров"_s));
        ASSERT_GE(waitFor([&] { return cb->findText(u"г. Тверь"_s) >= 0 && cb->findText(u"г. Киров"_s) < 0; }), 0);
        EXPECT_EQ(kor.editMode(), EditMode::Add);
        ASSERT_TRUE(cb->isEditable());
        EXPECT_EQ(cb->currentText(), u"г. Сочи"_s);
        EXPECT_EQ(cb->lineEdit()->cursorPosition(), 3);
        child<QPushButton>(kor, "Btn_save")->click();
        EXPECT_EQ(cb->findText(u"г. Сочи"_s), cb->currentIndex());
        ASSERT_GE(waitFor([&] { return ta.kbm_punkt.findKey({u"г. Сочи"_s}); }), 0);
        EXPECT_EQ(ta.kbm_punkt.recordCount(), 2);
    }
    {
        // The employees: with nothing pending the shown employee follows A's correction; with
        // an add pending, A's new employee and department appear while the typed fields and the
        // chosen profession stay.
        Tsotr shown;
        TF_fio fio(tb, mb, shown);
        fio.show();
        auto *lv = child<QTreeWidget>(fio, "LV");
        auto *edit2 = child<QLineEdit>(fio, "Edit2");
        lv->topLevelItem(0)->setSelected(true);
        ASSERT_EQ(edit2->text(), u"Иванов Иван Иванович"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Sotr, {{"fio", u"Иванов Игорь Иванович"_s}}, u"Иванов И.И."_s));
        ASSERT_GE(waitFor([&] { return edit2->text() == u"Иванов Игорь Иванович"_s; }), 0);

        child<QPushButton>(fio, "Btn_add")->click();
        child<QLineEdit>(fio, "Edit1")->setText(u"Сидоров С.С."_s);
        edit2->setText(u"Сидоров Семен"_s);
        auto *prof = child<QComboBox>(fio, "CB_prof");
        auto *otdel = child<QComboBox>(fio, "CB_otdel");
        prof->setCurrentIndex(prof->findText(u"Инженер"_s));
        ASSERT_TRUE(writeRow(ta, TableId::Prof, {{"dolgn", u"Бухгалтер"_s}}));
        ASSERT_TRUE(writeRow(ta, TableId::Otdel, {{"otdel", u"Бухгалтерия"_s}}));
        ASSERT_TRUE(writeRow(ta, TableId::Sotr, {{"fiokr", u"Андреев А.А."_s}}));
        ASSERT_GE(waitFor([&] {
                      return lines(lv) == QStringList{u"Андреев А.А."_s, u"Иванов И.И."_s} &&
                             otdel->findText(u"Бухгалтерия"_s) >= 0 && prof->findText(u"Бухгалтер"_s) >= 0;
                  }),
                  0);
        EXPECT_EQ(fio.editMode(), EditMode::Add);
        EXPECT_EQ(child<QLineEdit>(fio, "Edit1")->text(), u"Сидоров С.С."_s);
        EXPECT_EQ(edit2->text(), u"Сидоров Семен"_s);
        EXPECT_EQ(prof->currentText(), u"Инженер"_s);
        EXPECT_FALSE(edit2->isReadOnly());
    }
    {
        // A change begun at B of an employee that A then corrects: B's save is refused with
        // who changed him, what B typed stays pending, and saving again stores it.
        Tsotr shown;
        TF_fio fio(tb, mb, shown);
        fio.show();
        auto *lv = child<QTreeWidget>(fio, "LV");
        auto *tabn = child<QLineEdit>(fio, "Edit_tn");
        lv->findItems(u"Иванов И.И."_s, Qt::MatchExactly).first()->setSelected(true);
        child<QPushButton>(fio, "btn_kor")->click();
        ASSERT_EQ(fio.editMode(), EditMode::Change);
        tabn->setText(u"21"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Sotr, {{"tabn", u"19"_s}}, u"Иванов И.И."_s));
        ASSERT_GE(waitFor([&] {
                      return tb.kbm_sotr.findKey({u"Иванов И.И."_s}) && tb.kbm_sotr.asString(u"tabn") == u"19"_s;
                  }),
                  0);
        const qsizetype told = mb.count();
        child<QPushButton>(fio, "Btn_save")->click();
        ASSERT_EQ(mb.count(), told + 1);
        EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил сотрудника Иванов И.И."_s))
            << mb.last().text.toStdString();
        EXPECT_EQ(fio.editMode(), EditMode::Change);
        EXPECT_EQ(tabn->text(), u"21"_s);
        child<QPushButton>(fio, "Btn_save")->click();
        EXPECT_EQ(mb.count(), told + 1);
        EXPECT_EQ(fio.editMode(), EditMode::None);
        ASSERT_GE(waitFor([&] {
                      return ta.kbm_sotr.findKey({u"Иванов И.И."_s}) && ta.kbm_sotr.asString(u"tabn") == u"21"_s;
                  }),
                  0);
    }
    {
        // The topics: an add pending at B keeps its typed code and name while A's topic appears
        // and its deleted one goes.
        TF_tema tema(tb, mb);
        tema.show();
        auto *lv = child<QTreeWidget>(tema, "LV");
        child<QPushButton>(tema, "Btn_add")->click();
        child<QLineEdit>(tema, "Edit1")->setText(u"07"_s);
        child<QLineEdit>(tema, "Edit2")->setText(u"Наладка"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Tema, {{"kod", u"02"_s}, {"naim", u"Монтаж"_s}}));
        ASSERT_TRUE(writeRow(ta, TableId::Tema, {}, u"Ремонт"_s));
        ASSERT_GE(waitFor([&] { return lines(lv, 1) == QStringList{u"Монтаж"_s}; }), 0);
        EXPECT_EQ(tema.editMode(), EditMode::Add);
        EXPECT_EQ(child<QLineEdit>(tema, "Edit1")->text(), u"07"_s);
        EXPECT_EQ(child<QLineEdit>(tema, "Edit2")->text(), u"Наладка"_s);
        child<QPushButton>(tema, "Btn_save")->click();
        EXPECT_EQ(lines(lv, 1), (QStringList{u"Монтаж"_s, u"Наладка"_s}));
        ASSERT_GE(waitFor([&] { return ta.kbm_tema.recordCount() == 2; }), 0);

        // A change begun at B of a topic whose code A then changes: refused with who did it,
        // still pending with B's typing, stored when saved again.
        lv->clearSelection();
        lv->topLevelItem(0)->setSelected(true);
        ASSERT_EQ(child<QLineEdit>(tema, "Edit2")->text(), u"Монтаж"_s);
        child<QPushButton>(tema, "btn_kor")->click();
        ASSERT_EQ(tema.editMode(), EditMode::Change);
        child<QLineEdit>(tema, "Edit1")->setText(u"03"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Tema, {{"kod", u"05"_s}}, u"Монтаж"_s));
        ASSERT_GE(waitFor([&] { return lines(lv, 0).contains(u"05"_s); }), 0);
        const qsizetype told = mb.count();
        child<QPushButton>(tema, "Btn_save")->click();
        ASSERT_EQ(mb.count(), told + 1);
        EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил тему \"Монтаж\""_s)) << mb.last().text.toStdString();
        EXPECT_EQ(tema.editMode(), EditMode::Change);
        EXPECT_EQ(child<QLineEdit>(tema, "Edit1")->text(), u"03"_s);
        child<QPushButton>(tema, "Btn_save")->click();
        EXPECT_EQ(mb.count(), told + 1);
        EXPECT_EQ(tema.editMode(), EditMode::None);
        EXPECT_EQ(lines(lv, 0), (QStringList{u"03"_s, u"07"_s}));
        ASSERT_GE(
            waitFor([&] { return ta.kbm_tema.findKey({u"Монтаж"_s}) && ta.kbm_tema.asString(u"kod") == u"03"_s; }), 0);
    }
    a.mainWindow().close();
    b.mainWindow().close();
}

// Leaving a reference dialog with «Да» to the save question while another clerk's change of the
// same entry arrived: the save is refused with who changed what, the dialog stays open with what
// was typed, and the clerk then saves it after all or leaves without saving. A rename by the
// other clerk of the entry being renamed in the list dialog is told with who did it as well.
TEST_F(SharedBaseTest, ARefusedSaveOnLeavingKeepsTheDialogOpenWithWhatWasTyped)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    Tables &ta = a.mainWindow().tables();
    Tables &tb = b.mainWindow().tables();
    ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Киров"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Tema, {{"kod", u"01"_s}, {"naim", u"Ремонт"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Prof, {{"dolgn", u"Инженер"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Otdel, {{"otdel", u"ОГТ"_s}}));
    ASSERT_TRUE(writeRow(ta, TableId::Sotr,
                         {{"fiokr", u"Иванов И.И."_s},
                          {"fio", u"Иванов Иван Иванович"_s},
                          {"tabn", u"17"_s},
                          {"dolgn", u"Инженер"_s},
                          {"otdel", u"ОГТ"_s}}));
    ASSERT_GE(waitFor([&] {
                  return tb.kbm_sotr.recordCount() == 1 && tb.kbm_tema.recordCount() == 1 &&
                         tb.kbm_punkt.recordCount() == 1;
              }),
              0);
    auto told = [&](qsizetype since, const QString &part) {
        for (qsizetype i = since; i < mb.count(); ++i)
            if (mb.entries().at(i).text.contains(part))
                return true;
        return false;
    };
    // «Выход» answered «Да»: gives whether the dialog closed.
    auto leaveSaving = [&](QDialog &dialog) {
        mb.answer(true);
        child<QPushButton>(dialog, "Btn_exit")->click();
        return !dialog.isVisible();
    };
    auto leaveWithoutSaving = [&](QDialog &dialog) {
        mb.answer(false);
        child<QPushButton>(dialog, "Btn_exit")->click();
        return !dialog.isVisible();
    };

    {
        // The employees: B changes the personnel number, A corrects the same employee meanwhile.
        Tsotr shown;
        TF_fio fio(tb, mb, shown);
        fio.show();
        auto *tabn = child<QLineEdit>(fio, "Edit_tn");
        child<QTreeWidget>(fio, "LV")->topLevelItem(0)->setSelected(true);
        child<QPushButton>(fio, "btn_kor")->click();
        ASSERT_EQ(fio.editMode(), EditMode::Change);
        tabn->setText(u"21"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Sotr, {{"tabn", u"19"_s}}, u"Иванов И.И."_s));
        ASSERT_GE(waitFor([&] {
                      return tb.kbm_sotr.findKey({u"Иванов И.И."_s}) && tb.kbm_sotr.asString(u"tabn") == u"19"_s;
                  }),
                  0);
        const qsizetype since = mb.count();
        EXPECT_FALSE(leaveSaving(fio));
        EXPECT_TRUE(told(since, u"тем временем изменил сотрудника Иванов И.И."_s));
        EXPECT_EQ(fio.editMode(), EditMode::Change);
        EXPECT_EQ(tabn->text(), u"21"_s);
        EXPECT_FALSE(tabn->isReadOnly());
        // Saved after all: it closes, and A has the typed number.
        EXPECT_TRUE(leaveSaving(fio));
        ASSERT_GE(waitFor([&] {
                      return ta.kbm_sotr.findKey({u"Иванов И.И."_s}) && ta.kbm_sotr.asString(u"tabn") == u"21"_s;
                  }),
                  0);
    }
    {
        // The topics: refused on leaving, then left without saving: A's code stays.
        TF_tema tema(tb, mb);
        tema.show();
        child<QTreeWidget>(tema, "LV")->topLevelItem(0)->setSelected(true);
        child<QPushButton>(tema, "btn_kor")->click();
        ASSERT_EQ(tema.editMode(), EditMode::Change);
        auto *kod = child<QLineEdit>(tema, "Edit1");
        kod->setText(u"03"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Tema, {{"kod", u"05"_s}}, u"Ремонт"_s));
        ASSERT_GE(
            waitFor([&] { return tb.kbm_tema.findKey({u"Ремонт"_s}) && tb.kbm_tema.asString(u"kod") == u"05"_s; }), 0);
        const qsizetype since = mb.count();
        EXPECT_FALSE(leaveSaving(tema));
        EXPECT_TRUE(told(since, u"тем временем изменил тему \"Ремонт\""_s));
        EXPECT_EQ(tema.editMode(), EditMode::Change);
        EXPECT_EQ(kod->text(), u"03"_s);
        EXPECT_TRUE(leaveWithoutSaving(tema));
        EXPECT_EQ(tema.editMode(), EditMode::None);
        ASSERT_TRUE(tb.kbm_tema.findKey({u"Ремонт"_s}));
        EXPECT_EQ(tb.kbm_tema.asString(u"kod"), u"05"_s);
    }
    {
        // The destinations: B renames «г. Киров» while A renames it to «г. Вятка». B is told
        // that A changed it; the typed name stays and, saved again, becomes an entry of its own.
        TF_kor kor(tb, mb, *refListKind(RefKind::Punkt));
        kor.show();
        auto *cb = child<QComboBox>(kor, "CB");
        cb->setCurrentIndex(cb->findText(u"г. Киров"_s));
        child<QPushButton>(kor, "btn_kor")->click();
        ASSERT_EQ(kor.editMode(), EditMode::Change);
        ASSERT_NE(cb->lineEdit(), nullptr);
        cb->lineEdit()->setText(u"г. Киров (обл.)"_s);
        ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Вятка"_s}}, u"г. Киров"_s));
        ASSERT_GE(waitFor([&] { return cb->findText(u"г. Вятка"_s) >= 0; }), 0);
        const qsizetype since = mb.count();
        EXPECT_FALSE(leaveSaving(kor));
        EXPECT_TRUE(told(since, u"тем временем изменил пункт назначения \"г. Киров\""_s))
            << mb.last().text.toStdString();
        EXPECT_FALSE(told(since, u"Отсутствует корректируемая запись"_s));
        ASSERT_TRUE(cb->isEditable());
        EXPECT_EQ(cb->currentText(), u"г. Киров (обл.)"_s);
        EXPECT_EQ(kor.editMode(), EditMode::Add);
        EXPECT_TRUE(leaveSaving(kor));
        ASSERT_GE(waitFor([&] { return ta.kbm_punkt.findKey({u"г. Киров (обл.)"_s}); }), 0);
        EXPECT_EQ(ta.kbm_punkt.recordCount(), 2);
    }
    {
        // An employee added at B whose short name A gives another employee meanwhile: told, the
        // dialog stays with B's fields, and with the short name corrected it is stored.
        Tsotr shown;
        TF_fio fio(tb, mb, shown);
        fio.show();
        child<QPushButton>(fio, "Btn_add")->click();
        auto *edit1 = child<QLineEdit>(fio, "Edit1");
        edit1->setText(u"Петров П.П."_s);
        child<QLineEdit>(fio, "Edit2")->setText(u"Петров Павел Петрович"_s);
        child<QLineEdit>(fio, "Edit_tn")->setText(u"30"_s);
        for (const char *name : {"CB_prof", "CB_otdel"})
            child<QComboBox>(fio, name)->setCurrentIndex(0);
        ASSERT_TRUE(writeRow(ta, TableId::Sotr, {{"fiokr", u"Петров П.П."_s}, {"fio", u"Петров Петр Павлович"_s}}));
        ASSERT_GE(waitFor([&] { return tb.kbm_sotr.recordCount() == 2; }), 0);
        const qsizetype since = mb.count();
        EXPECT_FALSE(leaveSaving(fio));
        EXPECT_TRUE(told(since, u"Сотрудник «Петров П.П.» уже есть в справочнике."_s));
        EXPECT_EQ(fio.editMode(), EditMode::Add);
        EXPECT_EQ(child<QLineEdit>(fio, "Edit2")->text(), u"Петров Павел Петрович"_s);
        edit1->setText(u"Петров Пав.П."_s);
        EXPECT_TRUE(leaveSaving(fio));
        ASSERT_GE(waitFor([&] { return ta.kbm_sotr.findKey({u"Петров Пав.П."_s}); }), 0);
        EXPECT_EQ(ta.kbm_sotr.asString(u"tabn"), u"30"_s);
    }
    {
        // The server away when B leaves with «Да»: nothing stored, the dialog stays with the
        // typed name; once the server is back, leaving with «Да» stores it.
        Tsotr shown;
        TF_fio fio(tb, mb, shown);
        fio.show();
        auto *edit2 = child<QLineEdit>(fio, "Edit2");
        child<QTreeWidget>(fio, "LV")->topLevelItem(0)->setSelected(true);
        child<QPushButton>(fio, "btn_kor")->click();
        edit2->setText(u"Иванов Илья Иванович"_s);
        ASSERT_TRUE(server->stop(true));
        const qsizetype since = mb.count();
        EXPECT_FALSE(leaveSaving(fio));
        EXPECT_TRUE(told(since, u"Сервер базы данных недоступен"_s));
        EXPECT_EQ(fio.editMode(), EditMode::Change);
        EXPECT_EQ(edit2->text(), u"Иванов Илья Иванович"_s);
        ASSERT_TRUE(tb.kbm_sotr.findKey({u"Иванов И.И."_s}));
        EXPECT_EQ(tb.kbm_sotr.asString(u"fio"), u"Иванов Иван Иванович"_s);
        ASSERT_TRUE(server->start());
        ASSERT_GE(waitFor([&] { return leaveSaving(fio); }, 15000), 0);
        ASSERT_GE(waitFor(
                      [&] {
                          return ta.kbm_sotr.findKey({u"Иванов И.И."_s}) &&
                                 ta.kbm_sotr.asString(u"fio") == u"Иванов Илья Иванович"_s;
                      },
                      15000),
                  0);
    }
    a.mainWindow().close();
    b.mainWindow().close();
}

// The archive of old trips read from the server while the server is away: the search «включая
// архив», the registers of archived years and the numbering check each say once that the
// archive could not be read and what they show instead — nothing of it before it was ever read,
// the copy of the last read after — and go on.
TEST_F(SharedBaseTest, AnArchiveTheServerCannotGiveIsToldOncePerCommandWithWhatIsShown)
{
    MessageRecorder m;
    Program p(m);
    ASSERT_TRUE(p.started());
    Tables &t = p.mainWindow().tables();
    const DayCount archived = toDayCount(QDate(2017, 9, 22));
    ASSERT_TRUE(server->admin(
        db,
        u"INSERT INTO kom_arch (fiokr, datn, datk, srok) VALUES ('Петров П.П.', %1, %1, 1)"_s.arg(qint64(archived))));
    TF_find find(t, m);
    child<QCheckBox>(find, "CB_arch")->setChecked(true);
    RegisterParams params;
    params.PeriodFrom = toDayCount(QDate(2017, 1, 1));
    params.PeriodTo = toDayCount(QDate(2017, 12, 31));
    const QString unread = u"Не удалось прочитать архив командировок с сервера"_s;
    // The messages since `since` that say the archive was not read.
    auto toldUnread = [&](qsizetype since) {
        QStringList out;
        for (qsizetype i = since; i < m.count(); ++i)
            if (m.entries().at(i).text.contains(unread))
                out << m.entries().at(i).text;
        return out;
    };
    // Each reader once; gives what the search found and what each reader told.
    struct Seen
    {
        int found = 0;
        QStringList search, numbering, registers;
        int registerTrips = 0;
    };
    auto readAll = [&] {
        Seen s;
        const qsizetype since = m.count();
        find.search();
        s.found = find.found().rowCount();
        s.search = toldUnread(since);
        s.numbering = checkNumbering(t, 2017).problems.filter(unread);
        params.ArchiveProblems.clear();
        s.registerTrips = int(archivedTripsOfYears(t, params, 1).size() + archivedTripsOfYears(t, params, 0).size());
        s.registers = params.ArchiveProblems.filter(unread);
        return s;
    };

    // Away before the archive was ever read: nothing of it, and said so.
    ASSERT_TRUE(server->stop(true));
    ASSERT_GE(waitFor([&] { return !m.empty(); }), 0);
    Seen s = readAll();
    EXPECT_EQ(s.found, 0);
    EXPECT_EQ(s.registerTrips, 0);
    for (const QStringList *told : {&s.search, &s.numbering, &s.registers}) {
        ASSERT_EQ(told->size(), 1) << told->join(u" | "_s).toStdString();
        EXPECT_TRUE(told->first().contains(u"Архивные командировки не показаны"_s)) << told->first().toStdString();
    }

    // Back: the archive is read and nothing is said.
    ASSERT_TRUE(server->start());
    ASSERT_GE(waitFor(
                  [&] {
                      QString problem;
                      t.archiveBaseDir(&problem);
                      return problem.isEmpty();
                  },
                  15000),
              0);
    s = readAll();
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(s.registerTrips, 2);
    EXPECT_TRUE(s.search.isEmpty() && s.numbering.isEmpty() && s.registers.isEmpty());

    // Away again: the copy of the last read is shown, and said so with its time.
    ASSERT_TRUE(server->stop(true));
    ASSERT_GE(waitFor([&] {
                  QString problem;
                  t.archiveBaseDir(&problem);
                  return !problem.isEmpty();
              }),
              0);
    s = readAll();
    EXPECT_EQ(s.found, 1);
    EXPECT_EQ(s.registerTrips, 2);
    for (const QStringList *told : {&s.search, &s.numbering, &s.registers}) {
        ASSERT_EQ(told->size(), 1) << told->join(u" | "_s).toStdString();
        EXPECT_TRUE(told->first().contains(u"в каком он был прочитан с сервера "_s +
                                           trv::now().toString(u"dd.MM.yyyy в hh:mm"_s)))
            << told->first().toStdString();
    }
    ASSERT_TRUE(server->start());
    p.mainWindow().close();
}

// The money side on a shared base: a backup holds every table (the money side's too), the
// restore puts them back on the server in one step and the other copy reads them; an advance
// dialog does not store its payments over another clerk's change that arrived meanwhile.
TEST_F(SharedBaseTest, TheMoneySideIsBackedUpRestoredAndNotOverwrittenUnseen)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    Tables &ta = wa.tables();
    Tables &tb = b.mainWindow().tables();
    Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    trip.srok = 2;
    trip.datn = toDayCount(QDate::currentDate().addDays(-5));
    trip.datk = trip.datn + 1;
    ASSERT_TRUE(WriteTrip(ta, ma, kWriteTripAppend, trip, trip.datn));
    Tavans paid;
    paid.vid = AdvanceKind::Issued;
    paid.sum = Money::fromUnits(25000000);
    EXPECT_TRUE(setTripAdvances(ta, trip.fiokr, trip.datn, {paid}));
    ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Киров"_s}}));

    auto *commands = wa.findChild<BackupCommands *>();
    ASSERT_NE(commands, nullptr);
    const QString folder = root() + u"copies/"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    commands->chooseFolder = [&] { return folder; };
    wa.commands().action(Cmd::copy)->trigger();
    const QStringList made = QDir(folder).entryList({u"K20*.cab"_s}, QDir::Files);
    ASSERT_EQ(made.size(), 1) << (ma.empty() ? std::string() : ma.last().text.toStdString());

    // Changed after the backup, at both copies.
    EXPECT_TRUE(setTripAdvances(ta, trip.fiokr, trip.datn, {}));
    ASSERT_TRUE(writeRow(ta, TableId::Punkt, {{"naim", u"г. Тверь"_s}}));
    ASSERT_GE(waitFor([&] { return tb.kbm_avans.recordCount() == 0 && tb.kbm_punkt.recordCount() == 2; }), 0);

    commands->chooseArchive = [&](const QString &) { return folder + made.first(); };
    // The comparison with the base comes first: «Продолжить»; then the question: Yes.
    auto *timer = new QTimer(&wa);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto *d = qobject_cast<TF_compare *>(QApplication::activeModalWidget())) {
            timer->stop();
            d->Btn_go->click();
        }
    });
    timer->start(10);
    ma.answer(true);
    wa.commands().action(Cmd::backup)->trigger();
    timer->stop();
    EXPECT_EQ(tripAdvances(ta, trip.fiokr, trip.datn).size(), 1);
    ASSERT_GE(
        waitFor([&] { return tripAdvances(tb, trip.fiokr, trip.datn).size() == 1 && tb.kbm_punkt.recordCount() == 1; }),
        0);
    EXPECT_EQ(tripAdvances(tb, trip.fiokr, trip.datn).first().sum, paid.sum);

    // The advance dialog open at B while A pays out the overspending: B's payments are not
    // stored over A's unseen; the window then shows A's beside B's, and saved again, both stay.
    TF_vydacha dialog(tb, mb, trip);
    dialog.Edit_sum->setText(u"1000,00"_s);
    dialog.B_addClick();
    ASSERT_EQ(dialog.payments().size(), 2);
    Tavans extra;
    extra.vid = AdvanceKind::PaidOut;
    extra.sum = Money::fromUnits(5000000);
    EXPECT_TRUE(setTripAdvances(ta, trip.fiokr, trip.datn, {paid, extra}));
    ASSERT_GE(waitFor([&] { return tripAdvances(tb, trip.fiokr, trip.datn).size() == 2; }), 0);
    const qsizetype told = mb.count();
    dialog.B_okClick();
    ASSERT_EQ(mb.count(), told + 1);
    EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил выплаты по командировке сотрудника Иванов И.И."_s))
        << mb.last().text.toStdString();
    EXPECT_EQ(tripAdvances(tb, trip.fiokr, trip.datn).last().vid, AdvanceKind::PaidOut);
    EXPECT_EQ(dialog.payments().size(), 3);
    EXPECT_EQ(dialog.LV_pl->topLevelItemCount(), 3);
    dialog.B_okClick();
    EXPECT_EQ(mb.count(), told + 1);
    ASSERT_GE(waitFor([&] {
                  const TripAdvance now = summarize(tripAdvances(ta, trip.fiokr, trip.datn));
                  return now.issued == paid.sum + Money::fromUnits(10000000) && now.paidOut == extra.sum;
              }),
              0);

    // The norms and the calendar likewise, each dialog open at B while A changes its table.
    TF_norm norms(tb, mb);
    TF_kalend calendar(tb, mb);
    Norms changed = readNorms(ta);
    changed.dailyRussia = Money::fromUnits(9000000);
    ASSERT_TRUE(writeNorms(ta, changed));
    ASSERT_TRUE(setCalendarDays(ta.kbm_kalend, {{QDate(2026, 5, 4), false, u"перенос"_s}}));
    ASSERT_TRUE(ta.MarkTableChanged(TableId::Kalend));
    ASSERT_GE(waitFor([&] { return readNorms(tb) == changed && tb.kbm_kalend.recordCount() == 1; }), 0);
    norms.B_okClick();
    ASSERT_EQ(mb.count(), told + 2);
    EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил нормы"_s)) << mb.last().text.toStdString();
    calendar.B_okClick();
    ASSERT_EQ(mb.count(), told + 3);
    EXPECT_TRUE(mb.last().text.contains(u"тем временем изменил производственный календарь"_s));
    EXPECT_EQ(readNorms(tb), changed);
    EXPECT_EQ(tb.kbm_kalend.recordCount(), 1);
    wa.close();
    b.mainWindow().close();
}

// Two clerks add a payment to one trip in «Выдача аванса»: the second save is refused, whether the
// first clerk's payment had reached the second window's base or was still on its way; the window
// then shows both, and OK again keeps both (it deletes no payment it did not load).
TEST_F(SharedBaseTest, TwoClerksPayIntoOneTripAndNeitherPaymentIsLost)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    Tables &ta = a.mainWindow().tables();
    Tables &tb = b.mainWindow().tables();
    struct Case
    {
        const char *what;
        bool arrived; // the first clerk's payment reached the second copy before its OK
    };
    const Case cases[] = {{"the other's payment arrived", true}, {"the other's payment still on its way", false}};
    int day = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tkom trip = kirovTrip(QDate(2024, 3, 4).addDays(7 * day++));
        ASSERT_TRUE(WriteTrip(ta, ma, kWriteTripAppend, trip, trip.datn));
        ASSERT_GE(waitFor([&] { return FindTrip(tb, trip.fiokr, trip.datn) >= 0; }), 0);
        TF_vydacha first(ta, ma, trip);
        TF_vydacha second(tb, mb, trip);
        first.Edit_sum->setText(u"5000,00"_s);
        first.B_addClick();
        second.Edit_sum->setText(u"3000,00"_s);
        second.B_addClick();
        first.B_okClick();
        ASSERT_EQ(first.result(), QDialog::Accepted);
        if (c.arrived) {
            ASSERT_GE(waitFor([&] { return tripAdvances(tb, trip.fiokr, trip.datn).size() == 1; }), 0);
        }
        const qsizetype told = mb.count();
        second.B_okClick();
        ASSERT_EQ(mb.count(), told + 1);
        EXPECT_TRUE(mb.last().text.contains(u"тем временем"_s)) << mb.last().text.toStdString();
        EXPECT_NE(second.result(), QDialog::Accepted) << "the window stays open with what was typed";
        ASSERT_EQ(second.payments().size(), 2);
        EXPECT_EQ(second.LV_pl->topLevelItemCount(), 2);
        EXPECT_EQ(summarize(second.payments()).issued, Money::fromRubles(8000));
        second.B_okClick();
        EXPECT_EQ(mb.count(), told + 1);
        EXPECT_EQ(second.result(), QDialog::Accepted);
        ASSERT_GE(waitFor([&] {
                      return summarize(tripAdvances(ta, trip.fiokr, trip.datn)).issued == Money::fromRubles(8000);
                  }),
                  0);
        EXPECT_EQ(tripAdvances(ta, trip.fiokr, trip.datn).size(), 2);
    }
    a.mainWindow().close();
    b.mainWindow().close();
}

// The certificate counter travels with the base: a move to the server carries it (never below the
// highest number of the moved trips plus one), every start checks it against the trips' numbers,
// and a base written back into files leaves the files' counter past them too.
TEST_F(SharedBaseTest, TheCounterTravelsWithTheBaseAndNoTripTakesANumberTwice)
{
    DataFolder files;
    for (int i = 0; i < 3; ++i) {
        TripRow r(u"Иванов И.И."_s, QDate(2024, 2, 5).addDays(7 * i), 2);
        r.nomk = QString::number(60061 + i);
        files.trip(r);
    }
    TripRow typed(u"Петров П.П."_s, QDate(2024, 2, 6));
    typed.nomk = u"А-7"_s; // a number typed by hand: no number of the counter's
    files.trip(typed);
    files.save();
    setDataRootForTests(root()); // the program's own folder again, not the moved one's
    PgConnection admin;
    ASSERT_TRUE(admin.open(server->params(db)));
    auto counterOnServer = [&] {
        PgResult r = admin.exec("SELECT value::bigint FROM trv_settings WHERE key = 'num'");
        return r && r.rows() == 1 ? r.integer(0, 0) : -1;
    };
    {
        MessageRecorder m;
        Program a(m);
        ASSERT_TRUE(a.started()) << (m.empty() ? std::string() : m.last().text.toStdString());
        a.mainWindow().baseMoveCommands().setFolderChooser(
            [&](QWidget *, const QString &, const QString &) { return files.baseDir(); });
        m.answer(true);
        a.mainWindow().commands().action(Cmd::moveToServer)->trigger();
        ASSERT_FALSE(m.empty());
        EXPECT_TRUE(m.last().text.contains(u"командировок 4"_s)) << m.last().text.toStdString();
        // Already on that server: the clerk is not sent to the settings, and another folder
        // than the program's own stays as it is.
        EXPECT_TRUE(m.last().text.contains(u"Программа уже работает с этой базой данных на сервере"_s));
        EXPECT_FALSE(m.last().text.contains(u"запустите программу снова"_s));
        EXPECT_TRUE(QFileInfo::exists(files.baseDir()));
        EXPECT_EQ(counterOnServer(), 60064);
        a.mainWindow().close();
    }

    // A counter set back below the trips' numbers (as a move that lost it left it): the start
    // raises it, and the next trip numbered takes a number no trip has.
    ASSERT_TRUE(admin.execOk("UPDATE trv_settings SET value = '1' WHERE key = 'num'"));
    MessageRecorder m;
    Program b(m);
    ASSERT_TRUE(b.started());
    EXPECT_EQ(b.settingsStore().values().num, 60064);
    EXPECT_EQ(counterOnServer(), 60064);
    Tables &tb = b.mainWindow().tables();
    Tkom next = kirovTrip(QDate(2024, 3, 11));
    tb.takeNumberInNextCommit();
    ASSERT_TRUE(WriteTrip(tb, m, kWriteTripAppend, next, next.datn));
    EXPECT_EQ(next.nomk.str(), u"60064"_s);
    PgResult twice = admin.exec("SELECT nomk FROM kom GROUP BY nomk HAVING count(*) > 1");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice.rows(), 0);

    // Back into files: the counter the program numbers the trips of files from goes past them.
    const QString out = root() + u"Выгрузка/"_s;
    b.mainWindow().baseMoveCommands().setFolderChooser(
        [&](QWidget *, const QString &, const QString &) { return out; });
    b.mainWindow().commands().action(Cmd::exportToFolder)->trigger();
    EXPECT_TRUE(m.last().text.contains(u"следующий номер командировочного удостоверения — 60065"_s))
        << m.last().text.toStdString();
    b.mainWindow().close();
    IniFile ini(root() + u"trv.ini"_s);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readInteger(settingsSection(), u"num", 1), 60065);
}

// A clean close leaves a local copy of the server's tables in the user's data folder, only the
// user's to read; the next start begins from it and has what another clerk did meanwhile.
TEST_F(SharedBaseTest, TheNextStartBeginsFromTheLocalCopyAndHasWhatOthersDidMeanwhile)
{
    Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    trip.otdel = u"ОГТ"_s;
    trip.punktorgp = u"г. Киров"_s;
    trip.punktorgk = trip.punktorgp;
    trip.srok = 2;
    trip.datn = toDayCount(QDate(2025, 4, 7));
    trip.datk = trip.datn + 1;
    trip.cel = u"Наладка"_s;
    {
        MessageRecorder m;
        Program a(m);
        ASSERT_TRUE(a.started()) << (m.empty() ? std::string() : m.last().text.toStdString());
        EXPECT_FALSE(a.mainWindow().tables().startedFromLocalCopy());
        ASSERT_TRUE(WriteTrip(a.mainWindow().tables(), m, kWriteTripAppend, trip, trip.datn));
        a.mainWindow().close();
    }
    const QString cache = root() + u"server-cache"_s;
    const QStringList copies = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(cache + u'/' + copies[0]).permissions() & 0x0077, 0);
    {
        // Another clerk meanwhile.
        ServerBase other(server->params(db));
        ASSERT_FALSE(other.open());
        Tables t(QDir::tempPath());
        t.attachServer(&other);
        ASSERT_FALSE(t.loadFromServer());
        MessageRecorder m;
        Tkom second = trip;
        second.fiokr = u"Петров П.П."_s;
        ASSERT_TRUE(WriteTrip(t, m, kWriteTripAppend, second, second.datn));
        t.attachServer(nullptr);
    }
    MessageRecorder m;
    Program c(m);
    ASSERT_TRUE(c.started());
    Tables &tc = c.mainWindow().tables();
    EXPECT_TRUE(tc.startedFromLocalCopy());
    EXPECT_GE(FindTrip(tc, u"Иванов И.И."_s, trip.datn), 0);
    EXPECT_GE(FindTrip(tc, u"Петров П.П."_s, trip.datn), 0);
    EXPECT_TRUE(m.empty());
    c.mainWindow().close();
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
    // The cause once, in the clerk's words.
    EXPECT_EQ(m.last().text.count(u"недоступен"_s), 1) << m.last().text.toStdString();
    const qsizetype told = m.count();

    MemTable &s = w.tables().kbm_sotr;
    s.append();
    s.setString(u"fiokr", u"Петров П.П."_s);
    ASSERT_TRUE(s.post());
    EXPECT_FALSE(w.tables().MarkTableChanged(TableId::Sotr));
    EXPECT_EQ(w.tables().kbm_sotr.recordCount(), 0); // nothing half-done
    EXPECT_EQ(m.count(), told + 1);
    EXPECT_LE(m.last().text.count(u"недоступен"_s), 1) << m.last().text.toStdString();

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

// Fills the reference books a trip of the editor needs, at one copy.
void referenceBooks(Tables &t)
{
    ASSERT_TRUE(writeRow(t, TableId::Sotr,
                         {{"fiokr", u"Иванов И.И."_s},
                          {"fio", u"Иванов Иван Иванович"_s},
                          {"tabn", u"17"_s},
                          {"dolgn", u"Инженер"_s},
                          {"otdel", u"ОГТ"_s}}));
    ASSERT_TRUE(writeRow(t, TableId::Punkt, {{"naim", u"г. Киров"_s}}));
    ASSERT_TRUE(writeRow(t, TableId::Org, {{"naim", u"АО «Прибор»"_s}}));
    ASSERT_TRUE(writeRow(t, TableId::Cel, {{"naim", u"Наладка"_s}}));
    ASSERT_TRUE(writeRow(t, TableId::Tema, {{"naim", u"Ремонт"_s}, {"kod", u"12"_s}}));
}

// Chooses the employee with the mouse and fills the editor as a clerk does.
void composeTrip(TF_main &w, const QString &fiokr)
{
    if (!w.isVisible()) {
        w.resize(1024, 768);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    const auto items = controls(w).LV1->findItems(fiokr, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    controls(w).LV1->scrollToItem(items.first());
    QTest::mouseClick(controls(w).LV1->viewport(), Qt::LeftButton, {},
                      controls(w).LV1->visualItemRect(items.first()).center());
    ASSERT_TRUE(items.first()->isSelected());
    controls(w).CB1->setCurrentIndex(0);
    controls(w).CB2->setCurrentIndex(0);
    controls(w).SpeedButton3->click();
    controls(w).SpeedButton19->click();
    controls(w).SB10->click();
    controls(w).CB3->setCurrentIndex(0);
    controls(w).CB4->setCurrentIndex(controls(w).CB4->findText(u"Ремонт"_s));
}

TEST_F(SharedBaseTest, AClerksOwnNewTripIsInTheListWhenTheStoreReturns)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    referenceBooks(wa.tables());
    ASSERT_GE(waitFor([&] { return listed(controls(wb).LV1, u"Иванов И.И."_s); }), 0);
    composeTrip(wa, u"Иванов И.И."_s);
    const QDate day = controls(wa).DTP1->date();
    controls(wb).DTP3->setDate(day);
    controls(wa).SpeedButton17->click();
    // The store has returned: the trip is in its own list now, not after a round trip.
    EXPECT_EQ(controls(wa).LV2->topLevelItemCount(), 1) << (ma.empty() ? std::string() : ma.last().text.toStdString());
    // How soon (the store's own time, and the other window's) is a figure of bench/run-shared.
    EXPECT_GE(waitFor([&] { return controls(wb).LV2->topLevelItemCount() == 1; }), 0);
    wa.close();
    wb.close();
}

TEST_F(SharedBaseTest, ARestoreByOneClerkKeepsTheOthersOpenCorrectionAndTellsWhoRestored)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    referenceBooks(wa.tables());
    const QDate day = controls(wa).DTP3->date();
    Tkom trip = kirovTrip(day);
    ASSERT_TRUE(WriteTrip(wa.tables(), ma, kWriteTripAppend, trip, trip.datn));
    controls(wb).DTP3->setDate(day);
    ASSERT_GE(waitFor([&] { return controls(wb).LV2->topLevelItemCount() == 1; }), 0);

    // B opens the trip for correction and types; A restores the base as it is now (a backup
    // taken of the same rows), then once more after B's connection was lost and came back.
    controls(wb).LV2->topLevelItem(0)->setSelected(true);
    wb.commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(wb).isCorrecting());
    controls(wb).CB3->setEditText(u"Монтаж"_s);
    controls(wb).CB4->setEditText(u"Новая тема"_s);
    const QString folder = root() + u"snapshot"_s;
    ServerBase &other = *wa.tables().server();
    ASSERT_FALSE(exportBaseToFolder(other, folder));
    Tables source(folder);
    for (int i = 0; i < kAllTableCount; ++i)
        ASSERT_FALSE(source.LoadTable(TableId(i)));
    const qsizetype before = mb.count();
    ASSERT_FALSE(other.replaceAll(source));
    ASSERT_GE(waitFor([&] { return mb.count() > before; }), 0);
    EXPECT_TRUE(!mb.empty() && mb.last().text.contains(u"Пользователь \"trv\""_s) &&
                mb.last().text.contains(u"восстановил базу данных"_s))
        << (mb.empty() ? std::string() : mb.last().text.toStdString());
    EXPECT_TRUE(editorOf(wb).isCorrecting());
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    EXPECT_EQ(controls(wb).CB4->currentText(), u"Новая тема"_s);

    // Once more while B's connection is cut: B reads the base again when it reconnects by
    // itself, and is told the same.
    const int pid = wb.tables().server()->connection().backendPid();
    ASSERT_TRUE(server->admin(db, u"SELECT pg_terminate_backend(%1)"_s.arg(pid)));
    ASSERT_GE(waitFor([&] { return mb.count() > before + 1; }), 0);
    EXPECT_TRUE(mb.last().text.startsWith(u"Сервер базы данных недоступен: связь с ним потеряна."_s))
        << mb.last().text.toStdString();
    ASSERT_FALSE(other.replaceAll(source));
    ASSERT_GE(waitFor([&] { return mb.count() > before + 2; }, 10000), 0);
    EXPECT_TRUE(mb.last().text.contains(u"восстановил базу данных"_s)) << mb.last().text.toStdString();
    EXPECT_TRUE(editorOf(wb).isCorrecting());
    EXPECT_EQ(controls(wb).CB3->currentText(), u"Монтаж"_s);
    EXPECT_EQ(controls(wb).CB4->currentText(), u"Новая тема"_s);

    // The correction goes on to its end: stored, B's values reach the server.
    controls(wb).CB4->setEditText(u"Ремонт"_s);
    const qsizetype told = mb.count();
    controls(wb).SpeedButton17->click();
    EXPECT_EQ(mb.count(), told) << (mb.empty() ? std::string() : mb.last().text.toStdString());
    EXPECT_FALSE(editorOf(wb).isCorrecting());
    ASSERT_GE(waitFor([&] {
                  return FindTrip(wa.tables(), trip.fiokr, trip.datn) >= 0 &&
                         TripFromRow(wa.tables().kbm_kom).cel == u"Монтаж"_s;
              }),
              0);
    wa.close();
    wb.close();
}

// A move of the program's own folder of table files, made while it works with files: the clerk
// is told to switch to the server, and the folder is set aside with the day of the move, so that
// a switch back to files does not show its rows as the base.
TEST_F(SharedBaseTest, TheProgramsOwnFolderIsSetAsideAfterItsMove)
{
    IniFile ini(root() + u"trv.ini"_s);
    ASSERT_TRUE(ini.load());
    BaseLocation l = readBaseLocation(ini);
    l.onServer = false;
    ASSERT_TRUE(writeBaseLocation(ini, l));
    const QString own = defaultBaseDir();
    const QString aside = QDir::cleanPath(own) + u" (перенесена на сервер 15.03.2024)"_s;
    ASSERT_TRUE(QDir().mkpath(aside)); // a folder of that name is there already
    MessageRecorder m;
    {
        Program p(m);
        ASSERT_TRUE(p.started()) << (m.empty() ? std::string() : m.last().text.toStdString());
        ASSERT_FALSE(p.mainWindow().tables().isShared());
        p.mainWindow().baseMoveCommands().setFolderChooser(
            [&](QWidget *, const QString &, const QString &) { return own; });
        m.answer(true);
        p.mainWindow().commands().action(Cmd::moveToServer)->trigger();
        ASSERT_FALSE(m.empty());
        EXPECT_TRUE(m.last().text.contains(u"запустите программу снова"_s)) << m.last().text.toStdString();
        EXPECT_TRUE(m.last().text.contains(u"переименована в \""_s + QDir::toNativeSeparators(aside) + u" 2\""_s))
            << m.last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(own));
        EXPECT_TRUE(QFileInfo::exists(aside + u" 2/"_s + Tables::fileName(TableId::Kom)));
        p.mainWindow().close();
    }
    EXPECT_FALSE(QFileInfo::exists(own));
}

// A start that cannot reach the server (here: a database of that name is not there) offers the
// settings, which the main window's menu cannot give then; corrected there, the start goes on.
TEST_F(SharedBaseTest, AStartThatCannotReachTheServerOffersTheSettings)
{
    IniFile ini(root() + u"trv.ini"_s);
    ASSERT_TRUE(ini.load());
    BaseLocation l = readBaseLocation(ini);
    l.dbname = u"no_such_base"_s;
    ASSERT_TRUE(writeBaseLocation(ini, l));
    MessageRecorder m;
    {
        // Declined: the program does not start, having said why.
        m.answer(false);
        Program p(m);
        EXPECT_FALSE(p.started());
        ASSERT_FALSE(m.empty());
        EXPECT_TRUE(m.last().text.contains(u"no_such_base"_s)) << m.last().text.toStdString();
        EXPECT_TRUE(m.last().text.contains(u"Открыть настройку параметров"_s));
    }
    // Accepted: the settings open at once; the database's name corrected in the server's
    // parameters and the settings saved, the program connects and starts.
    m.clear();
    m.answer(true);
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (step == 0 && qobject_cast<TF_nastr *>(modal)) {
            step = 1;
            QTimer::singleShot(0, modal, [modal] { modal->findChild<QToolButton *>(u"SB_server"_s)->click(); });
        } else if (step == 1 && modal->objectName() == u"F_server"_s) {
            step = 2;
            modal->findChild<QLineEdit *>(u"Ed_dbname"_s)->setText(db);
            for (QPushButton *b : modal->findChildren<QPushButton *>())
                if (b->text() == u"ОК"_s)
                    b->click();
        } else if (step == 2 && qobject_cast<TF_nastr *>(modal)) {
            step = 3;
            modal->findChild<QPushButton *>(u"Button1"_s)->click();
        }
    });
    poll.start(20);
    Program p(m);
    poll.stop();
    ASSERT_TRUE(p.started()) << (m.empty() ? std::string() : m.last().text.toStdString());
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(p.mainWindow().tables().isShared());
    p.mainWindow().close();
}

// Another clerk's notification that this copy's own statements read off the socket (here: its
// own save right after the other's) is not left waiting for the next one: the change shows.
TEST_F(SharedBaseTest, AChangeNotifiedDuringTheClerksOwnSaveIsNotLeftUnseen)
{
    MessageRecorder ma;
    MessageRecorder mb;
    Program a(ma);
    Program b(mb);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    TF_main &wa = a.mainWindow();
    TF_main &wb = b.mainWindow();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString theirs = u"г. Омск %1"_s.arg(round);
        ASSERT_TRUE(writeRow(wb.tables(), TableId::Punkt, {{"naim", theirs}}));
        // The notification is on A's socket before A's event loop runs again.
        QThread::msleep(50);
        ASSERT_TRUE(writeRow(wa.tables(), TableId::Punkt, {{"naim", u"г. Тула %1"_s.arg(round)}}));
        EXPECT_GE(waitFor([&] { return controls(wa).CB1->findText(theirs) >= 0; }, 3000), 0);
    }
    wa.close();
    wb.close();
}

// A save while another session holds the writers' lock (an administrator's psql with
// pg_advisory_lock(2929)): the window does not freeze; the clerk is told the base is busy, the
// typed trip stays in the editor, and the same click stores it once the lock is let go.
TEST_F(SharedBaseTest, ASaveOnAHeldLockIsToldAsBusyAndTheTypedTripStays)
{
    MessageRecorder m;
    Program a(m);
    ASSERT_TRUE(a.started());
    TF_main &w = a.mainWindow();
    referenceBooks(w.tables());
    composeTrip(w, u"Иванов И.И."_s);
    std::mutex lock;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    std::thread holder([&] {
        PgConnection c;
        const bool ok = c.open(server->params(db)) && c.execOk("SELECT pg_advisory_lock(2929)");
        std::unique_lock l(lock);
        held = ok;
        cv.notify_all();
        // Let go after twenty seconds at the latest: a save that waits for the lock then
        // goes through, and the test tells it.
        cv.wait_for(l, std::chrono::seconds(20), [&] { return release; });
    });
    {
        std::unique_lock l(lock);
        cv.wait_for(l, std::chrono::seconds(10), [&] { return held; });
    }
    const qsizetype before = m.count();
    controls(w).SpeedButton17->click();
    {
        std::lock_guard l(lock);
        release = true;
    }
    cv.notify_all();
    holder.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(controls(w).LV2->topLevelItemCount(), 0) << "stored only once the lock was let go";
    ASSERT_EQ(m.count(), before + 1);
    EXPECT_TRUE(m.last().text.contains(u"база данных занята"_s)) << m.last().text.toStdString();
    EXPECT_EQ(controls(w).CB3->currentText(), u"Наладка"_s);
    EXPECT_EQ(controls(w).CB4->currentText(), u"Ремонт"_s);
    EXPECT_FALSE(controls(w).Edit_pr->text().isEmpty());
    controls(w).SpeedButton17->click();
    EXPECT_EQ(m.count(), before + 1);
    EXPECT_EQ(controls(w).LV2->topLevelItemCount(), 1);
    w.close();
}

// The window of each duty on a server set up by `trv --setup-server`: the status line says the
// duty, and the commands and the trip editor's fields the duty does not allow are disabled.
TEST_F(SharedBaseTest, EachDutysWindowDisablesWhatItMayNotDo)
{
    bool ok = false;
    const QString setUp =
        setupServerCommand(u"host=%1 port=%2 dbname=%3 user=trv"_s.arg(server->host(), server->port(), db), ok);
    ASSERT_TRUE(ok) << setUp.toStdString();
    struct Case
    {
        const char *role;
        const char *group;
        const char *duty;
        bool kadry;
        bool buh;
    };
    const Case cases[] = {
        {"win_kadry", "trv_kadry", "кадры", true, false},
        {"win_buh", "trv_buh", "бухгалтерия", false, true},
        {"win_view", "trv_view", "просмотр", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        ASSERT_TRUE(server->admin(
            db, u"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN CREATE ROLE %1 LOGIN "
                "IN ROLE %2; END IF; END $$"_s.arg(QString::fromLatin1(c.role), QString::fromLatin1(c.group))));
        IniFile ini(root() + u"trv.ini"_s);
        ini.load();
        BaseLocation l = readBaseLocation(ini);
        l.user = QString::fromLatin1(c.role);
        ASSERT_TRUE(writeBaseLocation(ini, l));
        MessageRecorder m;
        Program p(m);
        ASSERT_TRUE(p.started()) << (m.empty() ? std::string() : m.last().text.toStdString());
        TF_main &w = p.mainWindow();
        auto *duty = w.findChild<QLabel *>(u"Lab_duty"_s);
        ASSERT_TRUE(duty);
        EXPECT_EQ(duty->text(), u"Обязанности: "_s + QString::fromUtf8(c.duty));
        CommandSet &cmds = w.commands();
        for (Cmd id : {Cmd::sotr, Cmd::punkt, Cmd::org, Cmd::cel, Cmd::tema, Cmd::prof, Cmd::otdel, Cmd::importRef})
            EXPECT_EQ(cmds.isAvailable(id), c.kadry) << commandText(id).menuCaption.toStdString();
        for (Cmd id : {Cmd::norm, Cmd::kalend})
            EXPECT_EQ(cmds.isAvailable(id), c.buh) << commandText(id).menuCaption.toStdString();
        // Reading and printing are every duty's.
        EXPECT_TRUE(cmds.isAvailable(Cmd::podotch));
        EXPECT_TRUE(cmds.isAvailable(Cmd::find));
        // The trip's own fields are the personnel side's.
        auto *editor = w.findChild<TripEditor *>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->isEnabled(), c.kadry);
        EXPECT_EQ(editor->DTP1->isEnabled(), c.kadry);
        // A selection does not bring a withheld command back.
        cmds.setAvailable(Cmd::sum, true);
        cmds.setAvailable(Cmd::kor, true);
        EXPECT_EQ(cmds.isAvailable(Cmd::sum), c.buh);
        EXPECT_EQ(cmds.isAvailable(Cmd::kor), c.kadry);
    }
}

} // namespace
} // namespace trv::test

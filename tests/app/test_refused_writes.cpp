// Every dialog and command that writes, refused by its commit: on a shared base whose server was
// stopped in the middle of the session, and on a base in files whose journal cannot be written
// (the disk full). The clerk is told once, the dialog stays open with what was typed, the tables
// and the lists stay as they were; on a base in files the next try stores what was typed.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/trip_editor.h"
#include "expenses/advance_dialogs.h"
#include "expenses/advance_norms.h"
#include "expenses/expense_dialog.h"
#include "expenses/reported_sum_dialog.h"
#include "platform/daycount.h"
#include "platform/ini.h"
#include "refbooks/employees_dialog.h"
#include "refbooks/list_book.h"
#include "refbooks/list_dialog.h"
#include "refbooks/topics_dialog.h"
#include "registers/calendar_dialog.h"
#include "settings/base_location.h"
#include "settings/settings_store.h"
#include "store/advances.h"
#include "store/commit_journal.h"
#include "store/trip.h"
#include "store/work_calendar.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pg_server.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

enum class Refusal { ServerStopped, DiskFull };

PgServer *server = nullptr;
int databases = 0;

const QString kIvanov = u"Иванов И.И."_s;

template<class W> W *child(QWidget &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs `action` on the modal dialog the next command opens.
void onModal(std::function<void(QWidget &)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        action(*w);
    });
}

class RefusedWrites : public AppFolder, public ::testing::WithParamInterface<Refusal>
{
protected:
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        AppFolder::SetUp();
        if (onServer()) {
            if (!server)
                server = new PgServer();
            if (!server->ok())
                GTEST_SKIP() << "PostgreSQL cannot start here: " << server->whyNot().toStdString();
            const QString db = u"trv_refused_%1"_s.arg(++databases);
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
        program = std::make_unique<Program>(m);
        ASSERT_TRUE(program->started());
        ASSERT_EQ(w().tables().isShared(), onServer());
        seed();
        ASSERT_TRUE(m.empty()) << m.last().text.toStdString();
    }
    void TearDown() override
    {
        if (program && program->started())
            w().close();
        program.reset();
        if (stopped_) {
            EXPECT_TRUE(server->start());
        }
        AppFolder::TearDown();
    }

    bool onServer() const { return GetParam() == Refusal::ServerStopped; }
    TF_main &w() { return program->mainWindow(); }
    Tables &tables() { return w().tables(); }

    // The reference books, a trip of Иванов from the day the list starts, with an advance.
    void seed()
    {
        Tables &t = tables();
        auto add = [&](TableId id, const QList<std::pair<const char *, QString>> &fields) {
            MemTable &table = t.table(id);
            table.append();
            for (const auto &[name, value] : fields)
                table.setString(QString::fromLatin1(name), value);
            ASSERT_TRUE(table.post());
            ASSERT_TRUE(t.MarkTableChanged(id)) << t.lastCommitError().toStdString();
        };
        add(TableId::Prof, {{"dolgn", u"Инженер"_s}});
        add(TableId::Otdel, {{"otdel", u"ОГТ"_s}});
        add(TableId::Sotr, {{"fiokr", kIvanov},
                            {"fio", u"Иванов Иван Иванович"_s},
                            {"tabn", u"17"_s},
                            {"dolgn", u"Инженер"_s},
                            {"otdel", u"ОГТ"_s}});
        add(TableId::Punkt, {{"naim", u"г. Киров"_s}});
        add(TableId::Org, {{"naim", u"АО «Прибор»"_s}});
        add(TableId::Tema, {{"kod", u"12"_s}, {"naim", u"Ремонт"_s}});
        add(TableId::Cel, {{"naim", u"Наладка"_s}});
        const QDate day = controls(w()).DTP3->date();
        trip.fiokr = kIvanov;
        trip.otdel = u"ОГТ"_s;
        trip.punktorgp = u"г. Киров"_s;
        trip.punktorgk = u"г. Киров"_s;
        trip.punkts = u"г. Киров"_s;
        trip.srok = 2;
        trip.datn = toDayCount(day);
        trip.datk = toDayCount(day.addDays(1));
        trip.cel = u"Наладка"_s;
        trip.tema = u"12"_s;
        ASSERT_TRUE(WriteTrip(t, m, kWriteTripAppend, trip, trip.datn));
        Tavans issued;
        issued.datv = trip.datn;
        issued.sum = Money::fromRubles(1000);
        ASSERT_TRUE(setTripAdvances(t, trip.fiokr, trip.datn, {issued}));
        w().FillTripList(day);
        ASSERT_EQ(controls(w()).LV2->topLevelItemCount(), 1);
    }

    // The next commit is refused: the server stopped (once, and noticed by the copy), or the
    // journal's next write failing as on a full disk.
    void refuse()
    {
        if (!onServer()) {
            CommitJournal::failNextSyncForTests();
            return;
        }
        if (stopped_)
            return;
        ASSERT_TRUE(server->stop(true));
        stopped_ = true;
        const qsizetype before = m.count();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.count() > before; }, 5000));
        EXPECT_TRUE(m.last().text.contains(u"Сервер базы данных недоступен"_s)) << m.last().text.toStdString();
    }
    // Whether the next try may store what was typed (the disk has room again; the stopped server
    // is not started in these tests).
    bool canRetry() const { return !onServer(); }

    // The messages since `since`: exactly one, the refusal.
    void toldOnceSince(qsizetype since)
    {
        ASSERT_EQ(m.count(), since + 1) << m.last().text.toStdString();
        EXPECT_EQ(m.last().icon, MessageIcon::Error);
        EXPECT_TRUE(m.last().text.contains(u"Изменение не сохранено"_s)) << m.last().text.toStdString();
    }

    // Selects the seeded trip in the trip list (and only it).
    void selectTrip()
    {
        TripList *list = controls(w()).LV2;
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
    }
    Tkom storedTrip()
    {
        EXPECT_GE(FindTrip(tables(), trip.fiokr, trip.datn), 0);
        return TripFromRow(tables().kbm_kom);
    }

    MessageRecorder m;
    std::unique_ptr<Program> program;
    Tkom trip;
    bool stopped_ = false;
};

INSTANTIATE_TEST_SUITE_P(, RefusedWrites, ::testing::Values(Refusal::ServerStopped, Refusal::DiskFull),
                         [](const auto &tc) {
                             return std::string(tc.param == Refusal::ServerStopped ? "ServerStopped" : "DiskFull");
                         });

TEST_P(RefusedWrites, TheNormsStayTypedInTheOpenDialog)
{
    TF_norm d(tables(), m);
    d.show();
    auto *sutr = child<QLineEdit>(d, "Edit_sutr");
    sutr->setText(u"800"_s);
    refuse();
    const qsizetype since = m.count();
    child<QPushButton>(d, "B_ok")->click();
    toldOnceSince(since);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(sutr->text(), u"800"_s);
    EXPECT_EQ(readNorms(tables()).dailyRussia, kTaxFreeDailyRussia);
    if (!canRetry())
        return;
    child<QPushButton>(d, "B_ok")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(readNorms(tables()).dailyRussia, Money::fromRubles(800));
}

TEST_P(RefusedWrites, TheAdvancePaymentsStayTypedInTheOpenDialog)
{
    TF_vydacha d(tables(), m, trip, Money(), nullptr);
    d.show();
    child<QLineEdit>(d, "Edit_sum")->setText(u"5000"_s);
    child<QPushButton>(d, "B_add")->click();
    auto *payments = child<QTreeWidget>(d, "LV_pl");
    ASSERT_EQ(payments->topLevelItemCount(), 2);
    refuse();
    const qsizetype since = m.count();
    child<QPushButton>(d, "B_ok")->click();
    toldOnceSince(since);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(payments->topLevelItemCount(), 2);
    EXPECT_EQ(tripAdvances(tables(), trip.fiokr, trip.datn).size(), 1);
    if (!canRetry())
        return;
    child<QPushButton>(d, "B_ok")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(summarize(tripAdvances(tables(), trip.fiokr, trip.datn)).issued, Money::fromRubles(6000));
}

TEST_P(RefusedWrites, TheCalendarDaysStayTypedInTheOpenDialog)
{
    TF_kalend d(tables(), m);
    d.show();
    // A Saturday made a working day.
    const QDate saturday(2024, 3, 23);
    child<QDateEdit>(d, "DTP_day")->setDate(saturday);
    child<QComboBox>(d, "CB_vid")->setCurrentIndex(1);
    child<QPushButton>(d, "B_add")->click();
    auto *days = child<QTreeWidget>(d, "LV_days");
    const QString shown = saturday.toString(u"dd.MM.yyyy"_s);
    ASSERT_FALSE(days->findItems(shown, Qt::MatchExactly).isEmpty());
    refuse();
    const qsizetype since = m.count();
    child<QPushButton>(d, "B_ok")->click();
    toldOnceSince(since);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(days->findItems(shown, Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(calendarDays(tables().kbm_kalend).isEmpty());
    if (!canRetry())
        return;
    child<QPushButton>(d, "B_ok")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(calendarDays(tables().kbm_kalend).size(), 1);
    EXPECT_EQ(calendarDays(tables().kbm_kalend).first().date, saturday);
}

TEST_P(RefusedWrites, TheTypicalExpenseStaysTypedInTheExpenseDialog)
{
    selectTrip();
    bool checked = false;
    onModal([&](QWidget &d) {
        ASSERT_NE(qobject_cast<TF_avans *>(&d), nullptr);
        auto *naim = child<QLineEdit>(d, "Ed_naim");
        auto *sum = child<CurrencyEdit>(d, "CE_sum");
        auto *typical = child<QTreeWidget>(d, "LV_rash");
        naim->setText(u"Такси до вокзала"_s);
        sum->setValue(Money::fromRubles(350));
        refuse();
        const qsizetype since = m.count();
        child<QToolButton>(d, "SpeedButton1")->click();
        toldOnceSince(since);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(naim->text(), u"Такси до вокзала"_s);
        EXPECT_EQ(sum->value(), Money::fromRubles(350));
        EXPECT_EQ(typical->topLevelItemCount(), 0);
        EXPECT_EQ(tables().kbm_rash.recordCount(), 0);
        if (canRetry()) {
            child<QToolButton>(d, "SpeedButton1")->click();
            EXPECT_EQ(typical->topLevelItemCount(), 1);
            EXPECT_EQ(tables().kbm_rash.recordCount(), 1);
        }
        checked = true;
        d.close();
    });
    w().commands().action(Cmd::avans)->trigger();
    EXPECT_TRUE(checked);
}

TEST_P(RefusedWrites, TheReportedSumStaysTypedAndTheListAsTheTable)
{
    selectTrip();
    QTreeWidgetItem *row = controls(w()).LV2->topLevelItem(0);
    const QStringList cells = [&] {
        QStringList out;
        for (int c = 0; c < row->columnCount(); ++c)
            out << row->text(c);
        return out;
    }();
    bool checked = false;
    onModal([&](QWidget &d) {
        ASSERT_NE(qobject_cast<TF_addsum *>(&d), nullptr);
        auto *sum = child<QLineEdit>(d, "Edit_sum");
        auto *nom = child<QLineEdit>(d, "Edit_nom");
        sum->setText(u"1250"_s);
        nom->setText(u"17"_s);
        refuse();
        const qsizetype since = m.count();
        child<QPushButton>(d, "Button1")->click();
        toldOnceSince(since);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(sum->text(), u"1250"_s);
        EXPECT_EQ(nom->text(), u"17"_s);
        EXPECT_TRUE(storedTrip().sum.isZero());
        for (int c = 0; c < row->columnCount(); ++c)
            EXPECT_EQ(row->text(c), cells[c]) << c;
        if (canRetry())
            child<QPushButton>(d, "Button1")->click();
        else
            d.close();
        checked = true;
    });
    w().commands().action(Cmd::sum)->trigger();
    EXPECT_TRUE(checked);
    if (canRetry()) {
        EXPECT_EQ(storedTrip().sum, Money::fromRubles(1250));
        EXPECT_EQ(storedTrip().nomk, u"17"_s);
    } else {
        EXPECT_TRUE(storedTrip().sum.isZero());
    }
}

TEST_P(RefusedWrites, ANewTripStaysInTheEditorAndOutOfTheList)
{
    TF_main &main = w();
    main.resize(1024, 768);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const MainControls c = controls(main);
    const auto items = c.LV1->findItems(kIvanov, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    c.LV1->scrollToItem(items.first());
    QTest::mouseClick(c.LV1->viewport(), Qt::LeftButton, {}, c.LV1->visualItemRect(items.first()).center());
    c.CB1->setCurrentIndex(0);
    c.CB2->setCurrentIndex(0);
    c.SpeedButton3->click();
    c.SpeedButton19->click();
    c.SB10->click();
    c.CB3->setCurrentIndex(0);
    c.CB4->setCurrentIndex(c.CB4->findText(u"Ремонт"_s));
    c.DTP1->setDate(c.DTP3->date().addDays(7));
    const QString order = c.Edit_pr->text();
    ASSERT_FALSE(order.isEmpty());
    const int number = program->settingsStore().values().num;
    refuse();
    const qsizetype since = m.count();
    c.SpeedButton17->click();
    toldOnceSince(since);
    EXPECT_EQ(c.LV2->topLevelItemCount(), 1);
    EXPECT_EQ(tables().kbm_kom.recordCount(), 1);
    EXPECT_EQ(c.Edit_pr->text(), order);
    EXPECT_EQ(c.Edit_sotr->text(), u"Иванов Иван Иванович"_s);
    EXPECT_EQ(c.DTP1->date(), c.DTP3->date().addDays(7));
    EXPECT_EQ(program->settingsStore().values().num, number);
    if (!canRetry())
        return;
    c.SpeedButton17->click();
    EXPECT_EQ(m.count(), since + 1);
    EXPECT_EQ(c.LV2->topLevelItemCount(), 2);
    EXPECT_EQ(tables().kbm_kom.recordCount(), 2);
}

TEST_P(RefusedWrites, ACorrectionStaysInTheEditor)
{
    const MainControls c = controls(w());
    selectTrip();
    w().commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(w()).isCorrecting());
    c.CB3->setEditText(u"Приемка"_s);
    c.SE1->setValue(3);
    refuse();
    const qsizetype since = m.count();
    c.SpeedButton17->click();
    toldOnceSince(since);
    EXPECT_TRUE(editorOf(w()).isCorrecting());
    EXPECT_EQ(c.CB3->currentText(), u"Приемка"_s);
    EXPECT_EQ(c.SE1->value(), 3);
    EXPECT_EQ(storedTrip(), trip);
    EXPECT_EQ(c.LV2->topLevelItem(0)->text(2), dateFromDayCount(trip.datk).toString(u"dd.MM.yyyy"_s));
    if (!canRetry())
        return;
    c.SpeedButton17->click();
    EXPECT_FALSE(editorOf(w()).isCorrecting());
    EXPECT_EQ(storedTrip().cel, u"Приемка"_s);
    EXPECT_EQ(storedTrip().srok, 3);
}

TEST_P(RefusedWrites, ADeletedTripStaysListedWithItsAdvanceAndTheEditorsCorrection)
{
    const MainControls c = controls(w());
    selectTrip();
    w().commands().action(Cmd::kor)->trigger();
    ASSERT_TRUE(editorOf(w()).isCorrecting());
    c.CB3->setEditText(u"Приемка"_s);
    refuse();
    const qsizetype since = m.count();
    m.answer(true); // «delete the trip?»
    w().commands().action(Cmd::del)->trigger();
    // The question, then the refusal.
    ASSERT_EQ(m.count(), since + 2);
    EXPECT_EQ(m.last().icon, MessageIcon::Error);
    EXPECT_TRUE(m.last().text.contains(u"Изменение не сохранено"_s)) << m.last().text.toStdString();
    EXPECT_EQ(c.LV2->topLevelItemCount(), 1);
    EXPECT_GE(FindTrip(tables(), trip.fiokr, trip.datn), 0);
    EXPECT_EQ(tripAdvances(tables(), trip.fiokr, trip.datn).size(), 1);
    EXPECT_TRUE(editorOf(w()).isCorrecting());
    EXPECT_EQ(c.CB3->currentText(), u"Приемка"_s);
    if (!canRetry())
        return;
    m.answer(true);
    selectTrip();
    w().commands().action(Cmd::del)->trigger();
    EXPECT_EQ(c.LV2->topLevelItemCount(), 0);
    EXPECT_LT(FindTrip(tables(), trip.fiokr, trip.datn), 0);
    EXPECT_TRUE(tripAdvances(tables(), trip.fiokr, trip.datn).isEmpty());
}

// The lists (destinations), the topics and the employees: a new entry refused stays typed with
// the dialog still adding, and nothing of it is in the table.
TEST_P(RefusedWrites, AReferenceEntryStaysTypedInTheOpenDialog)
{
    {
        TF_kor d(tables(), m, *refListKind(RefKind::Punkt));
        d.show();
        child<QPushButton>(d, "Btn_add")->click();
        auto *cb = child<QComboBox>(d, "CB");
        ASSERT_NE(cb->lineEdit(), nullptr);
        cb->lineEdit()->setText(u"г. Вятка"_s);
        refuse();
        const qsizetype since = m.count();
        child<QPushButton>(d, "Btn_save")->click();
        toldOnceSince(since);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.editMode(), EditMode::Add);
        EXPECT_EQ(cb->currentText(), u"г. Вятка"_s);
        EXPECT_EQ(tables().kbm_punkt.recordCount(), 1);
        if (canRetry()) {
            child<QPushButton>(d, "Btn_save")->click();
            EXPECT_EQ(m.count(), since + 1);
            EXPECT_EQ(tables().kbm_punkt.recordCount(), 2);
        }
    }
    {
        // A deletion refused: the entry stays listed, as it stays in the table.
        TF_kor d(tables(), m, *refListKind(RefKind::Org));
        d.show();
        auto *cb = child<QComboBox>(d, "CB");
        cb->setCurrentIndex(cb->findText(u"АО «Прибор»"_s));
        refuse();
        const qsizetype since = m.count();
        m.answer(true);
        child<QPushButton>(d, "Btn_del")->click();
        ASSERT_EQ(m.count(), since + 2); // the question, then the refusal
        EXPECT_TRUE(m.last().text.contains(u"Изменение не сохранено"_s)) << m.last().text.toStdString();
        EXPECT_GE(cb->findText(u"АО «Прибор»"_s), 0);
        EXPECT_EQ(tables().kbm_org.recordCount(), 1);
    }
    {
        TF_tema d(tables(), m);
        d.show();
        child<QPushButton>(d, "Btn_add")->click();
        auto *kod = child<QLineEdit>(d, "Edit1");
        auto *naim = child<QLineEdit>(d, "Edit2");
        kod->setText(u"07"_s);
        naim->setText(u"Монтаж"_s);
        refuse();
        const qsizetype since = m.count();
        child<QPushButton>(d, "Btn_save")->click();
        toldOnceSince(since);
        EXPECT_EQ(d.editMode(), EditMode::Add);
        EXPECT_EQ(kod->text(), u"07"_s);
        EXPECT_EQ(naim->text(), u"Монтаж"_s);
        EXPECT_EQ(tables().kbm_tema.recordCount(), 1);
        if (canRetry()) {
            child<QPushButton>(d, "Btn_save")->click();
            EXPECT_EQ(m.count(), since + 1);
            EXPECT_EQ(tables().kbm_tema.recordCount(), 2);
        }
    }
    {
        Tsotr shown;
        TF_fio d(tables(), m, shown);
        d.show();
        child<QPushButton>(d, "Btn_add")->click();
        auto *fio = child<QLineEdit>(d, "Edit2");
        child<QLineEdit>(d, "Edit1")->setText(u"Петров П.П."_s);
        fio->setText(u"Петров Петр Петрович"_s);
        child<QLineEdit>(d, "Edit_tn")->setText(u"30"_s);
        for (const char *name : {"CB_prof", "CB_otdel"})
            child<QComboBox>(d, name)->setCurrentIndex(0);
        refuse();
        const qsizetype since = m.count();
        child<QPushButton>(d, "Btn_save")->click();
        toldOnceSince(since);
        EXPECT_EQ(d.editMode(), EditMode::Add);
        EXPECT_EQ(fio->text(), u"Петров Петр Петрович"_s);
        EXPECT_EQ(tables().kbm_sotr.recordCount(), 1);
        if (canRetry()) {
            child<QPushButton>(d, "Btn_save")->click();
            EXPECT_EQ(m.count(), since + 1);
            EXPECT_EQ(tables().kbm_sotr.recordCount(), 2);
        }
    }
}

} // namespace
} // namespace trv::test

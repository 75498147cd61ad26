// The main window's two lists as a clerk meets them: the trip list sorted by a clicked column,
// and the advice an empty base shows in both lists.
#include "app/commands.h"
#include "app/employee_list.h"
#include "app/main_window.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "app/trip_rules.h"
#include "documents/report_host.h"
#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/ini.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "settings/window_state.h"
#include "store/trip.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

const QDate kToday(2024, 3, 15);
const QDate kTomorrow(2024, 3, 16);

class MainLists : public ::testing::Test
{
protected:
    void SetUp() override { setFixedNow(QDateTime(kToday, QTime(10, 0))); }
    void TearDown() override
    {
        if (w)
            w->close();
        clearFixedNow();
    }
    TF_main &open()
    {
        data.save();
        w = std::make_unique<test::WindowUnderTest>(messages);
        w->resize(1100, 760);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return *w;
    }
    template<class W> W *control(const char *name) const
    {
        W *found = w->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TripList *trips() const { return control<TripList>("LV2"); }
    EmployeeList *employees() const { return control<EmployeeList>("LV1"); }
    void clickHead(int column)
    {
        QHeaderView *h = trips()->header();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < trips()->topLevelItemCount(); ++i)
            out << trips()->topLevelItem(i)->text(0);
        return out;
    }

    DataFolder data;
    MessageRecorder messages;
    std::unique_ptr<TF_main> w;
};

TripRow trip(const QString &fiokr, int days, qint64 rubles, const QString &nomk, const QString &place)
{
    TripRow r(fiokr, kTomorrow, days);
    r.sum = Money::fromRubles(rubles);
    if (rubles)
        r.datot = toDayCount(kToday);
    r.nomk = nomk;
    r.punktorgp = place;
    return r;
}

// Sums, dates and numbers sort by value, not as texts: 50 before 300 before 1000, number 9
// before 10; a second click turns the order round; the next day is in the trip order again.
TEST_F(MainLists, AClickedColumnHeadSortsTheTripsByItsValues)
{
    data.trip(trip(u"Петров П.П."_s, 3, 1000, u"10"_s, u"г. Казань"_s))
        .trip(trip(u"Иванов И.И."_s, 1, 50, u"9"_s, u"г. Омск"_s))
        .trip(trip(u"Сидоров С.С."_s, 2, 300, QString(), u"г. Архангельск"_s))
        .trip(trip(u"Белов Б.Б."_s, 5, 0, u"11"_s, u"г. Тверь"_s));
    open();
    const QStringList tripOrder = {u"Белов Б.Б."_s, u"Иванов И.И."_s, u"Петров П.П."_s, u"Сидоров С.С."_s};
    ASSERT_EQ(names(), tripOrder);

    struct Sorted
    {
        int column;
        QStringList ascending;
    };
    const Sorted cases[] = {
        {TripList::ColDatk, {u"Иванов И.И."_s, u"Сидоров С.С."_s, u"Петров П.П."_s, u"Белов Б.Б."_s}},
        {TripList::ColPlace, {u"Сидоров С.С."_s, u"Петров П.П."_s, u"Иванов И.И."_s, u"Белов Б.Б."_s}},
        {TripList::ColSum, {u"Белов Б.Б."_s, u"Иванов И.И."_s, u"Сидоров С.С."_s, u"Петров П.П."_s}},
        {TripList::ColNomk, {u"Иванов И.И."_s, u"Петров П.П."_s, u"Белов Б.Б."_s, u"Сидоров С.С."_s}},
        {TripList::ColFiokr, tripOrder},
    };
    for (const Sorted &c : cases) {
        SCOPED_TRACE(c.column);
        clickHead(c.column);
        EXPECT_EQ(names(), c.ascending);
        EXPECT_EQ(trips()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHead(c.column);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(names(), descending);
        EXPECT_EQ(trips()->sortOrder(), Qt::DescendingOrder);
    }

    clickHead(TripList::ColSum);
    QDateEdit *DTP3 = control<QDateEdit>("DTP3");
    DTP3->setDate(kToday);
    DTP3->setDate(kTomorrow);
    EXPECT_EQ(names(), tripOrder);
    EXPECT_EQ(trips()->sortedBy(), -1);
    EXPECT_FALSE(trips()->header()->isSortIndicatorShown());
}

// An empty base says in both lists where to begin; the advice goes with the first data.
TEST_F(MainLists, AnEmptyBaseSaysWhereToBeginInsideTheLists)
{
    open();
    EXPECT_TRUE(employees()->emptyHint().contains(u"«Справочники» → «Сотрудники...»"_s));
    EXPECT_TRUE(employees()->emptyHint().contains(u"«Профессии (должности)»"_s));
    EXPECT_TRUE(trips()->emptyHint().contains(u"«Пункты назначения»"_s));
    EXPECT_TRUE(trips()->emptyHint().contains(u"Ctrl+Enter"_s));
    // The advice is drawn in the list: its empty area is no longer blank.
    auto inked = [](QWidget *viewport) {
        const QImage img = viewport->grab().toImage();
        const QRgb bg = img.pixel(img.width() - 2, img.height() - 2);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) != bg;
        return n;
    };
    EXPECT_GT(inked(employees()->viewport()), 200);
    EXPECT_GT(inked(trips()->viewport()), 200);
    w->close();
    w.reset();

    data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s);
    data.trip(u"Иванов И.И."_s, QDate(2024, 1, 10));
    open();
    EXPECT_TRUE(employees()->emptyHint().isEmpty());
    // No trip on the list's day, but the base has trips: the empty list says which day it shows
    // and where the others are.
    EXPECT_EQ(trips()->topLevelItemCount(), 0);
    const QString hint = trips()->emptyHint();
    EXPECT_TRUE(hint.startsWith(u"Командировок, начинающихся %1, нет."_s.arg(shortDate(kTomorrow))))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"в поле даты на панели инструментов"_s)) << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"в поле «Командировки» над списком"_s)) << hint.toStdString();
    EXPECT_TRUE(hint.contains(u"«Командировки» → «Найти командировки...»"_s)) << hint.toStdString();
    EXPECT_GT(inked(trips()->viewport()), 200);
    // A period without trips says which period.
    auto *choice = control<QComboBox>("CB_period");
    choice->setCurrentIndex(int(TripListPeriod::Week));
    EXPECT_TRUE(trips()->emptyHint().startsWith(u"Командировок, начинающихся с %1 по %2, нет."_s.arg(
        shortDate(QDate(2024, 3, 11)), shortDate(QDate(2024, 3, 17)))))
        << trips()->emptyHint().toStdString();
    EXPECT_TRUE(trips()->emptyHint().contains(u"«на дату»"_s));
}

// A trip with what correcting it needs, for the choice above the list.
TripRow fullTrip(const QString &fiokr, QDate start, qint64 rubles)
{
    TripRow r(fiokr, start, 2);
    r.otdel = u"ОГТ"_s;
    r.punktorgp = u"г. Киров"_s;
    r.punktorgk = u"г. Киров"_s;
    r.cel = u"Наладка"_s;
    r.tema = u"Ремонт"_s;
    r.sum = Money::fromRubles(rubles);
    if (rubles)
        r.datot = toDayCount(kToday);
    return r;
}

class TripPeriods : public MainLists
{
protected:
    void SetUp() override
    {
        MainLists::SetUp();
        const struct
        {
            const char16_t *name;
            QDate start;
            qint64 sum;
        } rows[] = {
            {u"Андреев А.А.", QDate(2024, 3, 11), 300},   {u"Борисов Б.Б.", kTomorrow, 50},
            {u"Васильев В.В.", QDate(2024, 3, 25), 1000}, {u"Григорьев Г.Г.", QDate(2024, 2, 20), 0},
            {u"Дмитриев Д.Д.", QDate(2024, 4, 2), 0},
        };
        for (const auto &r : rows) {
            const QString name = QString::fromUtf16(r.name);
            data.employee(name, name, u"1"_s, u"Инженер"_s, u"ОГТ"_s).trip(fullTrip(name, r.start, r.sum));
        }
        data.topic(u"Ремонт"_s, u"12"_s);
    }
    QComboBox *choice() const { return control<QComboBox>("CB_period"); }
    QDateEdit *from() const { return control<QDateEdit>("DTP4"); }
    QDateEdit *to() const { return control<QDateEdit>("DTP5"); }
    QString shown() const { return control<QLabel>("Lab_period")->text(); }
    QTreeWidgetItem *row(const QString &name) const
    {
        const QList<QTreeWidgetItem *> found = trips()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

// "на дату" by default, the week, the month, the last 30 days of today and a typed period list
// the trips starting in them by the date index, and the line beside the choice says which days;
// a day chosen on the toolbar brings "на дату" back.
TEST_F(TripPeriods, TheChoiceAboveTheListShowsTheDayOrAPeriod)
{
    open();
    EXPECT_EQ(choice()->currentText(), u"на дату"_s);
    EXPECT_EQ(names(), QStringList{u"Борисов Б.Б."_s});
    EXPECT_EQ(shown(), u"начинающиеся %1"_s.arg(shortDate(kTomorrow)));
    EXPECT_FALSE(from()->isVisible());

    struct Case
    {
        TripListPeriod period;
        QStringList names;
        QDate first;
        QDate last;
    };
    const Case cases[] = {
        {TripListPeriod::Week, {u"Андреев А.А."_s, u"Борисов Б.Б."_s}, QDate(2024, 3, 11), QDate(2024, 3, 17)},
        {TripListPeriod::Month,
         {u"Андреев А.А."_s, u"Борисов Б.Б."_s, u"Васильев В.В."_s},
         QDate(2024, 3, 1),
         QDate(2024, 3, 31)},
        {TripListPeriod::Last30Days, {u"Григорьев Г.Г."_s, u"Андреев А.А."_s}, QDate(2024, 2, 15), kToday},
        {TripListPeriod::Typed, {u"Васильев В.В."_s, u"Дмитриев Д.Д."_s}, QDate(2024, 3, 20), QDate(2024, 4, 10)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.period));
        choice()->setCurrentIndex(int(k.period));
        if (k.period == TripListPeriod::Typed) {
            ASSERT_TRUE(from()->isVisible() && to()->isVisible());
            to()->setDate(k.last);
            from()->setDate(k.first);
        }
        EXPECT_EQ(names(), k.names);
        EXPECT_EQ(shown(), u"начинающиеся с %1 по %2"_s.arg(shortDate(k.first), shortDate(k.last)));
    }
    // The last day is never before the first.
    from()->setDate(QDate(2024, 4, 20));
    EXPECT_EQ(to()->date(), QDate(2024, 4, 20));
    EXPECT_TRUE(names().isEmpty());

    control<QDateEdit>("DTP3")->setDate(QDate(2024, 3, 25));
    EXPECT_EQ(choice()->currentText(), u"на дату"_s);
    EXPECT_FALSE(from()->isVisible());
    EXPECT_EQ(names(), QStringList{u"Васильев В.В."_s});
}

// The choice is kept in "Window" of trv.ini: the next start shows the same period (of its own
// today); without a remembered choice, or with one that does not read, the list shows the day.
TEST_F(TripPeriods, TheChoiceIsRememberedAcrossARestart)
{
    const QString iniPath = data.root() + u"trv.ini"_s;
    auto restart = [&] {
        w->close();
        ASSERT_TRUE(w->layoutAtClose());
        {
            IniFile ini(iniPath);
            ini.load();
            ASSERT_TRUE(writeWindowState(ini, *w->layoutAtClose()));
        }
        w.reset();
        IniFile ini(iniPath);
        ASSERT_TRUE(ini.load());
        open();
        w->restoreLayout(readWindowState(ini));
    };
    open();
    choice()->setCurrentIndex(int(TripListPeriod::Typed));
    from()->setDate(QDate(2024, 3, 20));
    to()->setDate(QDate(2024, 4, 10));
    restart();
    EXPECT_EQ(choice()->currentText(), u"период"_s);
    EXPECT_EQ(from()->date(), QDate(2024, 3, 20));
    EXPECT_EQ(to()->date(), QDate(2024, 4, 10));
    EXPECT_EQ(names(), (QStringList{u"Васильев В.В."_s, u"Дмитриев Д.Д."_s}));

    choice()->setCurrentIndex(int(TripListPeriod::Month));
    restart();
    EXPECT_EQ(choice()->currentText(), u"этот месяц"_s);
    EXPECT_EQ(names(), (QStringList{u"Андреев А.А."_s, u"Борисов Б.Б."_s, u"Васильев В.В."_s}));
    IniFile kept(iniPath);
    ASSERT_TRUE(kept.load());
    EXPECT_EQ(kept.readString(u"Window", u"trip_period", QString()), u"month"_s);

    // Back to the day: the default of a first start.
    choice()->setCurrentIndex(int(TripListPeriod::Day));
    restart();
    EXPECT_EQ(choice()->currentText(), u"на дату"_s);
    EXPECT_EQ(names(), QStringList{u"Борисов Б.Б."_s});

    // A hand-edited choice that does not read: the day.
    w->close();
    w.reset();
    ASSERT_TRUE(writeBytes(iniPath, "[Window]\r\ntrip_period=year\r\ntrip_from=32.13.2024\r\n"));
    IniFile edited(iniPath);
    ASSERT_TRUE(edited.load());
    open();
    w->restoreLayout(readWindowState(edited));
    EXPECT_EQ(choice()->currentText(), u"на дату"_s);
    EXPECT_EQ(names(), QStringList{u"Борисов Б.Б."_s});
}

// In a period the list is the same list: a column head sorts it, and the commands on the
// selected trips (correct, delete, select all, the documents) work on its rows as on a day's.
TEST_F(TripPeriods, SortingAndTheCommandsOnSelectedTripsWorkInAPeriod)
{
    open();
    choice()->setCurrentIndex(int(TripListPeriod::Month));
    clickHead(TripList::ColSum);
    EXPECT_EQ(names(), (QStringList{u"Борисов Б.Б."_s, u"Андреев А.А."_s, u"Васильев В.В."_s}));
    clickHead(TripList::ColSum);
    EXPECT_EQ(names(), (QStringList{u"Васильев В.В."_s, u"Андреев А.А."_s, u"Борисов Б.Б."_s}));
    clickHead(TripList::ColDatn);
    EXPECT_EQ(names(), (QStringList{u"Андреев А.А."_s, u"Борисов Б.Б."_s, u"Васильев В.В."_s}));

    CommandSet &commands = w->commands();
    EXPECT_FALSE(commands.isAvailable(Cmd::print));
    trips()->selectOnly(row(u"Васильев В.В."_s));
    for (Cmd id : {Cmd::kor, Cmd::del, Cmd::showk, Cmd::showp, Cmd::print, Cmd::sum, Cmd::avans})
        EXPECT_TRUE(commands.isAvailable(id)) << int(id);
    commands.action(Cmd::kor)->trigger();
    TripEditor *editor = w->findChild<TripEditor *>();
    ASSERT_TRUE(editor->isCorrecting());
    EXPECT_EQ(control<QDateEdit>("DTP1")->date(), QDate(2024, 3, 25));
    control<QComboBox>("CB3")->setEditText(u"Приемка"_s);
    control<QToolButton>("SpeedButton17")->click();
    EXPECT_FALSE(editor->isCorrecting()) << (messages.empty() ? std::string() : messages.last().text.toStdString());
    ASSERT_GE(FindTrip(w->tables(), u"Васильев В.В."_s, toDayCount(QDate(2024, 3, 25))), 0);
    EXPECT_EQ(TripFromRow(w->tables().kbm_kom).cel, u"Приемка"_s);
    EXPECT_EQ(trips()->tripOf(row(u"Васильев В.В."_s))->cel, u"Приемка"_s);

    trips()->selectOnly(row(u"Андреев А.А."_s));
    messages.answer(true);
    commands.action(Cmd::del)->trigger();
    EXPECT_EQ(names(), (QStringList{u"Борисов Б.Б."_s, u"Васильев В.В."_s}));
    EXPECT_LT(FindTrip(w->tables(), u"Андреев А.А."_s, toDayCount(QDate(2024, 3, 11))), 0);
    QCoreApplication::processEvents(); // the deletion's announcement: nothing comes back
    EXPECT_EQ(names(), (QStringList{u"Борисов Б.Б."_s, u"Васильев В.В."_s}));

    commands.action(Cmd::selectall)->trigger();
    EXPECT_EQ(tripListOf(*w).selectedTrips().size(), 2);
    EXPECT_TRUE(commands.isAvailable(Cmd::print));
    EXPECT_TRUE(commands.isAvailable(Cmd::showp));
}

// Whoever writes the trips table, the list follows once the event is done, in place: the
// clerk's sort, selection, current row and correction stay; a walk over the table that is in
// progress is not moved; a trip the clerk stored outside the shown days keeps its row.
TEST_F(TripPeriods, TheListFollowsTheTripsTableInPlace)
{
    open();
    choice()->setCurrentIndex(int(TripListPeriod::Month));
    clickHead(TripList::ColSum);
    clickHead(TripList::ColSum); // the largest sum first
    ASSERT_EQ(names(), (QStringList{u"Васильев В.В."_s, u"Андреев А.А."_s, u"Борисов Б.Б."_s}));
    QTreeWidgetItem *andreev = row(u"Андреев А.А."_s);
    trips()->selectOnly(andreev);
    w->commands().action(Cmd::kor)->trigger();
    TripEditor *editor = w->findChild<TripEditor *>();
    ASSERT_TRUE(editor->isCorrecting());
    control<QLineEdit>("Edit_pr")->setText(u"г. Вятка"_s);

    // Written as another writer would (an import, a restore, another clerk): a new trip in the
    // month, a trip deleted, a sum changed.
    Tables &tables = w->tables();
    Tkom added = TripFromRow([&]() -> MemTable & {
        FindTrip(tables, u"Васильев В.В."_s, toDayCount(QDate(2024, 3, 25)));
        return tables.kbm_kom;
    }());
    added.fiokr = u"Егоров Е.Е."_s;
    added.datn = toDayCount(QDate(2024, 3, 20));
    added.datk = added.datn + 1;
    added.sum = Money::fromRubles(500);
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, added, added.datn));
    ASSERT_GE(FindTrip(tables, u"Васильев В.В."_s, toDayCount(QDate(2024, 3, 25))), 0);
    tables.kbm_kom.remove();
    ASSERT_TRUE(tables.MarkTableChanged(TableId::Kom));
    ASSERT_GE(FindTrip(tables, u"Борисов Б.Б."_s, toDayCount(kTomorrow)), 0);
    Tkom borisov = TripFromRow(tables.kbm_kom);
    borisov.sum = Money::fromRubles(2000);
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripUpdate, borisov, borisov.datn));
    // A command walking the table meanwhile, in another order, at its third row.
    MemTable &t = tables.kbm_kom;
    ASSERT_TRUE(t.setIndexName(QString()));
    ASSERT_TRUE(t.setRecNo(3));
    const QVariantList walkedRow = {t.value(0), t.value(1)};
    EXPECT_EQ(names(), (QStringList{u"Васильев В.В."_s, u"Андреев А.А."_s, u"Борисов Б.Б."_s}))
        << "not in the middle of the event that wrote";

    QCoreApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{u"Борисов Б.Б."_s, u"Егоров Е.Е."_s, u"Андреев А.А."_s}));
    EXPECT_EQ(trips()->sortedBy(), int(TripList::ColSum));
    EXPECT_EQ(row(u"Андреев А.А."_s), andreev);
    EXPECT_EQ(trips()->selectedRows(), QList<QTreeWidgetItem *>{andreev});
    EXPECT_EQ(trips()->currentItem(), andreev);
    EXPECT_TRUE(editor->isCorrecting());
    EXPECT_EQ(control<QLineEdit>("Edit_pr")->text(), u"г. Вятка"_s);
    EXPECT_EQ(t.indexName(), QString());
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ((QVariantList{t.value(0), t.value(1)}), walkedRow);
    EXPECT_EQ(row(u"Борисов Б.Б."_s)->text(TripList::ColSum), formatMoney(Money::fromRubles(2000), u"###0.00"));

    // The correction goes on with the same trip.
    control<QToolButton>("SpeedButton17")->click();
    EXPECT_FALSE(editor->isCorrecting()) << (messages.empty() ? std::string() : messages.last().text.toStdString());
    ASSERT_GE(FindTrip(tables, u"Андреев А.А."_s, toDayCount(QDate(2024, 3, 11))), 0);
    EXPECT_EQ(TripFromRow(tables.kbm_kom).punktorgp.str(), u"г. Вятка"_s);

    // A trip stored for May: its row is appended, and stays once the list follows the store.
    EmployeeList *LV1 = employees();
    LV1->selectQuietly(u"Григорьев Г.Г."_s);
    editor->employeeChosen(u"Григорьев Г.Г."_s);
    control<QDateEdit>("DTP1")->setDate(QDate(2024, 5, 6));
    control<QComboBox>("CB3")->setEditText(u"Наладка"_s);
    control<QComboBox>("CB4")->setEditText(u"Ремонт"_s);
    control<QLineEdit>("Edit_kom")->setText(u"г. Киров"_s);
    control<QToolButton>("SpeedButton17")->click();
    ASSERT_GE(FindTrip(tables, u"Григорьев Г.Г."_s, toDayCount(QDate(2024, 5, 6))), 0)
        << (messages.empty() ? std::string() : messages.last().text.toStdString());
    ASSERT_EQ(names().size(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(names().size(), 4);
    ASSERT_NE(trips()->findRow(u"Григорьев Г.Г."_s, toDayCount(QDate(2024, 5, 6))), nullptr);
    EXPECT_EQ(trips()->selectedTrips().value(0).fiokr.str(), u"Григорьев Г.Г."_s);
}

// Typing in a pick-list finds an entry by any part of it, the space included; Down goes on to
// the next entry found; Alt+Down and F4 open the list. The employee list finds by typing too.
TEST_F(MainLists, PickListsAndTheEmployeeListFindByAnyPartAsTheClerkTypes)
{
    data.name(TableId::Punkt, u"г. Великий Новгород"_s)
        .name(TableId::Punkt, u"г. Нижний Новгород"_s)
        .name(TableId::Punkt, u"г. Пермь"_s)
        .name(TableId::Punkt, u"пос. Берёзовка"_s)
        .name(TableId::Org, u"АО «Прибор»"_s)
        .name(TableId::Org, u"ООО «Северный завод»"_s)
        .employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
        .employee(u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"18"_s, u"Техник"_s, u"ОГТ"_s)
        .employee(u"Петрова А.С."_s, u"Петрова Анна Сергеевна"_s, u"19"_s, u"Техник"_s, u"ОГТ"_s);
    open();
    auto typeKeys = [](QWidget *target, const QString &text) {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    QComboBox *CB1 = control<QComboBox>("CB1");
    CB1->setFocus();
    typeKeys(CB1, u"ний нов"_s);
    EXPECT_EQ(CB1->currentText(), u"г. Нижний Новгород"_s);
    EXPECT_FALSE(CB1->view()->isVisible()) << "the space is part of the search, it opens nothing";
    QTest::keyClick(CB1, Qt::Key_Escape);
    typeKeys(CB1, u"НОВГОРОД"_s);
    EXPECT_EQ(CB1->currentText(), u"г. Нижний Новгород"_s) << "the shown entry stays while it matches";
    QTest::keyClick(CB1, Qt::Key_Down);
    EXPECT_EQ(CB1->currentText(), u"г. Великий Новгород"_s);
    QTest::keyClick(CB1, Qt::Key_Escape);
    typeKeys(CB1, u"березов"_s);
    EXPECT_EQ(CB1->currentText(), u"пос. Берёзовка"_s);
    QTest::keyClick(CB1, Qt::Key_Escape);

    QComboBox *CB2 = control<QComboBox>("CB2");
    CB2->setFocus();
    typeKeys(CB2, u"северный"_s);
    EXPECT_EQ(CB2->currentText(), u"ООО «Северный завод»"_s);
    for (auto [key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        QTest::keyClick(CB2, Qt::Key_Escape); // ends the search
        QTest::keyClick(CB2, key, mods);
        EXPECT_TRUE(CB2->view()->isVisible()) << key;
        CB2->hidePopup();
    }

    EmployeeList *LV1 = employees();
    LV1->setFocus();
    typeKeys(LV1, u"петрова"_s);
    EXPECT_EQ(LV1->selectedName(), u"Петрова А.С."_s);
    EXPECT_EQ(control<QLineEdit>("Edit_sotr")->text(), u"Петрова Анна Сергеевна"_s) << "found is chosen";
    QTest::keyClick(LV1, Qt::Key_Escape);
    typeKeys(LV1, u"п.п"_s);
    EXPECT_EQ(LV1->selectedName(), u"Петров П.П."_s);
}

// The window opens as the clerk left it: place and size, both splitters, the trip list's column
// widths, kept in trv.ini beside the settings and whatever else the file holds.
TEST_F(MainLists, TheWindowsLayoutIsRememberedInItsOwnSectionOfTrvIni)
{
    const QString iniPath = data.root() + u"trv.ini"_s;
    ASSERT_TRUE(writeBytes(iniPath, toCp1251(u"[Param]\r\nsrok=400\r\n; заметка\r\n[Чужое]\r\nключ=значение\r\n"_s)));
    open();
    w->showNormal();
    w->setGeometry(40, 30, 930, 660);
    QSplitter *splitter = control<QSplitter>("Splitter1");
    QSplitter *top = control<QSplitter>("SplitterTop");
    splitter->setSizes({250, 350});
    top->setSizes({300, 600});
    trips()->setColumnWidth(TripList::ColFiokr, 231);
    QCoreApplication::processEvents();
    const QList<int> splitterSizes = splitter->sizes();
    const QList<int> topSizes = top->sizes();
    const QSize size = w->size();
    w->close();
    ASSERT_TRUE(w->layoutAtClose());
    {
        IniFile ini(iniPath);
        ASSERT_TRUE(ini.load());
        ASSERT_TRUE(writeWindowState(ini, *w->layoutAtClose()));
    }
    w.reset();

    IniFile ini(iniPath);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(u"Param", u"srok", QString()), u"400"_s);
    EXPECT_EQ(ini.readString(u"Чужое", u"ключ", QString()), u"значение"_s);
    EXPECT_TRUE(fromCp1251(readAll(iniPath)).contains(u"; заметка"_s));

    w = std::make_unique<test::WindowUnderTest>(messages);
    EXPECT_TRUE(w->restoreLayout(readWindowState(ini)));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->size(), size);
    EXPECT_EQ(control<QSplitter>("Splitter1")->sizes(), splitterSizes);
    EXPECT_EQ(control<QSplitter>("SplitterTop")->sizes(), topSizes);
    EXPECT_EQ(trips()->columnWidth(TripList::ColFiokr), 231);
    w->close();
    w.reset();

    // A hand-edited section that does not read: the window opens as on a first start.
    ASSERT_TRUE(writeBytes(iniPath, "[Window]\r\ngeometry=***\r\nsplitter=%%\r\ntrip_columns=150,x,3\r\n"));
    IniFile edited(iniPath);
    ASSERT_TRUE(edited.load());
    const WindowState bad = readWindowState(edited);
    EXPECT_TRUE(bad.isEmpty());
    w = std::make_unique<test::WindowUnderTest>(messages);
    EXPECT_FALSE(w->restoreLayout(bad));
    EXPECT_EQ(trips()->columnWidth(TripList::ColFiokr), 150);
}

// The keyboard path through the editor: Tab passes the four read-only fields by, each list's
// "П" and "К" come right after it, each date is one stop; Ctrl+Enter stores the trip.
TEST_F(MainLists, TabWalksTheEditorInWorkingOrderAndCtrlEnterStores)
{
    data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
        .name(TableId::Punkt, u"г. Киров"_s)
        .name(TableId::Org, u"АО «Прибор»"_s)
        .name(TableId::Cel, u"Наладка оборудования"_s)
        .topic(u"Ремонт"_s, u"12"_s);
    open();
    EmployeeList *LV1 = employees();
    LV1->setFocus();
    for (QChar c : u"ив"_s) // found by typing, and so chosen
        QTest::sendKeyEvent(QTest::Click, LV1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_EQ(LV1->selectedName(), u"Иванов И.И."_s);
    QStringList stops;
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(stops, (QStringList{u"Edit_pr"_s, u"Edit_kom"_s, u"CB1"_s, u"SpeedButton3"_s, u"SB10"_s, u"CB2"_s,
                                  u"SpeedButton19"_s, u"SB12"_s, u"SE1"_s, u"DTP1"_s, u"DTP2"_s, u"CB3"_s, u"CB4"_s,
                                  u"SpeedButton17"_s}));

    // From the keyboard: an entry of each list, "П" and "К" by Space, then Ctrl+Enter.
    control<QComboBox>("CB1")->setFocus();
    for (int i = 0; i < 6; ++i) {
        QWidget *f = QApplication::focusWidget();
        if (qobject_cast<QToolButton *>(f))
            QTest::keyClick(f, Qt::Key_Space);
        else if (qobject_cast<QComboBox *>(f))
            QTest::keyClick(f, Qt::Key_Down); // the first entry
        QTest::keyClick(f, Qt::Key_Tab);
    }
    control<QComboBox>("CB3")->setCurrentIndex(0);
    control<QComboBox>("CB4")->setCurrentIndex(0);
    EXPECT_EQ(control<QLineEdit>("Edit_pr")->text(), u"г. Киров, АО «Прибор»"_s);
    EXPECT_EQ(control<QLineEdit>("Edit_kom")->text(), u"г. Киров, АО «Прибор»"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(messages.empty()) << qPrintable(messages.empty() ? QString() : messages.last().text);
    EXPECT_EQ(trips()->topLevelItemCount(), 1);
    EXPECT_TRUE(control<QToolButton>("SpeedButton17")->toolTip().contains(u"Ctrl+Enter"_s));
}

// The clerk's core task from the keyboard alone: choose the employee, a destination and an
// organisation into both wordings, the period, the purpose and the topic, store, and print the
// trip's certificate and order. Every key pressed is counted.
TEST_F(MainLists, ComposingATripAndPrintingItsTwoDocumentsTakesAtMost35Keys)
{
    // No print system answers here: the print command says so instead of printing.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/cups.sock"));
    data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
        .employee(u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"18"_s, u"Техник"_s, u"ОГТ"_s)
        .name(TableId::Punkt, u"г. Киров"_s)
        .name(TableId::Punkt, u"г. Казань"_s)
        .name(TableId::Org, u"АО «Прибор»"_s)
        .name(TableId::Org, u"ООО «Север»"_s)
        .name(TableId::Cel, u"Наладка оборудования"_s)
        .name(TableId::Cel, u"Участие в совещании"_s)
        .topic(u"Ремонт"_s, u"12"_s)
        .topic(u"Испытания"_s, u"13"_s);
    open();
    int keys = 0;
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ++keys;
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    };
    auto type = [&](const QString &text) {
        for (QChar c : text) {
            ++keys;
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    employees()->setFocus(); // where the window's work begins
    type(u"ив"_s);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab); // to the destinations
    type(u"кир"_s);
    press(Qt::Key_Tab);
    press(Qt::Key_Space); // «П»
    press(Qt::Key_Tab);
    press(Qt::Key_Space); // «К»
    press(Qt::Key_Tab);
    type(u"приб"_s);
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    press(Qt::Key_Tab);
    type(u"3"_s);       // days
    press(Qt::Key_Tab); // the start date stays tomorrow
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    type(u"нал"_s);
    press(Qt::Key_Tab);
    type(u"рем"_s);
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(messages.empty()) << qPrintable(messages.last().text);
    press(Qt::Key_P, Qt::ControlModifier);

    ASSERT_EQ(trips()->topLevelItemCount(), 1);
    const QList<Tkom> selected = trips()->selectedTrips();
    ASSERT_EQ(selected.size(), 1);
    const Tkom &t = selected.first();
    EXPECT_EQ(t.fiokr.str(), u"Иванов И.И."_s);
    EXPECT_EQ(t.punktorgp.str(), u"г. Киров, АО «Прибор»"_s);
    EXPECT_EQ(t.punktorgk.str(), u"г. Киров, АО «Прибор»"_s);
    EXPECT_EQ(t.srok, 3);
    EXPECT_EQ(dateFromDayCount(t.datn), kTomorrow);
    EXPECT_EQ(dateFromDayCount(t.datk), kTomorrow.addDays(2));
    EXPECT_EQ(t.cel.str(), u"Наладка оборудования"_s);
    // The print command ran for the stored trip: without a print system it says so.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(u"печат"_s, Qt::CaseInsensitive)) << qPrintable(messages.last().text);
    EXPECT_LE(keys, 35);
    qunsetenv("CUPS_SERVER");
}

// A clicked date takes typed digits in the part under the cursor.
TEST_F(MainLists, DigitsTypedIntoAClickedDateReplaceThePartUnderTheCursor)
{
    open();
    auto *DTP1 = control<QDateEdit>("DTP1");
    DTP1->setDate(QDate(2024, 3, 16));
    QLineEdit *edit = DTP1->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    // The day is the first part of the Russian short date: click inside it, after its first digit.
    const int x = edit->fontMetrics().horizontalAdvance(u"1"_s) + edit->textMargins().left() + 3;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    QTest::keyClicks(DTP1, u"25"_s);
    EXPECT_EQ(DTP1->date(), QDate(2024, 3, 25));
}

} // namespace
} // namespace trv::test

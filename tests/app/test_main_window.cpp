// The real main window: the first start, what closing writes, and its commands' texts.
#include "app/command_handlers.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "store/advances.h"
#include "store/trip_archive.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class MainWindowTest : public AppFolder
{
};

TEST_F(MainWindowTest, FirstStartInEmptyFolderCreatesTablesAndSetsTomorrow)
{
    MessageRecorder messages;
    // The lock of the base (taken by the program before its window) has made the folder already.
    ASSERT_TRUE(makePrivateFolder(root() + u"Base"_s));
    test::WindowUnderTest w(messages);

    for (TableId id : kAllTables)
        EXPECT_TRUE(QFile::exists(tableFile(id))) << qPrintable(Tables::fileName(id));
    EXPECT_EQ(QDir(root() + u"Base"_s).entryList(QDir::Files).size(), kAllTableCount);
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(controls(w).LV1->topLevelItemCount(), 0);
    EXPECT_EQ(controls(w).LV2->topLevelItemCount(), 0);
    EXPECT_EQ(controls(w).DTP1->date(), QDate(2024, 3, 16));
    EXPECT_EQ(controls(w).DTP2->date(), QDate(2024, 3, 17));
    EXPECT_EQ(controls(w).DTP3->date(), QDate(2024, 3, 16));
    EXPECT_EQ(controls(w).SE1->value(), 2);
    EXPECT_TRUE(controls(w).DTP1->isEnabled() && controls(w).DTP2->isEnabled() && controls(w).SE1->isEnabled());
    EXPECT_TRUE(controls(w).DTP1->calendarPopup());
    EXPECT_EQ(w.windowTitle(), u"Ведение данных о командировках"_s);
    EXPECT_EQ(w.minimumSize(), QSize(798, 570));
    EXPECT_EQ(w.property("helpContext").toInt(), 7);
    // Where the new base lies is said once, in the status line.
    EXPECT_EQ(w.statusText(), u"Создана новая база данных в папке \"%1\"."_s.arg(QDir::cleanPath(root() + u"Base"_s)));
    EXPECT_EQ(QFile::permissions(root() + u"Base"_s) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// A base that was there already is not announced as new.
TEST_F(MainWindowTest, SecondStartSaysNothingOfANewBase)
{
    MessageRecorder messages;
    {
        test::WindowUnderTest first(messages);
    }
    test::WindowUnderTest w(messages);
    EXPECT_TRUE(w.statusText().isEmpty()) << qPrintable(w.statusText());
}

TEST_F(MainWindowTest, StartFillsPickListsFromLoadedTables)
{
    {
        Tables t(root() + u"Base/"_s);
        t.CreateMissingTables();
        for (TableId id : {TableId::Punkt, TableId::Org, TableId::Cel}) {
            ASSERT_FALSE(t.LoadTable(id).has_value());
            MemTable &m = t.table(id);
            m.append();
            m.setString(u"naim", u"Строка %1"_s.arg(int(id)));
            ASSERT_TRUE(m.post());
            EXPECT_TRUE(t.MarkTableChanged(id));
        }
        ASSERT_TRUE(t.SaveChangedTables(730).isEmpty());
    }
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    EXPECT_EQ(controls(w).CB1->count(), 1);
    EXPECT_EQ(controls(w).CB1->itemText(0), u"Строка %1"_s.arg(int(TableId::Punkt)));
    EXPECT_EQ(controls(w).CB2->itemText(0), u"Строка %1"_s.arg(int(TableId::Org)));
    EXPECT_EQ(controls(w).CB3->itemText(0), u"Строка %1"_s.arg(int(TableId::Cel)));
    EXPECT_EQ(controls(w).CB4->count(), 0);
}

TEST_F(MainWindowTest, DamagedTableIsReportedAtStartAndNeverOverwritten)
{
    QDir().mkpath(root() + u"Base"_s);
    QFile f(tableFile(TableId::Org));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a table");
    f.close();
    const Stamp before = stamp(TableId::Org);

    MessageRecorder messages;
    {
        test::WindowUnderTest w(messages);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_TRUE(messages.last().text.contains(Tables::fileName(TableId::Org))) << qPrintable(messages.last().text);
        // The program goes on: the other tables are there and the window closes normally.
        EXPECT_TRUE(QFile::exists(tableFile(TableId::Kom)));
        w.close();
    }
    EXPECT_EQ(stamp(TableId::Org), before);
}

// Nobody should type in an afternoon of changes that cannot be saved: the first change of a
// table whose file could not be read says so at once; closing names the table again.
TEST_F(MainWindowTest, FirstChangeOfAnUnreadableTableIsToldAtOnce)
{
    QDir().mkpath(root() + u"Base"_s);
    QFile f(tableFile(TableId::Org));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a table");
    f.close();
    const Stamp before = stamp(TableId::Org);
    const QString file = Tables::fileName(TableId::Org);

    MessageRecorder messages;
    {
        test::WindowUnderTest w(messages);
        ASSERT_EQ(messages.count(), 1); // the start-up's error
        EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Punkt));
        EXPECT_EQ(messages.count(), 1) << "a readable table changes silently";
        EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Org));
        ASSERT_EQ(messages.count(), 2);
        EXPECT_EQ(messages.last().icon, MessageIcon::Warning);
        EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
        EXPECT_TRUE(messages.last().text.contains(file)) << qPrintable(messages.last().text);
        EXPECT_TRUE(messages.last().text.contains(u"не будут сохранены"_s)) << qPrintable(messages.last().text);
        EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Org));
        EXPECT_EQ(messages.count(), 2) << "told once, not at every change";

        w.close();
        ASSERT_EQ(messages.count(), 3);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_TRUE(messages.last().text.contains(file)) << qPrintable(messages.last().text);
    }
    EXPECT_EQ(stamp(TableId::Org), before);
}

// How the window is closed.
enum class CloseBy { CloseButton, ExitCommand, AltX };
// Which table the test changes before closing; nullopt for none.
struct CloseCase
{
    const char *name;
    CloseBy by;
    std::optional<TableId> changed;
};

class CloseTest : public AppFolder, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseTest, WritesExactlyTheChangedTables)
{
    const CloseCase &c = GetParam();
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    std::map<TableId, Stamp> before;
    for (TableId id : kAllTables)
        before[id] = stamp(id);

    if (c.changed) {
        MemTable &t = w.tables().table(*c.changed);
        t.append();
        t.setString(u"naim", u"Новосибирск"_s);
        ASSERT_TRUE(t.post());
        EXPECT_TRUE(w.tables().MarkTableChanged(*c.changed));
    }
    QTest::qWait(5); // so a rewrite would show in the modification time as well

    switch (c.by) {
    case CloseBy::CloseButton:
        EXPECT_TRUE(w.close());
        break;
    case CloseBy::ExitCommand:
        w.commands().action(Cmd::exit)->trigger();
        break;
    case CloseBy::AltX:
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
        break;
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isDataClosed());
    EXPECT_TRUE(messages.empty());

    for (TableId id : kAllTables) {
        if (c.changed == id)
            EXPECT_NE(stamp(id).inode, before[id].inode) << qPrintable(Tables::fileName(id));
        else
            EXPECT_EQ(stamp(id), before[id]) << qPrintable(Tables::fileName(id));
    }
    if (c.changed) {
        MemTable reread;
        ASSERT_TRUE(reread.loadFromFile(tableFile(*c.changed)));
        EXPECT_EQ(reread.recordCount(), 1);
    }
}

// The numbering counter is written before the trips table, at closing and on an unplanned end:
// a crash between the two then leaves a gap in the numbers, never a number given twice.
TEST_F(MainWindowTest, CounterIsSavedBeforeTheTables)
{
    for (bool unplanned : {false, true}) {
        MessageRecorder messages;
        test::WindowUnderTest w(messages);
        const Stamp trips = stamp(TableId::Kom);
        int saved = 0;
        w.setCounterSaver([&](bool interactive) {
            ++saved;
            EXPECT_EQ(interactive, !unplanned);
            EXPECT_EQ(stamp(TableId::Kom), trips) << "the trips table was written first";
        });
        MemTable &t = w.tables().kbm_kom;
        t.append();
        t.setString(u"fiokr", u"Иванов И.И."_s);
        t.setDateTime(u"datn", toDayCount(QDate(2024, 3, unplanned ? 17 : 16)));
        ASSERT_TRUE(t.post());
        EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Kom));
        QTest::qWait(5);
        if (unplanned)
            EXPECT_TRUE(w.saveUnplanned());
        else
            EXPECT_TRUE(w.close());
        EXPECT_EQ(saved, 1);
        EXPECT_NE(stamp(TableId::Kom), trips);
    }
}

// The closing save that moves trips with an advance not settled into the archive says how many
// in the status line (their payments are kept there); a close that archives only settled trips,
// or none, says nothing of it.
TEST_F(MainWindowTest, ClosingSaysHowManyUnsettledTripsWentToTheArchive)
{
    struct Case
    {
        const char *name;
        QList<Tavans> pays; // of each of the two old trips, neither reported
        int unsettled;
    };
    Tavans issued;
    issued.sum = Money::fromRubles(5000);
    Tavans back = issued;
    back.vid = AdvanceKind::Returned;
    const Case cases[] = {{"not returned", {issued}, 2}, {"returned", {issued, back}, 0}, {"no advance", {}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        test::WindowUnderTest w(messages);
        w.say(u"прежнее"_s);
        MemTable &t = w.tables().kbm_kom;
        for (const QString &fiokr : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
            const DayCount d = toDayCount(today().addYears(-3));
            t.append();
            t.setString(u"fiokr", fiokr);
            t.setDateTime(u"datn", d);
            t.setDateTime(u"datk", d);
            ASSERT_TRUE(t.post());
            EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Kom));
            static_cast<void>(setTripAdvances(w.tables(), fiokr, d, c.pays));
        }
        EXPECT_TRUE(w.close());
        EXPECT_EQ(w.statusText(), c.unsettled ? archivedUnsettledText(c.unsettled) : u"прежнее"_s);
        // The window closes with the save: the count is also told in a message the clerk sees.
        if (c.unsettled) {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.entries()[0].icon, MessageIcon::Information);
            EXPECT_EQ(messages.entries()[0].text, archivedUnsettledText(c.unsettled));
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Close, CloseTest,
                         ::testing::Values(CloseCase{"button_nochange", CloseBy::CloseButton, std::nullopt},
                                           CloseCase{"button_destinations", CloseBy::CloseButton, TableId::Punkt},
                                           CloseCase{"exit_nochange", CloseBy::ExitCommand, std::nullopt},
                                           CloseCase{"exit_purposes", CloseBy::ExitCommand, TableId::Cel},
                                           CloseCase{"altx_nochange", CloseBy::AltX, std::nullopt},
                                           CloseCase{"altx_organisations", CloseBy::AltX, TableId::Org}),
                         [](const auto &tc) { return std::string(tc.param.name); });

// A change that could not be written is not thrown away by closing: the user is told, and is
// asked whether to close anyway; No (also the answer of Escape) keeps the program running with
// the change, so it can be saved once the cause is mended.
TEST_F(MainWindowTest, CloseAfterAFailedSaveAsksBeforeLosingTheChange)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    const Stamp before = stamp(TableId::Punkt);
    MemTable &t = w.tables().kbm_punkt;
    t.append();
    t.setString(u"naim", u"Новосибирск"_s);
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Punkt));

    struct Case
    {
        bool answer; // to "close anyway?"
        bool fails;  // the save fails
        bool closes;
    };
    for (const Case &c : {Case{false, true, false}, Case{false, false, true}}) {
        messages.clear();
        setSaveFaultHook(c.fails ? SaveFaultHook([](SaveStep step, int) { return step == SaveStep::Open; })
                                 : SaveFaultHook());
        messages.answer(c.answer);
        w.close();
        setSaveFaultHook({});
        EXPECT_EQ(w.isDataClosed(), c.closes);
        if (c.fails) {
            ASSERT_EQ(messages.count(), 2);
            EXPECT_EQ(messages.entries()[0].icon, MessageIcon::Error);
            EXPECT_EQ(messages.entries()[1].icon, MessageIcon::Question);
            EXPECT_EQ(stamp(TableId::Punkt), before);
            EXPECT_TRUE(w.tables().isChanged(TableId::Punkt));
            EXPECT_EQ(w.tables().kbm_punkt.recordCount(), 1);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    MemTable reread;
    ASSERT_TRUE(reread.loadFromFile(tableFile(TableId::Punkt)));
    EXPECT_EQ(reread.recordCount(), 1);
}

TEST_F(MainWindowTest, CloseAnywayAfterAFailedSaveKeepsTheOldFile)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    const Stamp before = stamp(TableId::Org);
    MemTable &t = w.tables().kbm_org;
    t.append();
    t.setString(u"naim", u"ОАО \"Тверьмаш\""_s);
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(w.tables().MarkTableChanged(TableId::Org));
    setSaveFaultHook([](SaveStep step, int) { return step == SaveStep::Write; });
    messages.answer(true);
    w.close();
    setSaveFaultHook({});
    EXPECT_TRUE(w.isDataClosed());
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(stamp(TableId::Org), before);
}

// ---- the texts of the commands

QStringList captions(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? u"-"_s : a->text());
    return out;
}

TEST_F(MainWindowTest, MenusPopupAndToolbarCarryTheirExactTexts)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);

    struct Menu
    {
        QString title;
        QStringList items;
    };
    const QList<Menu> menus = {
        {u"Командировки"_s,
         {u"Корректировать"_s,
          u"Удалить"_s,
          u"-"_s,
          u"Выбрать все командировки"_s,
          u"Найти командировки..."_s,
          u"Сохранить список в Excel..."_s,
          u"-"_s,
          u"Просмотр командировки..."_s,
          u"Просмотр приказа..."_s,
          u"-"_s,
          u"Сформировать служебное задание"_s,
          u"-"_s,
          u"Сформировать авансовый отчет..."_s,
          u"-"_s,
          u"Печать "_s,
          u"-"_s,
          u"Журнал учета командировок..."_s,
          u"-"_s,
          u"Расходы по командировке..."_s,
          u"Расчет аванса..."_s,
          u"Выдача аванса..."_s,
          u"-"_s,
          u"Выход"_s}},
        {u"Отчеты"_s,
         {u"Сводные данные..."_s, u"Командировки без отчета..."_s, u"Расчеты с подотчетными лицами..."_s, u"-"_s,
          u"Проверка нумерации..."_s}},
        {u"Справочники"_s,
         {u"Сотрудники..."_s, u"Профессии (должности)..."_s, u"Структурные подразделения..."_s,
          u"Пункты назначения..."_s, u"Предприятия и организации..."_s, u"Цели командирования..."_s,
          u"Учетные темы..."_s, u"Нормы командировочных расходов..."_s, u"-"_s, u"Импорт справочника..."_s}},
        {u"Бланки"_s,
         {u"Командировочное удостоверение (форма № 10)"_s, u"Приказ на командирование (форма № 9)"_s,
          u"Приказ на командирование (форма №  9а)"_s, u"Служебное задание (форма № Т-10а)"_s,
          u"Авансовый отчет (форма № АО-1)"_s}},
        {u"Сервис"_s,
         {u"Настройка параметров..."_s, u"Производственный календарь..."_s, u"-"_s,
          u"Резервное копирование базы данных..."_s, u"Проверить резервную копию..."_s,
          u"Восстановление базы данных..."_s, u"-"_s, u"Перенести базу на сервер..."_s,
          u"Выгрузить базу в папку..."_s}},
        {u"Справка"_s, {u"Вызов справки..."_s, u"-"_s, u"О программе..."_s}},
    };
    const QList<QAction *> top = w.menuBar()->actions();
    ASSERT_EQ(top.size(), menus.size());
    for (int i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(top[i]->text(), menus[i].title);
        ASSERT_TRUE(top[i]->menu());
        EXPECT_EQ(captions(top[i]->menu()->actions()), menus[i].items) << qPrintable(menus[i].title);
    }

    const QStringList popup = {u"Коректировать"_s,
                               u"Удалить"_s,
                               u"-"_s,
                               u"Выбрать все командировки"_s,
                               u"-"_s,
                               u"Просмотр командировки..."_s,
                               u"Просмотр приказа..."_s,
                               u"-"_s,
                               u"Сформировать служебное задание"_s,
                               u"-"_s,
                               u"Сформировать авансовый отчет"_s,
                               u"-"_s,
                               u"Печать"_s,
                               u"-"_s,
                               u"Расходы по командировке..."_s,
                               u"Расчет аванса..."_s,
                               u"Выдача аванса..."_s,
                               u"-"_s,
                               u"Сохранить в Excel..."_s};
    EXPECT_EQ(captions(w.popupMenu()->actions()), popup);

    // Shortcuts: only "Печать ", "Найти командировки..." and "Выход" have one.
    for (const QAction *a : top[0]->menu()->actions()) {
        if (a->text() == u"Найти командировки..."_s) {
            EXPECT_EQ(a->shortcut(), QKeySequence(u"Ctrl+F"_s));
        } else if (a->text() == u"Печать "_s) {
            EXPECT_EQ(a->shortcut(), QKeySequence(u"Ctrl+P"_s));
        } else if (a->text() == u"Выход"_s) {
            EXPECT_EQ(a->shortcut(), QKeySequence(u"Alt+X"_s));
        } else {
            EXPECT_TRUE(a->shortcut().isEmpty()) << qPrintable(a->text());
        }
    }

    // The toolbar: hints left to right, "-" for a separator, then the list date.
    const QStringList hints = {
        u"Корректировка выделенной командировки"_s,
        u"Удаление выделенной командировки"_s,
        u"-"_s,
        u"Выделение всех командировок"_s,
        u"Поиск командировок\nпо сотруднику, месту, периоду"_s,
        u"-"_s,
        u"Просмотр выделенной командировки"_s,
        u"Просмотр приказа для \nвыделенной командировки"_s,
        u"Сформировать служебное задание\nна базе сформированной командировки"_s,
        u"Формирование авансового отчета"_s,
        u"Печать командировок и приказов \nдля выделенных позиций"_s,
        u"-"_s,
        u"Журнал учета командировок"_s,
        u"-"_s,
        u"Внесение отчетной суммы по командировке"_s,
        u"-"_s,
        u"Сводный отчет о затратах \nпо командировкам"_s,
        u"Список командировок, по которым\nне внесены отчетные данные"_s,
        u"-"_s,
        u"Справочник сотрудников"_s,
        u"Справочник должностей (профессий)"_s,
        u"Справочник подразделений \nпредприятия (организации)"_s,
        u"Справочник пунктов назначения \n(страна, город)"_s,
        u"Справочник предприятий и организаций,\nв которые командируются сотрудники"_s,
        u"Справочник целей\nкомандирования"_s,
        u"Справочник тем, на которые \nотносятся расходы по командированию"_s,
        u"-"_s,
        u"Настройка параметров \nпрограммы"_s,
        u"Резервное копирование\nбазы данных"_s,
        u"Восстановление базы данных\nиз архива"_s,
        u"-"_s,
        u"Вызов справки"_s,
        u"-"_s,
        u"Для получения списка командировок\nс заданной здесь датой начала"_s,
    };
    auto *bar = w.findChild<QToolBar *>(u"ToolBar1"_s);
    ASSERT_TRUE(bar);
    QStringList got;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator())
            got << u"-"_s;
        else if (QWidget *wd = bar->widgetForAction(a); wd && wd->objectName() == u"DTP3"_s)
            got << wd->toolTip();
        else
            got << a->toolTip();
    }
    EXPECT_EQ(got, hints);
    EXPECT_TRUE(controls(w).DTP3->font().bold());
}

TEST_F(MainWindowTest, EveryCommandHasItsHandlerNameAndIcon)
{
    const QStringList handlers = {
        u"N_korClick"_s,    u"N_delClick"_s,       u"N_selectallClick"_s, u"N_showkClick"_s,    u"N_showpClick"_s,
        u"N_showszClick"_s, u"N21Click"_s,         u"N_printClick"_s,     u"N_gurClick"_s,      u"N_sumClick"_s,
        u"N_exitClick"_s,   u"N_svodClick"_s,      u"N_kwithoutClick"_s,  u"N_sotrClick"_s,     u"N_profClick"_s,
        u"N_otdelClick"_s,  u"N_punktClick"_s,     u"N_orgClick"_s,       u"N_celClick"_s,      u"N_temaClick"_s,
        u"N_bkomClick"_s,   u"N_bprClick"_s,       u"N_bpraClick"_s,      u"N_bszClick"_s,      u"N_baoClick"_s,
        u"N_paramClick"_s,  u"N_copyClick"_s,      u"N_backupClick"_s,    u"N50Click"_s,        u"N_aboutClick"_s,
        u"N_findClick"_s,   u"N_exportClick"_s,    u"N_importClick"_s,    u"N_toserverClick"_s, u"N_tofolderClick"_s,
        u"N_nomerClick"_s,  u"N_checkcopyClick"_s, u"N_raschetClick"_s,   u"N_vydachaClick"_s,  u"N_normClick"_s,
        u"N_kalendClick"_s, u"N_podotchClick"_s};
    ASSERT_EQ(commandTexts().size(), handlers.size());
    for (int i = 0; i < handlers.size(); ++i) {
        const CommandText &t = commandTexts()[i];
        EXPECT_EQ(t.handler, handlers[i]);
        EXPECT_EQ(&commandText(t.id), &t) << qPrintable(t.handler); // the table follows the enum
        if (!t.icon.isEmpty()) {
            EXPECT_TRUE(QFile::exists(u":/icons/"_s + t.icon + u".svg"_s)) << qPrintable(t.icon);
        }
        if (!t.hint.isEmpty()) {
            EXPECT_FALSE(t.icon.isEmpty()) << "a toolbar button without a picture: " << qPrintable(t.handler);
        }
    }
}

// Through the whole program start: the settings dialog and the report host enable their
// commands; the rest waits for its subsystem.
TEST_F(MainWindowTest, OnlyBuiltCommandsAreEnabledEverywhere)
{
    MessageRecorder messages;
    Program program(messages);
    TF_main &w = program.mainWindow();
    const QList<Cmd> enabled = {Cmd::selectall, Cmd::exit,         Cmd::bkom,
                                Cmd::bpr,       Cmd::bpra,         Cmd::bsz,
                                Cmd::bao,       Cmd::param,        Cmd::help,
                                Cmd::about,     Cmd::sotr,         Cmd::prof,
                                Cmd::otdel,     Cmd::punkt,        Cmd::org,
                                Cmd::cel,       Cmd::tema,         Cmd::gur,
                                Cmd::svod,      Cmd::kwithout,     Cmd::copy,
                                Cmd::backup,    Cmd::find,         Cmd::exportList,
                                Cmd::importRef, Cmd::moveToServer, Cmd::exportToFolder,
                                Cmd::nomer,     Cmd::checkcopy,    Cmd::norm,
                                Cmd::kalend,    Cmd::podotch};
    for (const CommandText &t : commandTexts()) {
        const bool expected = enabled.contains(t.id);
        EXPECT_EQ(w.commands().action(t.id)->isEnabled(), expected) << qPrintable(t.handler);
        EXPECT_EQ(w.commands().popupAction(t.id)->isEnabled(), expected) << qPrintable(t.handler);
    }
    // Switching one on switches its pop-up twin too.
    w.commands().setAvailable(Cmd::kor, true);
    EXPECT_TRUE(w.commands().popupAction(Cmd::kor)->isEnabled());
    EXPECT_NE(w.commands().popupAction(Cmd::kor), w.commands().action(Cmd::kor));
    w.close();
}

// Each reference command names its list in ref_kind, opens the dialog owned by the main window
// and afterwards refills only what the main window shows of that list: CB1 after the
// destinations, CB2 after the organisations. The dialog here adds a row to every list, as a
// user would; a pick-list that is refilled then offers it.
TEST_F(MainWindowTest, ReferenceCommandsSetRefKindAndRefreshTheirPickLists)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    RefbookCommands &refs = partOf<RefbookCommands>(w);
    const QList<Cmd> refCmds = {Cmd::sotr, Cmd::prof, Cmd::otdel, Cmd::punkt, Cmd::org, Cmd::cel, Cmd::tema};

    int opened = 0;
    RefKind openedKind = RefKind{};
    QWidget *openedOwner = nullptr;
    refs.setDialogOpener([&](RefKind kind, QWidget *owner) {
        ++opened;
        openedKind = kind;
        openedOwner = owner;
        for (TableId id : {TableId::Punkt, TableId::Org, TableId::Cel, TableId::Tema}) {
            MemTable &t = w.tables().table(id);
            t.append();
            t.setString(u"naim", u"Запись %1"_s.arg(opened));
            ASSERT_TRUE(t.post());
        }
    });
    for (Cmd id : refCmds) {
        EXPECT_TRUE(w.commands().action(id)->isEnabled()) << qPrintable(commandText(id).handler);
    }

    struct Case
    {
        Cmd cmd;
        RefKind kind;
        bool cb1, cb2; // refilled afterwards
    };
    const Case cases[] = {
        {Cmd::sotr, RefKind::Sotr, false, false},   {Cmd::prof, RefKind::Prof, false, false},
        {Cmd::otdel, RefKind::Otdel, false, false}, {Cmd::punkt, RefKind::Punkt, true, false},
        {Cmd::org, RefKind::Org, false, true},      {Cmd::cel, RefKind::Cel, false, false},
        {Cmd::tema, RefKind::Tema, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(commandText(c.cmd).handler));
        const int cb1 = controls(w).CB1->count(), cb2 = controls(w).CB2->count(), cb3 = controls(w).CB3->count(),
                  cb4 = controls(w).CB4->count();
        const int before = opened;
        w.commands().action(c.cmd)->trigger();
        ASSERT_EQ(opened, before + 1);
        EXPECT_EQ(openedKind, c.kind);
        EXPECT_EQ(refs.ref_kind(), c.kind);
        EXPECT_EQ(openedOwner, &w);
        EXPECT_EQ(controls(w).CB1->count(), c.cb1 ? w.tables().kbm_punkt.recordCount() : cb1);
        EXPECT_EQ(controls(w).CB2->count(), c.cb2 ? w.tables().kbm_org.recordCount() : cb2);
        EXPECT_EQ(controls(w).CB3->count(), cb3); // purposes are refilled by their writes
        EXPECT_EQ(controls(w).CB4->count(), cb4); // topics by the topics dialog
    }
    EXPECT_EQ(controls(w).CB1->itemText(controls(w).CB1->count() - 1), u"Запись 4"_s);

    refs.setDialogOpener({});
    for (Cmd id : refCmds) {
        EXPECT_FALSE(w.commands().action(id)->isEnabled()) << qPrintable(commandText(id).handler);
    }
}

TEST_F(MainWindowTest, SelectAllSelectsEveryTripRowFromMenuPopupAndToolbar)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    for (int i = 0; i < 3; ++i)
        new QTreeWidgetItem(controls(w).LV2, QStringList{u"Иванов И.И. %1"_s.arg(i)});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *bar = w.findChild<QToolBar *>(u"ToolBar1"_s);
    ASSERT_TRUE(bar);
    QList<std::function<void()>> ways = {
        [&] { w.commands().action(Cmd::selectall)->trigger(); },
        [&] { w.commands().popupAction(Cmd::selectall)->trigger(); },
        [&] { QTest::mouseClick(bar->widgetForAction(w.commands().action(Cmd::selectall)), Qt::LeftButton); },
    };
    for (const auto &way : ways) {
        controls(w).LV2->clearSelection();
        way();
        EXPECT_EQ(controls(w).LV2->selectedItems().size(), 3);
    }
    w.close();
}

TEST_F(MainWindowTest, ControlsHaveTheirNamesAndTripListItsColumns)
{
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    for (const char *name : {"LV1",     "LV2",      "Edit_sotr",     "Edit_tn",       "Edit_prof",     "Edit_otdel",
                             "Edit_pr", "Edit_kom", "SpeedButton25", "SpeedButton30", "CB1",           "CB2",
                             "CB3",     "CB4",      "SpeedButton3",  "SB10",          "SpeedButton19", "SB12",
                             "SE1",     "DTP1",     "DTP2",          "DTP3",          "SpeedButton17"})
        EXPECT_TRUE(w.findChild<QWidget *>(QString::fromLatin1(name))) << name;
    for (QLineEdit *e : {controls(w).Edit_sotr, controls(w).Edit_tn, controls(w).Edit_prof, controls(w).Edit_otdel})
        EXPECT_TRUE(e->isReadOnly()) << qPrintable(e->objectName());
    EXPECT_FALSE(controls(w).Edit_pr->isReadOnly());
    EXPECT_FALSE(controls(w).CB1->isEditable());
    EXPECT_FALSE(controls(w).CB2->isEditable());
    EXPECT_TRUE(controls(w).CB3->isEditable());
    EXPECT_TRUE(controls(w).CB4->isEditable());
    EXPECT_EQ(controls(w).SE1->minimum(), 1);
    EXPECT_EQ(controls(w).SE1->maximum(), 31);

    const QStringList headers = {u"Фамилия, И.О."_s, u"Дата начала"_s, u"Дата окончания"_s, u"Место командирования"_s,
                                 u"Сумма"_s,         u"Дата отч."_s,   u"№ командир."_s};
    ASSERT_EQ(controls(w).LV2->columnCount(), headers.size());
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(controls(w).LV2->headerItem()->text(i), headers[i]);
    EXPECT_EQ(controls(w).LV2->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(controls(w).LV1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(controls(w).LV1->isHeaderHidden());
}

} // namespace
} // namespace trv::test

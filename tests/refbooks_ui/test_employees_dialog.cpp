// TF_fio driven through its widgets: the list, the fields, the check, the state table of add,
// change, delete and leaving, and the longest values.
#include "platform/text.h"
#include "refbooks/employees_dialog.h"
#include "tests/refbooks_ui/dialog_driver.h"
#include "tests/support/controls.h"
#include "tests/support/table_announcements.h"

#include <QLabel>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class EmployeesDialog : public DialogTest<TF_fio>
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        put(TableId::Prof, u"dolgn"_s, {u"Инженер"_s, u"Слесарь"_s, u"Бухгалтер"_s});
        put(TableId::Otdel, u"otdel"_s, {u"ОГТ"_s, u"Цех № 3"_s});
        employee({u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"0042"_s, u"Слесарь"_s, u"Цех № 3"_s});
        employee({u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s});
        employee({u"Сидоров С.С."_s, u"Сидоров Семен Семенович"_s, u"5"_s, u"Бухгалтер"_s, u"ОГТ"_s});
    }

    void employee(const Tsotr &s)
    {
        MemTable &t = tables.kbm_sotr;
        t.append();
        t.setString(u"fiokr", s.fiokr);
        t.setString(u"fio", s.fio);
        t.setString(u"tabn", s.tabn);
        t.setString(u"dolgn", s.dolgn);
        t.setString(u"otdel", s.otdel);
        ASSERT_TRUE(t.post());
    }
    std::optional<Tsotr> stored(const QString &fiokr)
    {
        Tsotr probe;
        if (!find_sotr(tables, probe, fiokr))
            return std::nullopt;
        return probe;
    }

    void open()
    {
        dlg = std::make_unique<TF_fio>(tables, messages, cur_sotr);
        show();
    }
    // Types a whole employee into the fields (after "Добавить" or "Изменить").
    void fill(const Tsotr &s)
    {
        type(edit("Edit1"), s.fiokr);
        type(edit("Edit2"), s.fio);
        type(edit("Edit_tn"), s.tabn);
        if (!s.dolgn.isEmpty())
            pick(w<QComboBox>("CB_prof"), s.dolgn);
        if (!s.otdel.isEmpty())
            pick(w<QComboBox>("CB_otdel"), s.otdel);
    }
    bool fieldsReadOnly() const
    {
        return edit("Edit1")->isReadOnly() && edit("Edit2")->isReadOnly() && edit("Edit_tn")->isReadOnly();
    }
    QStringList shownFields() const
    {
        return {edit("Edit1")->text(), edit("Edit2")->text(), edit("Edit_tn")->text(),
                w<QComboBox>("CB_prof")->currentText(), w<QComboBox>("CB_otdel")->currentText()};
    }

    Tsotr cur_sotr;
    TableAnnouncements heard{tables}; // the main window rebuilds LV1 on the employees
};

const Tsotr kNew{u"Кузнецов К.К."_s, u"Кузнецов Кирилл Константинович"_s, u"77"_s, u"Инженер"_s, u"ОГТ"_s};

TEST_F(EmployeesDialog, OpensWithTheSortedListAndNothingShown)
{
    open();
    EXPECT_EQ(dlg->windowTitle(), u"Ведение данных о сотрудниках"_s);
    EXPECT_EQ(dlg->property("helpContext").toInt(), 11);
    EXPECT_EQ(QApplication::focusWidget(), w<QPushButton>("Btn_add"));
    EXPECT_EQ(lines(), (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s, u"Сидоров С.С."_s}));
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_TRUE(list()->isHeaderHidden());
    EXPECT_EQ(shownFields(), (QStringList{{}, {}, {}, {}, {}}));
    EXPECT_TRUE(fieldsReadOnly());
    EXPECT_EQ(w<QComboBox>("CB_prof")->count(), 3);
    EXPECT_EQ(w<QComboBox>("CB_otdel")->count(), 2);
    EXPECT_FALSE(w<QComboBox>("CB_prof")->isEditable());
    // Never smaller than what it holds; the clerk may enlarge it (and it opens so again).
    EXPECT_EQ(dlg->minimumSize(), dlg->minimumSizeHint());
    EXPECT_GT(dlg->maximumWidth(), dlg->minimumWidth());
    QStringList labels;
    for (const QLabel *l : dlg->findChildren<QLabel *>())
        labels << l->text();
    for (const QString &t :
         {u"Фамилия, И.,О."_s, u"Сотрудник"_s, u"(фамилия, имя ,отчество полностью)"_s, u"Табельный номер"_s,
          u"Наименование профессии (должности)"_s, u"Cтруктурное подразделение"_s})
        EXPECT_TRUE(labels.contains(t)) << qPrintable(t);
}

// Tab goes down the list's column, then down the employee's: «Сохранить» right after the
// department.
TEST_F(EmployeesDialog, TabGoesDownTheFieldsToSave)
{
    open();
    QTest::mouseClick(w<QPushButton>("Btn_add"), Qt::LeftButton);
    EXPECT_EQ(test::tabWalk(w<QWidget>("Edit1"), 6).toStdString(),
              "Edit1 Edit2 Edit_tn CB_prof CB_otdel Btn_save Btn_exit");
    EXPECT_EQ(test::tabWalk(w<QWidget>("LV"), 2).toStdString(), "LV Btn_add btn_kor");
}

TEST_F(EmployeesDialog, SelectingShowsTheEmployeeReadOnlyWithExactPicks)
{
    // A profession deleted since: the pick-list shows no entry, and a change then fails the check.
    employee({u"Орлов О.О."_s, u"Орлов Олег Олегович"_s, u"9"_s, u"Токарь"_s, u"огт"_s});
    open();
    clickLine(u"Петров П.П."_s);
    EXPECT_EQ(shownFields(),
              (QStringList{u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"0042"_s, u"Слесарь"_s, u"Цех № 3"_s}));
    EXPECT_EQ(cur_sotr.fiokr, u"Петров П.П."_s);
    EXPECT_TRUE(fieldsReadOnly());

    clickLine(u"Орлов О.О."_s);
    EXPECT_EQ(w<QComboBox>("CB_prof")->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>("CB_otdel")->currentIndex(), -1); // "огт" is not "ОГТ"
    click("btn_kor");
    EXPECT_FALSE(fieldsReadOnly());
    click("Btn_save");
    EXPECT_EQ(texts(), QStringList{u"Не все данные введены! Сохранение не будет выполнено. Не заполнено поле "
                                   u"«Наименование профессии (должности)»."_s});
    EXPECT_EQ(QApplication::focusWidget(), w<QComboBox>("CB_prof")) << "the cursor goes into the empty field";
    EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
    EXPECT_EQ(dlg->editMode(), EditMode::Change);
    EXPECT_EQ(tables.isChanged(TableId::Sotr), false);
}

// Adding: what the list and the table hold afterwards.
struct AddCase
{
    const char *name;
    Tsotr typed;
    bool added;   // a new row and line
    bool message; // the check's message (and the add stays pending)
    QString said; // what the clerk is told otherwise; with the message, the empty field it names
};

void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.name;
}

class EmployeesAdd : public EmployeesDialog, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(EmployeesAdd, AddsOrSkips)
{
    const AddCase &c = GetParam();
    open();
    clickLine(u"Иванов И.И."_s);
    click("Btn_add");
    EXPECT_EQ(shownFields(), (QStringList{{}, {}, {}, {}, {}}));
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit1"));
    EXPECT_FALSE(fieldsReadOnly());
    fill(c.typed);
    click("Btn_save");

    EXPECT_EQ(texts(), c.message          ? QStringList{u"Не все данные введены! Сохранение не будет выполнено. Не заполнено "
                                               u"поле «"_s +
                                               c.said + u"»."_s}
                       : c.said.isEmpty() ? QStringList{}
                                          : QStringList{c.said});
    if (c.message) {
        // The cursor goes into the field the message names.
        const QHash<QString, QString> fieldOf = {{u"Фамилия, И.,О."_s, u"Edit1"_s},
                                                 {u"Сотрудник"_s, u"Edit2"_s},
                                                 {u"Табельный номер"_s, u"Edit_tn"_s},
                                                 {u"Наименование профессии (должности)"_s, u"CB_prof"_s},
                                                 {u"Структурное подразделение"_s, u"CB_otdel"_s}};
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), fieldOf.value(c.said));
    }
    EXPECT_EQ(dlg->editMode(), c.message ? EditMode::Add : EditMode::None);
    EXPECT_EQ(fieldsReadOnly(), !c.message);
    EXPECT_EQ(tables.kbm_sotr.recordCount(), c.added ? 4 : 3);
    EXPECT_EQ(tables.isChanged(TableId::Sotr), c.added);
    EXPECT_EQ(lines().size(), c.added ? 4 : 3);
    if (c.added) {
        EXPECT_EQ(stored(c.typed.fiokr), c.typed); // blanks and leading zeros as typed
        EXPECT_EQ(selectedLine(), c.typed.fiokr);
        EXPECT_EQ(cur_sotr, c.typed);
        EXPECT_EQ(QApplication::focusWidget(), w<QPushButton>("Btn_add"));
        QStringList sorted = lines();
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
        EXPECT_EQ(lines(), sorted);
    }
}

Tsotr with(Tsotr s, const std::function<void(Tsotr &)> &edit)
{
    edit(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    StateTable, EmployeesAdd,
    ::testing::Values(
        AddCase{"New", kNew, true, false, {}},
        AddCase{"ExactDuplicateIsSaid", with(kNew, [](Tsotr &s) { s.fiokr = u"Петров П.П."_s; }), false, false,
                u"Сотрудник «Петров П.П.» уже есть в справочнике."_s},
        AddCase{"OtherCapitalsAreAnotherEmployee",
                with(kNew, [](Tsotr &s) { s.fiokr = u"петров П.П."_s; }),
                true,
                false,
                {}},
        AddCase{"BlanksAroundTheShortNameKept",
                with(kNew, [](Tsotr &s) { s.fiokr = u"  Кузнецов К.К. "_s; }),
                true,
                false,
                {}},
        AddCase{"LeadingZerosKept", with(kNew, [](Tsotr &s) { s.tabn = u"007"_s; }), true, false, {}},
        AddCase{"NoShortName", with(kNew, [](Tsotr &s) { s.fiokr = u"   "_s; }), false, true, u"Фамилия, И.,О."_s},
        AddCase{"NoFullName", with(kNew, [](Tsotr &s) { s.fio.clear(); }), false, true, u"Сотрудник"_s},
        AddCase{"NoNumber", with(kNew, [](Tsotr &s) { s.tabn.clear(); }), false, true, u"Табельный номер"_s},
        AddCase{"NoProfession", with(kNew, [](Tsotr &s) { s.dolgn.clear(); }), false, true,
                u"Наименование профессии (должности)"_s},
        AddCase{"NoDepartment", with(kNew, [](Tsotr &s) { s.otdel.clear(); }), false, true,
                u"Структурное подразделение"_s}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(EmployeesDialog, ChangeRenamesInPlaceOrSkipsANameAnotherHas)
{
    open();
    clickLine(u"Петров П.П."_s);
    click("btn_kor");
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit1"));
    EXPECT_EQ(shownFields()[1], u"Петров Петр Петрович"_s); // the shown values, editable
    type(edit("Edit1"), u"Абрамов А.А."_s);
    pick(w<QComboBox>("CB_prof"), u"Инженер"_s);
    click("Btn_save");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(lines(), (QStringList{u"Абрамов А.А."_s, u"Иванов И.И."_s, u"Сидоров С.С."_s}));
    EXPECT_EQ(selectedLine(), u"Абрамов А.А."_s);
    EXPECT_FALSE(stored(u"Петров П.П."_s));
    const Tsotr renamed{u"Абрамов А.А."_s, u"Петров Петр Петрович"_s, u"0042"_s, u"Инженер"_s, u"Цех № 3"_s};
    EXPECT_EQ(stored(u"Абрамов А.А."_s), renamed);
    EXPECT_EQ(cur_sotr, renamed);
    EXPECT_TRUE(fieldsReadOnly());
    EXPECT_EQ(dlg->editMode(), EditMode::None);

    // A rename to a short name another employee has: nothing written, and the clerk is told.
    EXPECT_TRUE(tables.SaveChangedTables(730).isEmpty());
    clickLine(u"Сидоров С.С."_s);
    click("btn_kor");
    type(edit("Edit1"), u"Иванов И.И."_s);
    type(edit("Edit2"), u"Другой"_s);
    click("Btn_save");
    EXPECT_EQ(texts(), QStringList{u"Сотрудник «Иванов И.И.» уже есть в справочнике."_s});
    EXPECT_EQ(lines(), (QStringList{u"Абрамов А.А."_s, u"Иванов И.И."_s, u"Сидоров С.С."_s}));
    EXPECT_EQ(stored(u"Иванов И.И."_s)->fio, u"Иванов Иван Иванович"_s);
    EXPECT_EQ(stored(u"Сидоров С.С."_s)->fio, u"Сидоров Семен Семенович"_s);
    EXPECT_FALSE(tables.isChanged(TableId::Sotr));
    EXPECT_EQ(cur_sotr.fiokr, u"Сидоров С.С."_s); // the shown employee is still the stored one
    EXPECT_EQ(dlg->editMode(), EditMode::None);
}

TEST_F(EmployeesDialog, DeleteAsksAndSelectsTheFirstLine)
{
    open();
    click("Btn_del"); // no line selected: nothing
    EXPECT_TRUE(messages.empty());

    clickLine(u"Петров П.П."_s);
    messages.answer(false);
    click("Btn_del");
    EXPECT_EQ(texts(), QStringList{u"Удаляется запись. Вы уверены?\n«Петров П.П.»"_s});
    EXPECT_EQ(messages.last().icon, MessageIcon::Question);
    EXPECT_EQ(lines().size(), 3);
    EXPECT_EQ(dlg->editMode(), EditMode::None);

    messages.answer(true);
    click("Btn_del");
    EXPECT_EQ(lines(), (QStringList{u"Иванов И.И."_s, u"Сидоров С.С."_s}));
    EXPECT_FALSE(stored(u"Петров П.П."_s));
    EXPECT_TRUE(tables.isChanged(TableId::Sotr));
    EXPECT_EQ(selectedLine(), u"Иванов И.И."_s);
    EXPECT_EQ(shownFields()[0], u"Иванов И.И."_s);
    EXPECT_EQ(cur_sotr.fiokr, u"Иванов И.И."_s);

    // While an add is pending the button does nothing.
    click("Btn_add");
    clickLine(u"Иванов И.И."_s); // shown read-only; the add stays pending
    EXPECT_TRUE(fieldsReadOnly());
    EXPECT_EQ(shownFields()[0], u"Иванов И.И."_s);
    messages.clear();
    click("Btn_del");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg->editMode(), EditMode::Add);
    click("Btn_save"); // the shown employee is there already: skipped
    EXPECT_EQ(lines().size(), 2);

    // The last ones: an empty list, empty fields, nobody shown.
    for (int i = 0; i < 2; ++i) {
        clickLine(lines().first());
        messages.answer(true);
        click("Btn_del");
    }
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(shownFields(), (QStringList{{}, {}, {}, {}, {}}));
    EXPECT_TRUE(cur_sotr.fiokr.isEmpty());
    EXPECT_EQ(tables.kbm_sotr.recordCount(), 0);
}

// Leaving by "Выход", by the window frame and by Escape.
struct LeaveCase
{
    const char *name;
    std::function<void(TF_fio &)> leave;
    bool pending; // an add typed before leaving
    bool answer;  // to "Не сохранены проведенные изменения. Сохранить?"
    bool added;
};

void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class EmployeesLeave : public EmployeesDialog, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(EmployeesLeave, AsksOnlyWithSomethingPending)
{
    const LeaveCase &c = GetParam();
    open();
    if (c.pending) {
        click("Btn_add");
        fill(kNew);
    } else {
        clickLine(u"Иванов И.И."_s);
        messages.answer(false);
        click("Btn_del"); // answered No: nothing pending afterwards
        messages.clear();
    }
    messages.answer(c.answer);
    c.leave(*dlg);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(texts(), c.pending ? QStringList{u"Не сохранены проведенные изменения. Сохранить?"_s} : QStringList{});
    EXPECT_EQ(stored(kNew.fiokr).has_value(), c.added);
    EXPECT_EQ(stored(kNew.fiokr), c.added ? std::optional<Tsotr>(kNew) : std::nullopt);
    EXPECT_EQ(heard.count(TableId::Sotr), c.added ? 1 : 0);
}

void byExit(TF_fio &d)
{
    QTest::mouseClick(d.findChild<QPushButton *>(u"Btn_exit"_s), Qt::LeftButton);
}
void byFrame(TF_fio &d)
{
    d.close();
}
void byEscape(TF_fio &d)
{
    QTest::keyClick(&d, Qt::Key_Escape);
}

INSTANTIATE_TEST_SUITE_P(StateTable, EmployeesLeave,
                         ::testing::Values(LeaveCase{"ExitYes", byExit, true, true, true},
                                           LeaveCase{"ExitNo", byExit, true, false, false},
                                           LeaveCase{"ExitNothingPending", byExit, false, true, false},
                                           LeaveCase{"FrameYes", byFrame, true, true, true},
                                           LeaveCase{"FrameNo", byFrame, true, false, false},
                                           LeaveCase{"EscapeYes", byEscape, true, true, true}),
                         [](const auto &tc) { return std::string(tc.param.name); });

// Typed, unsaved values are never dropped without the clerk's word: before a second
// "Добавить", "Изменить" or another line replaces them, the dialog asks as "Выход" does. Yes
// saves them (a failing check keeps them, still pending), No drops them; with nothing typed
// nothing is asked.
struct SettleCase
{
    const char *name;
    enum Then { Add, Change, Line } then;
    bool typed;    // a whole employee typed after "Добавить" (else nothing typed)
    bool complete; // what was typed passes the check
    bool yes;      // the answer to the question
};

void PrintTo(const SettleCase &c, std::ostream *os)
{
    *os << c.name;
}

class EmployeesSettle : public EmployeesDialog, public ::testing::WithParamInterface<SettleCase>
{
};

TEST_P(EmployeesSettle, TypedValuesAreKeptUntilTheClerkSays)
{
    const SettleCase &c = GetParam();
    const QString unsaved = u"Не сохранены проведенные изменения. Сохранить?"_s;
    const QString incomplete = u"Не все данные введены! Сохранение не будет выполнено."_s;
    open();
    clickLine(u"Петров П.П."_s);
    click("Btn_add");
    if (c.typed && c.complete)
        fill(kNew);
    else if (c.typed)
        type(edit("Edit1"), kNew.fiokr); // the check fails: four fields are empty
    const QStringList typed = shownFields();
    messages.answer(c.yes);
    switch (c.then) {
    case SettleCase::Add:
        click("Btn_add");
        break;
    case SettleCase::Change:
        click("btn_kor");
        break;
    case SettleCase::Line:
        clickLine(u"Иванов И.И."_s);
        break;
    }

    QStringList asked;
    if (c.typed)
        asked << unsaved;
    if (c.typed && c.yes && !c.complete)
        asked << incomplete;
    // The incomplete card's message goes on to name the first empty field.
    const QStringList said = texts();
    ASSERT_EQ(said.size(), asked.size()) << said.join(u" | "_s).toStdString();
    for (qsizetype i = 0; i < said.size(); ++i)
        EXPECT_TRUE(said[i].startsWith(asked[i])) << said[i].toStdString();
    if (c.typed && c.yes && !c.complete) {
        EXPECT_TRUE(said.last().contains(u"Не заполнено поле «"_s)) << said.last().toStdString();
    }
    const bool saved = c.typed && c.yes && c.complete;
    EXPECT_EQ(stored(kNew.fiokr).has_value(), saved);
    EXPECT_EQ(lines().contains(kNew.fiokr), saved);
    if (c.typed && c.yes && !c.complete) {
        EXPECT_EQ(shownFields(), typed) << "kept as typed";
        EXPECT_FALSE(fieldsReadOnly());
        EXPECT_EQ(dlg->editMode(), EditMode::Add);
        if (c.then == SettleCase::Line) {
            EXPECT_TRUE(selectedLine().isEmpty()) << "the clicked line is not taken";
        }
        return;
    }
    const QStringList empty = {QString(), QString(), QString(), QString(), QString()};
    const QStringList petrov = {u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"0042"_s, u"Слесарь"_s, u"Цех № 3"_s};
    const QStringList ivanov = {u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s};
    switch (c.then) {
    case SettleCase::Add:
        EXPECT_EQ(shownFields(), empty);
        EXPECT_EQ(dlg->editMode(), EditMode::Add);
        EXPECT_EQ(selectedLine(), u"Петров П.П."_s);
        break;
    case SettleCase::Change:
        EXPECT_EQ(shownFields(), petrov);
        EXPECT_FALSE(fieldsReadOnly());
        EXPECT_EQ(dlg->editMode(), EditMode::Change);
        EXPECT_EQ(selectedLine(), u"Петров П.П."_s);
        break;
    case SettleCase::Line:
        EXPECT_EQ(shownFields(), ivanov);
        EXPECT_TRUE(fieldsReadOnly());
        EXPECT_EQ(dlg->editMode(), c.typed ? EditMode::None : EditMode::Add);
        EXPECT_EQ(selectedLine(), u"Иванов И.И."_s);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(StateTable, EmployeesSettle,
                         ::testing::Values(SettleCase{"SecondAddNo", SettleCase::Add, true, true, false},
                                           SettleCase{"SecondAddYes", SettleCase::Add, true, true, true},
                                           SettleCase{"SecondAddYesIncomplete", SettleCase::Add, true, false, true},
                                           SettleCase{"SecondAddNothingTyped", SettleCase::Add, false, false, false},
                                           SettleCase{"ChangeNo", SettleCase::Change, true, true, false},
                                           SettleCase{"ChangeYes", SettleCase::Change, true, true, true},
                                           SettleCase{"ChangeYesIncomplete", SettleCase::Change, true, false, true},
                                           SettleCase{"LineNo", SettleCase::Line, true, true, false},
                                           SettleCase{"LineYes", SettleCase::Line, true, true, true},
                                           SettleCase{"LineYesIncomplete", SettleCase::Line, true, false, true},
                                           SettleCase{"LineNothingTyped", SettleCase::Line, false, false, false}),
                         [](const auto &tc) { return std::string(tc.param.name); });

// A change typed into the fields is not lost to a click on the line being changed either.
TEST_F(EmployeesDialog, AChangeTypedIsAskedAboutBeforeItsLineIsShownAgain)
{
    open();
    clickLine(u"Иванов И.И."_s);
    click("btn_kor");
    type(edit("Edit2"), u"Иванов Игорь Иванович"_s);
    messages.answer(true);
    clickLine(u"Сидоров С.С."_s);
    EXPECT_EQ(texts(), QStringList{u"Не сохранены проведенные изменения. Сохранить?"_s});
    ASSERT_TRUE(stored(u"Иванов И.И."_s));
    EXPECT_EQ(stored(u"Иванов И.И."_s)->fio, u"Иванов Игорь Иванович"_s);
    EXPECT_EQ(selectedLine(), u"Сидоров С.С."_s);
    EXPECT_EQ(edit("Edit2")->text(), u"Сидоров Семен Семенович"_s);

    // Opened for a change and left as shown: nothing is asked.
    messages.clear();
    click("btn_kor");
    clickLine(u"Петров П.П."_s);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(edit("Edit1")->text(), u"Петров П.П."_s);
}

TEST_F(EmployeesDialog, ExitYesWithAFailingCheckShowsItsMessageAndCloses)
{
    open();
    click("Btn_add");
    type(edit("Edit1"), u"Кузнецов К.К."_s);
    messages.answer(true);
    click("Btn_exit");
    EXPECT_EQ(texts(), (QStringList{u"Не сохранены проведенные изменения. Сохранить?"_s,
                                    u"Не все данные введены! Сохранение не будет выполнено. Не заполнено поле "
                                    u"«Сотрудник»."_s}));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(tables.kbm_sotr.recordCount(), 3);
    EXPECT_EQ(heard.count(TableId::Sotr), 0);
}

TEST_F(EmployeesDialog, EnterMovesOnAndTheNumberTakesDigitsOnly)
{
    open();
    click("Btn_add");
    QTest::keyClick(edit("Edit1"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit2"));
    QTest::keyClick(edit("Edit2"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit_tn"));
    type(edit("Edit_tn"), u"0a1-2 3б4567890"_s);
    EXPECT_EQ(edit("Edit_tn")->text(), u"012345678"_s); // digits only, at most 9
    type(edit("Edit1"), u"Иванов-Петровский-Сидоренко Ю.Ю. лишнее"_s);
    EXPECT_EQ(edit("Edit1")->text().size(), 30);
    type(edit("Edit2"), u"Иванов \u2605"_s); // a character the table files cannot hold
    EXPECT_EQ(edit("Edit2")->text(), u"Иванов "_s);
}

// The longest values each field can hold are shown whole.
TEST_F(EmployeesDialog, LongestValuesAreShownWhole)
{
    const Tsotr longest{u"Засядько-Белозерцев В.Ю. мл."_s.leftJustified(30, u'.'),
                        u"Константинопольская-Преображенская Александра Вячеславовна"_s.leftJustified(60, u'.'),
                        u"123456789"_s,
                        u"Ведущий инженер-конструктор отдела главного конструктора по спецтехнике"_s.left(70),
                        u"Управление материально-технического снабжения, склад № 12"_s.left(50)};
    ASSERT_EQ(longest.fiokr.size(), 30);
    ASSERT_EQ(longest.fio.size(), 60);
    put(TableId::Prof, u"dolgn"_s, {longest.dolgn});
    put(TableId::Otdel, u"otdel"_s, {longest.otdel});
    employee(longest);
    open();
    clickLine(longest.fiokr);
    for (const char *name : {"Edit1", "Edit2", "Edit_tn"})
        EXPECT_TRUE(fitsWhole(edit(name))) << name;
    for (const char *name : {"CB_prof", "CB_otdel"}) {
        auto *cb = w<PickComboBox>(name);
        EXPECT_EQ(cb->shownText(), cb->currentText()) << name;
        EXPECT_TRUE(cb->toolTip().isEmpty()) << name;
    }
    QTreeWidget *lv = list();
    QTreeWidgetItem *item = lv->findItems(longest.fiokr, Qt::MatchExactly).first();
    EXPECT_LE(lv->fontMetrics().horizontalAdvance(longest.fiokr) + 8, lv->visualItemRect(item).width());
}

} // namespace
} // namespace trv::test

// TF_kor driven through its widgets for the five kinds: captions and labels, the combo box
// turning editable, the state table of add, change, delete and leaving, and long entries.
#include "refbooks/list_dialog.h"
#include "refbooks/pick_lists.h"
#include "refbooks/ref_ops.h"
#include "tests/refbooks_ui/dialog_driver.h"
#include "tests/support/table_announcements.h"

#include <QClipboard>
#include <QFrame>
#include <QLabel>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class ListDialog : public DialogTest<TF_kor>
{
protected:
    void open(RefKind ref_kind, const QStringList &rows = {u"Владимир"_s, u"Казань"_s, u"Москва"_s, u"Тверь"_s})
    {
        const RefListKind *kind = refListKind(ref_kind);
        ASSERT_TRUE(kind);
        kind_ = kind;
        put(kind->table, kind->field, rows);
        dlg = std::make_unique<TF_kor>(tables, messages, *kind);
        show();
    }
    PickComboBox *cb() const { return w<PickComboBox>("CB"); }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < cb()->count(); ++i)
            out << cb()->itemText(i);
        return out;
    }
    QStringList stored() { return column(kind_->table, kind_->field); }
    // Types characters where the cursor is, without emptying the field first.
    static void keys(QWidget *field, const QString &text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void typeIntoCombo(const QString &text)
    {
        ASSERT_TRUE(cb()->isEditable());
        type(cb()->lineEdit(), text);
    }

    const RefListKind *kind_ = nullptr;
    QComboBox CB3; // the main window's purposes, following the announcements as the main window's do
    TableAnnouncements follow{tables, [this](TableId id) {
                                  if (id == TableId::Cel)
                                      fill_cel(tables, &CB3);
                              }};
};

struct KindCase
{
    RefKind ref_kind;
    QString caption;
    QString label;
};

TEST_F(ListDialog, EachKindHasItsCaptionLabelAndList)
{
    const KindCase kinds[] = {
        {RefKind::Punkt, u"Ведение данных о пунктах назначения"_s, u"Пункт назначения"_s},
        {RefKind::Org, u"Ведение данных об организациях"_s, u"Организация"_s},
        {RefKind::Cel, u"Ведение данных о целях командирования"_s, u"Цель командирования"_s},
        {RefKind::Prof, u"Ведение данных о профессиях (должностях)"_s, u"Профессия (должность)"_s},
        {RefKind::Otdel, u"Ведение данных о структурных подразделениях"_s, u"Подразделение"_s},
    };
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(int(k.ref_kind));
        open(k.ref_kind, {u"Бета"_s, u"альфа"_s, u"Альфа"_s});
        EXPECT_EQ(dlg->windowTitle(), k.caption);
        EXPECT_EQ(w<QLabel>("lab")->text(), k.label);
        EXPECT_EQ(dlg->property("helpContext").toInt(), 10);
        EXPECT_EQ(QApplication::focusWidget(), w<QPushButton>("Btn_add"));
        EXPECT_EQ(entries(), stored()); // in the table's order
        EXPECT_EQ(entries().size(), 3);
        EXPECT_FALSE(cb()->isEditable());
        EXPECT_EQ(cb()->currentIndex(), -1);
        // Never smaller than what it holds; the clerk may enlarge it (and it opens so again).
        EXPECT_EQ(dlg->minimumSize(), dlg->minimumSizeHint());
        EXPECT_GT(dlg->maximumWidth(), dlg->minimumWidth());
        // The combo box 10 pixels right of the label, its right edge 5 pixels inside the panel.
        const QRect lab = w<QLabel>("lab")->geometry();
        const QRect box = cb()->geometry();
        EXPECT_EQ(box.left(), lab.right() + 1 + 10);
        EXPECT_EQ(w<QFrame>("Panel1")->width() - (box.right() + 1), 5);
        QStringList buttons;
        for (const char *b : {"Btn_add", "btn_kor", "Btn_del", "Btn_save", "Btn_exit"})
            buttons << w<QPushButton>(b)->text();
        EXPECT_EQ(buttons, (QStringList{u"Добавить"_s, u"Изменить"_s, u"Удалить"_s, u"Сохранить"_s, u"Выход"_s}));
        dlg.reset();
        for (TableId id : {TableId::Punkt, TableId::Org, TableId::Cel, TableId::Prof, TableId::Otdel})
            tables.table(id).emptyTable();
    }
}

class ListStates;

// One run of the dialog on the destinations: what the user does, then what the list, the
// combo box and the table hold.
struct Case
{
    const char *name;
    std::function<void(ListStates &)> act;
    QStringList list;  // the entries afterwards
    QStringList table; // the rows afterwards
    QStringList shown; // messages
    bool editable = false;
    QString text;        // the combo box's text afterwards
    bool changed = true; // the change flag
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class ListStates : public ListDialog, public ::testing::WithParamInterface<Case>
{
public:
    // Public steps for the case table.
    void add(const QString &text)
    {
        click("Btn_add");
        EXPECT_EQ(QApplication::focusWidget(), cb()); // the text field's focus goes through the box
        typeIntoCombo(text);
        click("Btn_save");
        EXPECT_EQ(QApplication::focusWidget(), w<QPushButton>("Btn_add"));
    }
    void choose(const QString &text) { pick(cb(), text); }
    void change(const QString &from, const QString &to)
    {
        choose(from);
        click("btn_kor");
        EXPECT_EQ(cb()->currentText(), from);
        typeIntoCombo(to);
        click("Btn_save");
    }
    void press(const char *button) { click(button); }
    void answer(bool yes) { messages.answer(yes); }
    void enterInCombo()
    {
        QWidget *target = cb()->isEditable() ? static_cast<QWidget *>(cb()->lineEdit()) : cb();
        QTest::keyClick(target, Qt::Key_Return);
    }
    void typeText(const QString &t) { typeIntoCombo(t); }
};

const QStringList base = {u"Владимир"_s, u"Казань"_s, u"Москва"_s, u"Тверь"_s};
QStringList plus(QStringList l, const QString &s)
{
    l.append(s);
    std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
    return l;
}

TEST_P(ListStates, Runs)
{
    const Case &c = GetParam();
    open(RefKind::Punkt);
    c.act(*this);
    EXPECT_EQ(entries(), c.list);
    EXPECT_EQ(stored(), c.table);
    EXPECT_EQ(texts(), c.shown);
    EXPECT_EQ(cb()->isEditable(), c.editable);
    EXPECT_EQ(cb()->currentText(), c.text);
    EXPECT_EQ(tables.isChanged(TableId::Punkt), c.changed);
    EXPECT_EQ(dlg->editMode(), EditMode::None);
}

const QString kLong =
    u"Российская Федерация, Ханты-Мансийский автономный округ — Югра, г. Нижневартовск, ул. Индустриальная, 120"_s
    u", промзона"_s;

INSTANTIATE_TEST_SUITE_P(
    StateTable, ListStates,
    ::testing::Values(
        Case{"Add", [](ListStates &st) { st.add(u"Самара"_s); }, plus(base, u"Самара"_s), plus(base, u"Самара"_s), {},
             false, u"Самара"_s},
        Case{"AddWithoutTypingWhileAnEntryIsShown",
             [](ListStates &st) {
                 st.choose(u"Казань"_s);
                 st.press("Btn_add");
                 st.press("Btn_save");
             },
             base, base, {u"Пункт назначения «Казань» уже есть в справочнике."_s}, true, u"Казань"_s, false},
        Case{"AddExactDuplicateIsSaidInTheClerksWords", [](ListStates &st) { st.add(u"Москва"_s); }, base, base,
             {u"Пункт назначения «Москва» уже есть в справочнике."_s}, true, u"Москва"_s, false},
        Case{"AddOtherCapitalsIsAnotherEntry", [](ListStates &st) { st.add(u"москва"_s); }, plus(base, u"москва"_s),
             plus(base, u"москва"_s), {}, false, u"москва"_s},
        Case{"AddKeepsLeadingBlanks", [](ListStates &st) { st.add(u"  Самара"_s); }, plus(base, u"  Самара"_s),
             plus(base, u"  Самара"_s), {}, false, u"  Самара"_s},
        Case{"AddBlanksOnly", [](ListStates &st) { st.add(u"   "_s); }, base, base, {}, true, u"   "_s, false},
        Case{"AddTakesNoMoreThanTheFieldHolds", [](ListStates &st) { st.add(kLong); }, plus(base, kLong.left(100)),
             plus(base, kLong.left(100)), {}, false, kLong.left(100)},
        Case{"AddByEnter",
             [](ListStates &st) {
                 st.press("Btn_add");
                 st.typeText(u"Самара"_s);
                 st.enterInCombo();
             },
             plus(base, u"Самара"_s), plus(base, u"Самара"_s), {}, false, u"Самара"_s},
        Case{"ChangeTheThirdEntryOnly", [](ListStates &st) { st.change(u"Москва"_s, u"Мурманск"_s); },
             {u"Владимир"_s, u"Казань"_s, u"Мурманск"_s, u"Тверь"_s},
             {u"Владимир"_s, u"Казань"_s, u"Мурманск"_s, u"Тверь"_s}, {}, false, u"Мурманск"_s},
        Case{"ChangeKeepsTheListSorted", [](ListStates &st) { st.change(u"Москва"_s, u"Абакан"_s); },
             plus({u"Владимир"_s, u"Казань"_s, u"Тверь"_s}, u"Абакан"_s),
             plus({u"Владимир"_s, u"Казань"_s, u"Тверь"_s}, u"Абакан"_s), {}, false, u"Абакан"_s},
        Case{"ChangeToAnotherEntrysTextIsSaid", [](ListStates &st) { st.change(u"Москва"_s, u"Тверь"_s); }, base,
             base, {u"Пункт назначения «Тверь» уже есть в справочнике."_s}, true, u"Тверь"_s, false},
        Case{"ChangeToBlanksSkipped", [](ListStates &st) { st.change(u"Москва"_s, u"  "_s); }, base, base, {}, true,
             u"  "_s, false},
        Case{"ChangeByEnter",
             [](ListStates &st) {
                 st.choose(u"Тверь"_s);
                 st.press("btn_kor");
                 st.typeText(u"Тула"_s);
                 st.enterInCombo();
             },
             {u"Владимир"_s, u"Казань"_s, u"Москва"_s, u"Тула"_s},
             {u"Владимир"_s, u"Казань"_s, u"Москва"_s, u"Тула"_s}, {}, false, u"Тула"_s},
        Case{"ChangeWithNothingChosenDoesNothing", [](ListStates &st) { st.press("btn_kor"); }, base, base, {}, false,
             QString(), false},
        Case{"DeleteNo",
             [](ListStates &st) {
                 st.choose(u"Казань"_s);
                 st.answer(false);
                 st.press("Btn_del");
             },
             base, base, {u"Удаляется запись. Вы уверены?\n«Казань»"_s}, false, u"Казань"_s, false},
        Case{"DeleteYes",
             [](ListStates &st) {
                 st.choose(u"Казань"_s);
                 st.answer(true);
                 st.press("Btn_del");
             },
             {u"Владимир"_s, u"Москва"_s, u"Тверь"_s}, {u"Владимир"_s, u"Москва"_s, u"Тверь"_s},
             {u"Удаляется запись. Вы уверены?\n«Казань»"_s}, false, QString()},
        Case{"DeleteWithNothingChosenDoesNothing", [](ListStates &st) { st.press("Btn_del"); }, base, base, {}, false,
             QString(), false},
        Case{"DeleteNoThenExitClosesWithoutAsking",
             [](ListStates &st) {
                 st.choose(u"Казань"_s);
                 st.answer(false);
                 st.press("Btn_del");
                 st.press("Btn_exit");
             },
             base, base, {u"Удаляется запись. Вы уверены?\n«Казань»"_s}, false, u"Казань"_s, false},
        Case{"SaveWithNothingPending",
             [](ListStates &st) {
                 st.choose(u"Казань"_s);
                 st.enterInCombo();
             },
             base, base, {}, false, u"Казань"_s, false}),
    [](const auto &tc) { return std::string(tc.param.name); });

// Leaving by "Выход" or through the window frame with an add typed.
struct LeaveCase
{
    const char *name;
    bool byFrame;
    bool pending;
    bool answer;
    bool added;
};

void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListLeave : public ListDialog, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(ListLeave, AsksOnlyWithSomethingPending)
{
    const LeaveCase &c = GetParam();
    open(RefKind::Org);
    click("Btn_add");
    typeIntoCombo(u"ООО \"Ромашка\""_s);
    if (!c.pending)
        click("Btn_save");
    messages.answer(c.answer);
    if (c.byFrame)
        dlg->close();
    else
        click("Btn_exit");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(texts(), c.pending ? QStringList{u"Не сохранены проведенные изменения. Сохранить?"_s} : QStringList{});
    EXPECT_EQ(stored().contains(u"ООО \"Ромашка\""_s), c.added);
}

INSTANTIATE_TEST_SUITE_P(StateTable, ListLeave,
                         ::testing::Values(LeaveCase{"ExitYes", false, true, true, true},
                                           LeaveCase{"ExitNo", false, true, false, false},
                                           LeaveCase{"ExitNothingPending", false, false, false, true},
                                           LeaveCase{"FrameYes", true, true, true, true},
                                           LeaveCase{"FrameNo", true, true, false, false}),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(ListDialog, EnterOnAFocusedButtonClicksIt)
{
    open(RefKind::Punkt);
    ASSERT_EQ(QApplication::focusWidget(), w<QPushButton>("Btn_add"));
    QTest::keyClick(w<QPushButton>("Btn_add"), Qt::Key_Return);
    EXPECT_TRUE(cb()->isEditable());
    EXPECT_EQ(dlg->editMode(), EditMode::Add);
}

TEST_F(ListDialog, APurposeAddedRefillsCB3AtOnceAndClearsWhatWasTyped)
{
    CB3.setEditable(true);
    CB3.setEditText(u"Набранная цель"_s);
    open(RefKind::Cel, {u"Наладка оборудования"_s});
    click("Btn_add");
    typeIntoCombo(u"Обучение"_s);
    click("Btn_save");
    EXPECT_EQ(CB3.count(), 2);
    EXPECT_EQ(CB3.itemText(1), u"Обучение"_s);
    EXPECT_EQ(CB3.currentText(), QString());
    // A destination's write touches no pick-list of the main window.
}

TEST_F(ListDialog, AMissingRowIsReportedAndItsEntryStillRemovedOrChanged)
{
    open(RefKind::Prof, {u"Инженер"_s, u"Слесарь"_s, u"Токарь"_s});
    tables.kbm_prof.emptyTable();
    put(TableId::Prof, u"dolgn"_s, {u"Токарь"_s});
    pick(cb(), u"Инженер"_s);
    messages.answer(true);
    click("Btn_del");
    pick(cb(), u"Слесарь"_s);
    click("btn_kor");
    typeIntoCombo(u"Слесарь-ремонтник"_s);
    click("Btn_save");
    EXPECT_EQ(texts(),
              (QStringList{u"Удаляется запись. Вы уверены?\n«Инженер»"_s, u"Отсутствует удаляемая запись Инженер"_s,
                           u"Отсутствует корректируемая запись Слесарь"_s}));
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_EQ(entries(), (QStringList{u"Слесарь-ремонтник"_s, u"Токарь"_s}));
    EXPECT_EQ(stored(), QStringList{u"Токарь"_s});
}

// Two long texts that the table's width makes equal: the field takes only what the table holds,
// so the second is the first again and is said to be there.
TEST_F(ListDialog, TwoLongTextsEqualInTheTableAreOneEntry)
{
    open(RefKind::Punkt, {});
    click("Btn_add");
    typeIntoCombo(kLong);
    click("Btn_save");
    click("Btn_add");
    typeIntoCombo(kLong + u" 2"_s);
    click("Btn_save");
    EXPECT_EQ(texts(), QStringList{u"Пункт назначения «"_s + kLong.left(100) + u"» уже есть в справочнике."_s});
    EXPECT_EQ(messages.last().icon, MessageIcon::Information);
    EXPECT_EQ(entries(), QStringList{kLong.left(100)});
    EXPECT_EQ(stored(), QStringList{kLong.left(100)});
}

// A new clerk fills a book from the keyboard: Enter on «Добавить», the name, Enter; again. The
// shown entry is selected whole, so each name replaces it instead of being appended to it.
TEST_F(ListDialog, AddingOneAfterAnotherByKeyboardGivesSeparateEntries)
{
    const QStringList names = {u"Бухгалтерия"_s, u"Отдел кадров"_s, u"Отдел снабжения"_s, u"Плановый отдел"_s,
                               u"Бухгалтерия"_s};
    open(RefKind::Otdel, {});
    for (const QString &name : names) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(cb()->isEditable());
        keys(cb()->lineEdit(), name);
        QTest::keyClick(cb()->lineEdit(), Qt::Key_Return);
    }
    const QStringList four = {u"Бухгалтерия"_s, u"Отдел кадров"_s, u"Отдел снабжения"_s, u"Плановый отдел"_s};
    EXPECT_EQ(stored(), four);
    EXPECT_EQ(entries(), four);
    EXPECT_EQ(texts(), QStringList{u"Подразделение «Бухгалтерия» уже есть в справочнике."_s});
}

// End or an arrow key keeps the shown text and edits it.
TEST_F(ListDialog, EndAfterAddEditsTheShownText)
{
    open(RefKind::Punkt);
    pick(cb(), u"Казань"_s);
    click("Btn_add");
    EXPECT_EQ(cb()->lineEdit()->selectedText(), u"Казань"_s);
    QTest::keyClick(cb()->lineEdit(), Qt::Key_End);
    keys(cb()->lineEdit(), u", Кремль"_s);
    click("Btn_save");
    EXPECT_TRUE(stored().contains(u"Казань, Кремль"_s));
    EXPECT_TRUE(stored().contains(u"Казань"_s));
}

// Every kind takes, typed or pasted, no more than its table field holds.
TEST_F(ListDialog, TypedAndPastedTextStopsAtTheFieldWidth)
{
    for (RefKind k : {RefKind::Punkt, RefKind::Org, RefKind::Cel, RefKind::Prof, RefKind::Otdel}) {
        SCOPED_TRACE(int(k));
        open(k, {});
        const int width = refListKind(k)->width;
        const QString text = QString(width + 7, u'ж');
        click("Btn_add");
        QApplication::clipboard()->setText(text);
        cb()->lineEdit()->selectAll();
        QTest::keyClick(cb()->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(cb()->lineEdit()->text().size(), width);
        keys(cb()->lineEdit(), u"щ"_s);
        EXPECT_EQ(cb()->lineEdit()->text(), text.left(width));
        click("Btn_save");
        EXPECT_EQ(stored(), QStringList{text.left(width)});
        EXPECT_EQ(entries(), stored());
        dlg.reset();
        tables.table(refListKind(k)->table).emptyTable();
    }
}

TEST_F(ListDialog, LongestEntriesAreShownWholeOrCutVisiblyWithAHint)
{
    const QString purpose =
        u"Участие в совещании по вопросам внедрения автоматизированной системы управления технологическими "_s
        u"процессами на предприятиях отрасли и согласование технического задания на разработку программ"_s;
    ASSERT_LE(purpose.size(), 200);
    struct Long
    {
        RefKind kind;
        QString text;
        bool whole;
    };
    const Long cases[] = {
        {RefKind::Punkt, kLong.left(100), true},
        {RefKind::Org,
         u"Федеральное государственное унитарное предприятие «Научно-производственное объединение «Техномаш»"_s.left(
             100),
         true},
        {RefKind::Prof, u"Ведущий инженер-конструктор отдела главного конструктора по спецтехнике"_s.left(70), true},
        {RefKind::Otdel, u"Управление материально-технического снабжения, склад № 12"_s.left(50), true},
        {RefKind::Cel, purpose, false},
    };
    for (const Long &c : cases) {
        SCOPED_TRACE(int(c.kind));
        open(c.kind, {c.text, u"Короткая"_s});
        pick(cb(), c.text);
        if (c.whole) {
            EXPECT_EQ(cb()->shownText(), c.text);
            EXPECT_TRUE(cb()->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(cb()->shownText().endsWith(u'…'));
            EXPECT_EQ(cb()->toolTip(), c.text);
        }
        // While it is typed or changed the text field holds it all; saved, it is hinted again.
        click("btn_kor");
        EXPECT_EQ(cb()->lineEdit()->text(), c.text);
        cb()->setToolTip(QString());
        click("Btn_save");
        EXPECT_EQ(cb()->currentText(), c.text);
        EXPECT_EQ(cb()->toolTip(), c.whole ? QString() : c.text);
        dlg.reset();
        tables.table(refListKind(c.kind)->table).emptyTable();
    }
}

} // namespace
} // namespace trv::test

// TF_tema driven through its widgets: the list sorted by code, the hint, the state table of add,
// change, delete and leaving, and the topics announced after every save (so CB4 is refilled).
#include "refbooks/pick_lists.h"
#include "refbooks/topics_dialog.h"
#include "tests/refbooks_ui/dialog_driver.h"
#include "tests/support/table_announcements.h"

#include <QHeaderView>
#include <QLabel>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class TopicsDialog : public DialogTest<TF_tema>
{
public:
    void open()
    {
        dlg = std::make_unique<TF_tema>(tables, messages);
        show();
    }
    void topic(const QString &kod, const QString &naim)
    {
        MemTable &t = tables.kbm_tema;
        t.append();
        t.setString(u"kod", kod);
        t.setString(u"naim", naim);
        ASSERT_TRUE(t.post());
    }
    // (code, name) of every table row, in name order.
    QList<QStringList> stored()
    {
        QList<QStringList> out;
        MemTable &t = tables.kbm_tema;
        for (t.first(); !t.eof(); t.next())
            out.append({t.asString(u"kod"), t.asString(u"naim")});
        return out;
    }
    QList<QStringList> listed() const
    {
        QList<QStringList> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out.append({list()->topLevelItem(i)->text(0), list()->topLevelItem(i)->text(1)});
        return out;
    }
    bool readOnly() const { return edit("Edit1")->isReadOnly() && edit("Edit2")->isReadOnly(); }

    // Steps for the case tables.
    void press(const char *button) { click(button); }
    void answer(bool yes) { messages.answer(yes); }
    void select(const QString &kod) { clickLine(kod); }
    void typeTopic(const QString &kod, const QString &naim)
    {
        type(edit("Edit1"), kod);
        type(edit("Edit2"), naim);
    }
    void add(const QString &kod, const QString &naim)
    {
        click("Btn_add");
        EXPECT_EQ(QApplication::focusWidget(), edit("Edit1"));
        typeTopic(kod, naim);
        click("Btn_save");
    }
    void change(const QString &line, const QString &kod, const QString &naim)
    {
        clickLine(line);
        click("btn_kor");
        typeTopic(kod, naim);
        click("Btn_save");
    }

    QComboBox CB4; // the main window's topics, following the announcements as the main window's do
    TableAnnouncements follow{tables, [this](TableId id) {
                                  if (id == TableId::Tema)
                                      fill_tema(tables, &CB4);
                              }};
};

TEST_F(TopicsDialog, OpensWithTheTopicsSortedByCode)
{
    topic(u"12"_s, u"Ремонт"_s);
    topic(u"105"_s, u"Наладка"_s);
    topic(u""_s, u"Без кода"_s);
    topic(u"12"_s, u"Аудит"_s); // the same code twice: both kept
    open();
    EXPECT_EQ(dlg->windowTitle(), u"Ведение данных учетных тем"_s);
    EXPECT_EQ(dlg->property("helpContext").toInt(), 14);
    // Never smaller than what it holds; the clerk may enlarge it (and it opens so again).
    EXPECT_EQ(dlg->minimumSize(), dlg->minimumSizeHint());
    EXPECT_GT(dlg->maximumWidth(), dlg->minimumWidth());
    EXPECT_EQ(list()->headerItem()->text(0), u"Код темы"_s);
    EXPECT_EQ(list()->headerItem()->text(1), u"Название темы"_s);
    EXPECT_GE(list()->columnWidth(0), 70);
    EXPECT_EQ(listed(),
              (QList<QStringList>{
                  {u""_s, u"Без кода"_s}, {u"105"_s, u"Наладка"_s}, {u"12"_s, u"Аудит"_s}, {u"12"_s, u"Ремонт"_s}}));
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_TRUE(edit("Edit1")->text().isEmpty() && edit("Edit2")->text().isEmpty());
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(edit("Edit1")->maxLength(), 10);
    EXPECT_EQ(edit("Edit2")->maxLength(), 40);

    // Selecting shows the topic read-only and hints its name.
    clickLine(u"105"_s);
    EXPECT_EQ(edit("Edit1")->text(), u"105"_s);
    EXPECT_EQ(edit("Edit2")->text(), u"Наладка"_s);
    EXPECT_EQ(list()->toolTip(), u"Наладка"_s);
    EXPECT_TRUE(readOnly());
    // Selecting while an add is pending shows the line read-only and keeps the add.
    click("Btn_add");
    EXPECT_FALSE(readOnly());
    clickLine(u""_s);
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(edit("Edit2")->text(), u"Без кода"_s);
    EXPECT_EQ(dlg->editMode(), EditMode::Add);
    // Enter in the code moves to the name; Enter in the name saves.
    click("Btn_add");
    EXPECT_FALSE(readOnly());
    QTest::keyClick(edit("Edit1"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit("Edit2"));
    type(edit("Edit2"), u"Испытания"_s);
    QTest::keyClick(edit("Edit2"), Qt::Key_Return);
    EXPECT_EQ(dlg->editMode(), EditMode::None);
    EXPECT_EQ(CB4.findText(u"Испытания"_s), 2); // refilled in name order
}

class TopicStates;

struct Case
{
    const char *name;
    std::function<void(TopicStates &)> act;
    QList<QStringList> list;  // (code, name) lines afterwards
    QList<QStringList> table; // rows afterwards, in name order
    QStringList shown;        // messages
    bool changed;             // the change flag
    QString hint;             // of the list
    bool saved = true;        // "Сохранить" was pressed: CB4 refilled
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class TopicStates : public TopicsDialog, public ::testing::WithParamInterface<Case>
{
};

TEST_P(TopicStates, Runs)
{
    const Case &c = GetParam();
    topic(u"12"_s, u"Ремонт"_s);
    topic(u"7"_s, u"Наладка"_s);
    CB4.setEditable(true);
    open();
    CB4.setEditText(u"набрано в главном окне"_s);
    c.act(*this);
    EXPECT_EQ(listed(), c.list);
    EXPECT_EQ(stored(), c.table);
    EXPECT_EQ(texts(), c.shown);
    EXPECT_EQ(tables.isChanged(TableId::Tema), c.changed);
    EXPECT_EQ(list()->toolTip(), c.hint);
    EXPECT_EQ(dlg->editMode(), EditMode::None);
    EXPECT_TRUE(readOnly());
    // Every save refilled CB4 from the table, clearing what was typed there.
    if (c.saved) {
        QStringList names;
        for (const QStringList &row : c.table)
            names << row[1];
        QStringList offered;
        for (int i = 0; i < CB4.count(); ++i)
            offered << CB4.itemText(i);
        EXPECT_EQ(offered, names);
        EXPECT_TRUE(CB4.currentText().isEmpty());
    } else {
        EXPECT_EQ(CB4.currentText(), u"набрано в главном окне"_s);
    }
}

using Rows = QList<QStringList>;
const Rows kLines = {{u"12"_s, u"Ремонт"_s}, {u"7"_s, u"Наладка"_s}};
const Rows kRows = {{u"7"_s, u"Наладка"_s}, {u"12"_s, u"Ремонт"_s}};

INSTANTIATE_TEST_SUITE_P(
    StateTable, TopicStates,
    ::testing::Values(
        Case{"Add",
             [](TopicStates &st) { st.add(u"3"_s, u"Испытания"_s); },
             {{u"12"_s, u"Ремонт"_s}, {u"3"_s, u"Испытания"_s}, {u"7"_s, u"Наладка"_s}},
             {{u"3"_s, u"Испытания"_s}, {u"7"_s, u"Наладка"_s}, {u"12"_s, u"Ремонт"_s}},
             {},
             true,
             u"Испытания"_s},
        Case{"AddWithoutCodeAndRepeatedCode",
             [](TopicStates &st) {
                 st.add(QString(), u"Общие"_s);
                 st.add(u"7"_s, u"Испытания"_s);
             },
             {{u""_s, u"Общие"_s}, {u"12"_s, u"Ремонт"_s}, {u"7"_s, u"Испытания"_s}, {u"7"_s, u"Наладка"_s}},
             {{u"7"_s, u"Испытания"_s}, {u"7"_s, u"Наладка"_s}, {u""_s, u"Общие"_s}, {u"12"_s, u"Ремонт"_s}},
             {},
             true,
             u"Испытания"_s},
        Case{"AddEmptyNameSkipped", [](TopicStates &st) { st.add(u"3"_s, u"  "_s); }, kLines, kRows, {}, false, {}},
        Case{"AddPresentNameIsSaid",
             [](TopicStates &st) { st.add(u"3"_s, u"Ремонт"_s); },
             kLines,
             kRows,
             {u"Тема «Ремонт» уже есть в справочнике."_s},
             false,
             {}},
        Case{"AddOtherCapitalsIsAnotherTopic",
             [](TopicStates &st) { st.add(u"3"_s, u"ремонт"_s); },
             {{u"12"_s, u"Ремонт"_s}, {u"3"_s, u"ремонт"_s}, {u"7"_s, u"Наладка"_s}},
             {{u"7"_s, u"Наладка"_s}, {u"3"_s, u"ремонт"_s}, {u"12"_s, u"Ремонт"_s}},
             {},
             true,
             u"ремонт"_s},
        Case{"SaveWithNothingPendingRefillsCB4",
             [](TopicStates &st) { st.press("Btn_save"); },
             kLines,
             kRows,
             {},
             false,
             {}},
        Case{"ChangeNameOnly",
             [](TopicStates &st) { st.change(u"12"_s, u"12"_s, u"Капитальный ремонт"_s); },
             {{u"12"_s, u"Капитальный ремонт"_s}, {u"7"_s, u"Наладка"_s}},
             {{u"12"_s, u"Капитальный ремонт"_s}, {u"7"_s, u"Наладка"_s}},
             {},
             true,
             u"Капитальный ремонт"_s},
        Case{"ChangeCodeResorts",
             [](TopicStates &st) { st.change(u"7"_s, u"1"_s, u"Наладка"_s); },
             {{u"1"_s, u"Наладка"_s}, {u"12"_s, u"Ремонт"_s}},
             {{u"1"_s, u"Наладка"_s}, {u"12"_s, u"Ремонт"_s}},
             {},
             true,
             u"Наладка"_s},
        Case{"ChangeToAnotherTopicsNameIsSaid",
             [](TopicStates &st) { st.change(u"7"_s, u"8"_s, u"Ремонт"_s); },
             kLines,
             kRows,
             {u"Тема «Ремонт» уже есть в справочнике."_s},
             false,
             u"Наладка"_s},
        Case{"ChangeToBlanksAccepted",
             [](TopicStates &st) { st.change(u"7"_s, u"7"_s, u" "_s); },
             {{u"12"_s, u"Ремонт"_s}, {u"7"_s, u" "_s}},
             {{u"7"_s, u" "_s}, {u"12"_s, u"Ремонт"_s}},
             {},
             true,
             u" "_s},
        Case{"ChangeWithoutSelectionDoesNothing",
             [](TopicStates &st) {
                 st.press("btn_kor");
                 st.press("Btn_save");
             },
             kLines,
             kRows,
             {},
             false,
             {}},
        Case{"DeleteNo",
             [](TopicStates &st) {
                 st.select(u"12"_s);
                 st.answer(false);
                 st.press("Btn_del");
             },
             kLines,
             kRows,
             {u"Удаляется запись. Вы уверены?\n«Ремонт»"_s},
             false,
             u"Ремонт"_s,
             false},
        Case{"DeleteYesSelectsTheFirstLine",
             [](TopicStates &st) {
                 st.select(u"12"_s);
                 st.answer(true);
                 st.press("Btn_del");
                 st.press("Btn_save");
             },
             {{u"7"_s, u"Наладка"_s}},
             {{u"7"_s, u"Наладка"_s}},
             {u"Удаляется запись. Вы уверены?\n«Ремонт»"_s},
             true,
             u"Наладка"_s}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(TopicsDialog, DeleteShowsTheFirstLineAndTheLastLeavesEmptyFields)
{
    topic(u"12"_s, u"Ремонт"_s);
    topic(u"7"_s, u"Наладка"_s);
    open();
    clickLine(u"7"_s);
    messages.answer(true);
    click("Btn_del");
    EXPECT_EQ(selectedLine(), u"12"_s);
    EXPECT_EQ(edit("Edit2")->text(), u"Ремонт"_s);
    messages.answer(true);
    click("Btn_del");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(edit("Edit1")->text().isEmpty() && edit("Edit2")->text().isEmpty());
    EXPECT_EQ(tables.kbm_tema.recordCount(), 0);
}

// Leaving by "Выход" or through the window frame with a topic typed.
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

class TopicsLeave : public TopicsDialog, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(TopicsLeave, AsksOnlyWithSomethingPendingAndRefillsCB4OnYes)
{
    const LeaveCase &c = GetParam();
    open();
    if (c.pending) {
        click("Btn_add");
        typeTopic(u"5"_s, u"Испытания"_s);
    }
    messages.answer(c.answer);
    if (c.byFrame)
        dlg->close();
    else
        click("Btn_exit");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(texts(), c.pending ? QStringList{u"Не сохранены проведенные изменения. Сохранить?"_s} : QStringList{});
    EXPECT_EQ(stored(), (c.added ? Rows{{u"5"_s, u"Испытания"_s}} : Rows{}));
    EXPECT_EQ(CB4.count(), c.added ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(StateTable, TopicsLeave,
                         ::testing::Values(LeaveCase{"ExitYes", false, true, true, true},
                                           LeaveCase{"ExitNo", false, true, false, false},
                                           LeaveCase{"ExitNothingPending", false, false, true, false},
                                           LeaveCase{"FrameYes", true, true, true, true},
                                           LeaveCase{"FrameNo", true, true, false, false}),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(TopicsDialog, LongestValuesAreShownWhole)
{
    const QString kod = u"2024-ОК-15"_s;
    const QString naim = u"Модернизация станочного парка цеха № 12"_s.leftJustified(40, u'.');
    ASSERT_EQ(kod.size(), 10);
    topic(kod, naim);
    topic(u"ЖЖЖЖЖЖЖЖЖЖ"_s, u"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"_s);
    open();
    clickLine(kod);
    EXPECT_TRUE(fitsWhole(edit("Edit1")));
    EXPECT_TRUE(fitsWhole(edit("Edit2")));
    QTreeWidget *lv = list();
    QTreeWidgetItem *item = lv->findItems(kod, Qt::MatchExactly).first();
    const QFontMetrics fm = lv->fontMetrics();
    EXPECT_LE(fm.horizontalAdvance(kod) + 8, lv->columnWidth(0));
    EXPECT_LE(fm.horizontalAdvance(naim) + 8, lv->visualItemRect(item).width() - lv->columnWidth(0));
}

// A change or an add typed into the fields is not lost to a click on another line or to
// "Удалить": the dialog asks as "Выход" does. Yes saves it to the line it was typed for, No
// drops it; shown and not typed, nothing is asked.
TEST_F(TopicsDialog, TypedValuesAreAskedAboutBeforeAnotherLineReplacesThem)
{
    topic(u"12"_s, u"Ремонт"_s);
    topic(u"105"_s, u"Наладка"_s);
    topic(u"20"_s, u"Испытания"_s);
    const QString unsaved = u"Не сохранены проведенные изменения. Сохранить?"_s;
    open();

    // A change, answered No: dropped, the other line shown.
    clickLine(u"12"_s);
    click("btn_kor");
    typeTopic(u"13"_s, u"Ремонт станков"_s);
    answer(false);
    clickLine(u"20"_s);
    EXPECT_EQ(texts(), QStringList{unsaved});
    EXPECT_EQ(edit("Edit2")->text(), u"Испытания"_s);
    EXPECT_TRUE(readOnly());
    EXPECT_EQ(dlg->editMode(), EditMode::None);
    EXPECT_TRUE(stored().contains(QStringList{u"12"_s, u"Ремонт"_s}));

    // A change, answered Yes: the line it was typed on takes it, not the line clicked.
    messages.clear();
    clickLine(u"12"_s);
    click("btn_kor");
    typeTopic(u"13"_s, u"Ремонт станков"_s);
    answer(true);
    clickLine(u"20"_s);
    EXPECT_EQ(texts(), QStringList{unsaved});
    EXPECT_TRUE(stored().contains(QStringList{u"13"_s, u"Ремонт станков"_s}));
    EXPECT_TRUE(stored().contains(QStringList{u"20"_s, u"Испытания"_s}));
    EXPECT_EQ(selectedLine(), u"20"_s);
    EXPECT_EQ(edit("Edit2")->text(), u"Испытания"_s);
    EXPECT_EQ(CB4.findText(u"Ремонт станков"_s) >= 0, true) << "the save is announced";

    // An add typed, then "Удалить" on the selected line: asked first; Yes adds, then the
    // deletion is asked for the line selected.
    messages.clear();
    click("Btn_add");
    typeTopic(u"30"_s, u"Аудит"_s);
    answer(true);
    answer(false);
    click("Btn_del");
    EXPECT_EQ(texts(), (QStringList{unsaved, u"Удаляется запись. Вы уверены?\n«Испытания»"_s}));
    EXPECT_TRUE(stored().contains(QStringList{u"30"_s, u"Аудит"_s}));
    EXPECT_TRUE(stored().contains(QStringList{u"20"_s, u"Испытания"_s}));

    // Opened for a change and left as shown: nothing is asked.
    messages.clear();
    clickLine(u"105"_s);
    click("btn_kor");
    clickLine(u"20"_s);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(edit("Edit2")->text(), u"Испытания"_s);
}

} // namespace
} // namespace trv::test

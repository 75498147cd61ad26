// The reference dialogs' rules without their widgets: the order their lists keep, and rows that
// vanished from a table while their line is still listed.
#include "refbooks/dialog_state.h"
#include "refbooks/employee_book.h"
#include "refbooks/ref_ops.h"
#include "refbooks/topic_book.h"
#include "tests/support/memory_tables.h"

using namespace Qt::StringLiterals;

namespace trv {
namespace {

TEST(DialogLists, InsertSortedKeepsTheLocaleOrderCaseSensitive)
{
    struct Case
    {
        QStringList list;
        QString text;
        qsizetype at;
    };
    // Where the code-page order would differ: Ё (168) before А, small letters after Я.
    const Case cases[] = {
        {{u"Альфа"_s, u"Жук"_s}, u"Ёж"_s, 1},     // Ё sorts as Е
        {{u"Альфа"_s, u"Бета"_s}, u"альфа"_s, 0}, // small letters beside their capitals
        {{u"Москва"_s}, u"Москва"_s, 1},          // after an equal text
        {{u"Москва"_s}, u" Москва"_s, 0},         // a leading blank first
        {{}, u"Тверь"_s, 0},                      // into an empty list
    };
    for (const Case &c : cases) {
        QStringList l = c.list;
        EXPECT_EQ(insertSorted(l, c.text), c.at) << qPrintable(c.text);
        EXPECT_EQ(l.at(c.at), c.text);
    }
}

class DialogBooks : public test::MemoryTables
{
protected:
    void SetUp() override
    {
        MemoryTables::SetUp();
        MemTable &t = tables.kbm_sotr;
        for (const QString &name : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
            t.append();
            t.setString(u"fiokr", name);
            ASSERT_TRUE(t.post());
        }
        put(TableId::Tema, u"naim"_s, {u"Ремонт"_s, u"Наладка"_s});
    }
    // Deletes the row behind the dialog's back.
    void vanish(MemTable &t, const QString &key)
    {
        ASSERT_TRUE(t.findKey({QVariant(key)}));
        t.remove();
    }
};

TEST_F(DialogBooks, AnEmployeeGoneFromTheTableIsReportedAndNotInvented)
{
    Tsotr cur_sotr;
    EmployeeBook book(tables, messages, cur_sotr);
    book.load();
    ASSERT_EQ(book.names(), (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s}));
    ASSERT_TRUE(book.beginChange(1));
    vanish(tables.kbm_sotr, u"Петров П.П."_s);
    const EmployeeFields f{u"Петров П.П."_s, u"Петров Петр"_s, u"1"_s, u"Инженер"_s, u"ОГТ"_s};
    EXPECT_EQ(book.save(f).outcome, EmployeeBook::Saved::Skipped);
    EXPECT_EQ(messages.last().text, u"Отсутствует корректируемая запись Петров П.П."_s);
    EXPECT_EQ(tables.kbm_sotr.recordCount(), 1); // no row made up for it
    EXPECT_NE(cur_sotr.fio, u"Петров Петр"_s);

    vanish(tables.kbm_sotr, u"Иванов И.И."_s);
    messages.answer(true);
    EXPECT_TRUE(book.remove(0));
    EXPECT_EQ(messages.last().text, u"Отсутствует удаляемая запись Иванов И.И."_s);
    EXPECT_EQ(book.names(), QStringList{u"Петров П.П."_s});
}

TEST_F(DialogBooks, ATopicGoneFromTheTableIsReportedAndItsLineStillChangedOrRemoved)
{
    TopicBook book(tables, messages);
    book.load();
    ASSERT_EQ(book.lines().size(), 2);
    const int remont = book.rowOfName(u"Ремонт"_s);
    vanish(tables.kbm_tema, u"Ремонт"_s);
    ASSERT_TRUE(book.beginChange(remont));
    EXPECT_EQ(book.save(remont, u"9"_s, u"Капремонт"_s).outcome, TopicBook::Saved::Changed);
    EXPECT_EQ(messages.last().text, u"Отсутствует корректируемая запись Ремонт"_s);
    EXPECT_GE(book.rowOfName(u"Капремонт"_s), 0);
    EXPECT_EQ(book.rowOfName(u"Ремонт"_s), -1);

    vanish(tables.kbm_tema, u"Наладка"_s);
    messages.answer(true);
    EXPECT_TRUE(book.remove(book.rowOfName(u"Наладка"_s)));
    EXPECT_EQ(messages.last().text, u"Отсутствует удаляемая запись Наладка"_s);
    EXPECT_EQ(book.lines().size(), 1);
    EXPECT_EQ(tables.kbm_tema.recordCount(), 0);
}

} // namespace
} // namespace trv

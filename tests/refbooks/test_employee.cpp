// The current-employee record and the lookup by short name.
#include "refbooks/employee.h"
#include "tests/support/memory_tables.h"

using namespace Qt::StringLiterals;

namespace trv {
namespace {

class FindSotrTest : public test::MemoryTables
{
protected:
    void SetUp() override
    {
        MemoryTables::SetUp();
        addEmployee({u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"Отдел главного механика"_s});
        addEmployee({u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"0042"_s, u"Слесарь"_s, u"Цех № 3"_s});
    }

    void addEmployee(const Tsotr &s)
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

    Tsotr cur_sotr;
};

TEST_F(FindSotrTest, FoundEmployeeFillsAllFiveFieldsAndPositionsTheTable)
{
    ASSERT_TRUE(find_sotr(tables, cur_sotr, u"Петров П.П."_s));
    EXPECT_EQ(cur_sotr.fiokr, u"Петров П.П."_s);
    EXPECT_EQ(cur_sotr.fio, u"Петров Петр Петрович"_s);
    EXPECT_EQ(cur_sotr.tabn, u"0042"_s);
    EXPECT_EQ(cur_sotr.dolgn, u"Слесарь"_s);
    EXPECT_EQ(cur_sotr.otdel, u"Цех № 3"_s);
    EXPECT_EQ(tables.kbm_sotr.asString(u"fiokr"), u"Петров П.П."_s);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FindSotrTest, FailedLookupEmptiesOnlyTheShortName)
{
    ASSERT_TRUE(find_sotr(tables, cur_sotr, u"Иванов И.И."_s));
    const Tsotr previous = cur_sotr;
    // Not there at all, differing in case only, and a prefix of an existing short name.
    for (const QString &name : {u"Сидоров С.С."_s, u"иванов И.И."_s, u"Иванов"_s, QString()}) {
        EXPECT_FALSE(find_sotr(tables, cur_sotr, name)) << name.toStdString();
        EXPECT_TRUE(cur_sotr.fiokr.isEmpty());
        EXPECT_EQ(cur_sotr.fio, previous.fio);
        EXPECT_EQ(cur_sotr.tabn, previous.tabn);
        EXPECT_EQ(cur_sotr.dolgn, previous.dolgn);
        EXPECT_EQ(cur_sotr.otdel, previous.otdel);
    }
    // The next successful lookup fills everything again.
    ASSERT_TRUE(find_sotr(tables, cur_sotr, u"Петров П.П."_s));
    EXPECT_EQ(cur_sotr.fio, u"Петров Петр Петрович"_s);
}

// Short names made from a payroll program's full names.
TEST(ShortNameFromFull, SurnameAndInitials)
{
    const std::pair<QString, QString> cases[] = {
        {u"Иванов Иван Иванович"_s, u"Иванов И.И."_s},
        {u"Петрова-Водкина Анна Сергеевна"_s, u"Петрова-Водкина А.С."_s},
        {u"Ким Сергей"_s, u"Ким С."_s},
        {u"Мамедов Ахмед Рашид оглы"_s, u"Мамедов А.Р."_s},
        {u"  Сидоров   семен  семенович "_s, u"Сидоров С.С."_s},
        {u"Дюпон Жан-Поль"_s, u"Дюпон Ж.-П."_s},
        {u"Иванов"_s, u"Иванов"_s},
        {u"Ёлкин Ёжи Ёрикович"_s, u"Ёлкин Ё.Ё."_s},
        {u"   "_s, QString()},
    };
    for (const auto &[fio, fiokr] : cases)
        EXPECT_EQ(shortNameFromFull(fio), fiokr) << fio.toStdString();
}

TEST(Tsotr, TextsAreCutToTheirWidths)
{
    Tsotr s;
    const QString longText(300, u'щ');
    s.fiokr = longText;
    s.fio = longText;
    s.tabn = longText;
    s.dolgn = longText;
    s.otdel = longText;
    EXPECT_EQ(s.fiokr.size(), 30);
    EXPECT_EQ(s.fio.size(), 60);
    EXPECT_EQ(s.tabn.size(), 10);
    EXPECT_EQ(s.dolgn.size(), 70);
    EXPECT_EQ(s.otdel.size(), 50);
}

} // namespace
} // namespace trv

// Amounts in words: every case of the accounting rules as one table, the plural forms, and the
// capitalised form the advance report prints.
#include "expenses/advance_report.h"
#include "expenses/amount_in_words.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

TEST(AmountInWords, Cases)
{
    const struct
    {
        qint64 n;
        const char16_t *words;
    } cases[] = {
        {0, u"ноль"},
        {1, u"один"},
        {2, u"два"},
        {10, u"десять"},
        {11, u"одиннадцать"},
        {19, u"девятнадцать"},
        {20, u"двадцать"},
        {21, u"двадцать один"},
        {40, u"сорок"},
        {100, u"сто"},
        {101, u"сто один"},
        {110, u"сто десять"},
        {999, u"девятьсот девяносто девять"},
        {1000, u"одна тысяча"},
        {2000, u"две тысячи"},
        {5000, u"пять тысяч"},
        {11000, u"одиннадцать тысяч"},
        {21000, u"двадцать одна тысяча"},
        {22000, u"двадцать две тысячи"},
        {112000, u"сто двенадцать тысяч"},
        {1265, u"одна тысяча двести шестьдесят пять"},
        {1000000, u"один миллион"},
        {2000000, u"два миллиона"},
        {5000000, u"пять миллионов"},
        {1000001, u"один миллион один"},
        {3002000, u"три миллиона две тысячи"},
        {11000000, u"одиннадцать миллионов"},
        {1000000000, u"одна тысяча миллионов"},
        {2000000000, u"две тысячи миллионов"},
        {2147483647, u"две тысячи сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь"},
        {-1, u""},
        {-1265, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AmountInWords(c.n), QString::fromUtf16(c.words)) << c.n;
}

TEST(AmountInWords, FeminineGenderChangesOnlyOneAndTwo)
{
    EXPECT_EQ(NumberToWords(1, Gender::Feminine), u"одна"_s);
    EXPECT_EQ(NumberToWords(2, Gender::Feminine), u"две"_s);
    EXPECT_EQ(NumberToWords(3, Gender::Feminine), u"три"_s);
    EXPECT_EQ(GroupToWords(342, Gender::Feminine), u"триста сорок две"_s);
    EXPECT_EQ(GroupToWords(342, Gender::Masculine), u"триста сорок два"_s);
}

TEST(AmountInWords, PluralFormsFollowTheLastTwoDigits)
{
    const QString one = u"тысяча"_s, few = u"тысячи"_s, many = u"тысяч"_s;
    const struct
    {
        qint64 n;
        const QString *form;
    } cases[] = {{1, &one},   {21, &one},   {101, &one},  {2, &few},   {4, &few},     {24, &few},
                 {0, &many},  {5, &many},   {11, &many},  {12, &many}, {14, &many},   {19, &many},
                 {20, &many}, {111, &many}, {112, &many}, {121, &one}, {1000, &many}, {1002, &few}};
    for (const auto &c : cases)
        EXPECT_EQ(PluralForm(c.n, one, few, many), *c.form) << c.n;
}

TEST(AmountInWords, TheReportCapitalisesTheFirstLetter)
{
    EXPECT_EQ(capitalisedAmountInWords(Money::fromUnits(12652500)), u"Одна тысяча двести шестьдесят пять"_s);
    EXPECT_EQ(capitalisedAmountInWords(Money()), u"Ноль"_s);
    EXPECT_EQ(capitalisedAmountInWords(Money::fromUnits(9999)), u"Ноль"_s);
}

} // namespace
} // namespace trv

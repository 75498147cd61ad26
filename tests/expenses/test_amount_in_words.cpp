// Amounts in words: every case of the accounting rules as one table, the plural forms, and the
// capitalised form the advance report prints.
#include "expenses/advance_estimate.h"
#include "expenses/advance_report.h"
#include "expenses/amount_in_words.h"

#include <gtest/gtest.h>

#include <limits>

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
        {999999999,
         u"девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять"},
        {1000000000, u"один миллиард"},
        {2000000000, u"два миллиарда"},
        {2000408469, u"два миллиарда четыреста восемь тысяч четыреста шестьдесят девять"},
        {2147483647, u"два миллиарда сто сорок семь миллионов четыреста восемьдесят три тысячи шестьсот сорок семь"},
        {5001000000, u"пять миллиардов один миллион"},
        {21000000000, u"двадцать один миллиард"},
        {111000000000, u"сто одиннадцать миллиардов"},
        {1000000000000, u"один триллион"},
        {922337203685477,
         u"девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
         u"восемьдесят пять тысяч четыреста семьдесят семь"},
        {std::numeric_limits<qint64>::max(),
         u"девять квинтиллионов двести двадцать три квадриллиона триста семьдесят два "
         u"триллиона тридцать шесть миллиардов восемьсот пятьдесят четыре миллиона "
         u"семьсот семьдесят пять тысяч восемьсот семь"},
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

// Amounts of a milliard and more on the advance report and the estimate: the words, and the
// kopecks beside them.
TEST(AmountInWords, MilliardsOnTheDocuments)
{
    const struct
    {
        qint64 kopecks;
        const char16_t *report;   // the advance report's «sump»
        const char16_t *estimate; // the estimate's total in words
    } cases[] = {
        {100000000000LL, u"Один миллиард", u"Один миллиард руб. 00 коп."},
        {200040846998LL, u"Два миллиарда четыреста восемь тысяч четыреста шестьдесят девять",
         u"Два миллиарда четыреста восемь тысяч четыреста шестьдесят девять руб. 98 коп."},
        {2100000000000LL, u"Двадцать один миллиард", u"Двадцать один миллиард руб. 00 коп."},
        {99999999999LL,
         u"Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять",
         u"Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять руб. 99 "
         u"коп."},
    };
    for (const auto &c : cases) {
        const Money m = Money::fromUnits(c.kopecks * 100);
        EXPECT_EQ(capitalisedAmountInWords(m), QString::fromUtf16(c.report)) << c.kopecks;
        EXPECT_EQ(amountInWordsWithKopecks(m), QString::fromUtf16(c.estimate)) << c.kopecks;
    }
}

} // namespace
} // namespace trv

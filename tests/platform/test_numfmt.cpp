// Display formats in the manner of Delphi's FormatFloat, and the date formats.
#include "platform/numfmt.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Fixed separators, decimal first and thousands second, so the expectations that use them do not
// depend on the default locale.
const trv::NumberSeparators kDot{u'.', u' '};

// One row serves both formatFloat and formatMoney, so a new value must survive conversion to
// Money: at most four decimals that matter, and within the range of a qint64 count of
// ten-thousandths. 1e-7 breaks the first limit harmlessly, because both paths show 0.00.
struct FormatCase
{
    double value;
    const char16_t *format;
    const char16_t *expected;
};

// Written with '.' as the decimal separator and ' ' as the thousands separator.
const FormatCase kCases[] = {
    // the trip list
    {1234.5, u"###0.00", u"1234.50"},
    {0, u"###0.00", u"0.00"},
    {0.5, u"###0.00", u"0.50"},
    {7, u"###0.00", u"7.00"},
    {-12.5, u"###0.00", u"-12.50"},
    {1234567.891, u"###0.00", u"1234567.89"},
    {2.675, u"###0.00", u"2.68"}, // halves away from zero, on the decimal value
    {-2.675, u"###0.00", u"-2.68"},
    {-0.004, u"###0.00", u"0.00"}, // no sign on a value shown as zero
    {9.995, u"###0.00", u"10.00"},
    // the expense lists: a literal space, printed only when a digit stands left of it
    {1234.5, u"### ##0.00", u"1 234.50"},
    {12.5, u"### ##0.00", u"12.50"},
    {123.45, u"### ##0.00", u"123.45"},
    {1000, u"### ##0.00", u"1 000.00"},
    {123456, u"### ##0.00", u"123 456.00"},
    {1234567, u"### ##0.00", u"1234 567.00"}, // surplus digits all go to the leftmost place
    {999.999, u"### ##0.00", u"1 000.00"},
    {0, u"### ##0.00", u"0.00"},
    {-1234.5, u"### ##0.00", u"-1 234.50"},
    {-12.5, u"### ##0.00", u"-12.50"},
    // the registers
    {12345.678, u"####0.00", u"12345.68"},
    {0.01, u"####0.00", u"0.01"},
    {5, u"#####0.00", u"5.00"},
    {1234567.5, u"#####0.00", u"1234567.50"},
    // zeros that always print
    {5, u"00", u"05"},
    {123, u"00", u"123"},
    {0, u"00", u"00"},
    {2.5, u"0", u"3"},
    {3.5, u"0", u"4"},
    {-5, u"000", u"-005"},
    // thousands separators
    {1234567.891, u"#,##0.00", u"1 234 567.89"},
    {999, u"#,##0.00", u"999.00"},
    {1000, u"#,##0.00", u"1 000.00"},
    {0, u"#,##0.00", u"0.00"},
    {-1234.5, u"#,##0.00", u"-1 234.50"},
    {1234567, u"#,##0", u"1 234 567"},
    // optional decimals and literal text around the number
    {1.5, u"0.##", u"1.5"},
    {1, u"0.##", u"1"},
    {1.256, u"0.##", u"1.26"},
    {1.5, u"0.0#", u"1.5"},
    {5, u"0.00 руб", u"5.00 руб"},
    {1.005, u"0.00", u"1.01"},
    {0.125, u"0.00", u"0.13"},
    {1e-7, u"0.00", u"0.00"},
    {123456789012.345, u"0.00", u"123456789012.35"},
    {5, u"Итого: 0", u"Итого: 5"},
};

// Converts a table text to QString and replaces nothing in it; the dot in the results comes from
// kDot.
QString withDot(const char16_t *s)
{
    // Without a length, fromUtf16 reads up to the terminating zero, which the u"" literals supply.
    return QString::fromUtf16(s);
}

// The double nearest to 2.675 lies slightly below it, yet 2.68 is expected; likewise 1.005 must
// give 1.01. Rounding the binary value exactly would fail both rows.
TEST(FormatFloat, DelphiStyleCases)
{
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row; the
    // streamed value and format tell which row it was.
    for (const FormatCase &c : kCases)
        EXPECT_EQ(trv::formatFloat(c.value, withDot(c.format), kDot), withDot(c.expected))
            << c.value << " \"" << withDot(c.format).toStdString() << '"';
}

// Runs the same rows through Money. fromDouble has to reach the nearest unit: 2.675 must become
// 26750, since 26749 would print as 2.67.
TEST(FormatMoney, DelphiStyleCases)
{
    for (const FormatCase &c : kCases)
        EXPECT_EQ(trv::formatMoney(trv::Money::fromDouble(c.value), withDot(c.format), kDot), withDot(c.expected))
            << c.value << " \"" << withDot(c.format).toStdString() << '"';
}

// Starts from whole units, so no double takes part and the halfway point is exact: 26750 gives
// 2.68, one unit less gives 2.67.
TEST(FormatMoney, ExactValuesRoundHalfAwayFromZero)
{
    struct Case
    {
        // Ten-thousandths of the currency unit: 12345 is 1.2345.
        qint64 units;
        const char16_t *format;
        const char16_t *expected;
    };
    // -49 is -0.0049, which rounds to zero and must lose its sign. Six decimals pad the four
    // stored ones with zeros. The smallest qint64 has no positive counterpart in that type, so its
    // row catches a plain negation.
    const Case cases[] = {
        {26750, u"0.00", u"2.68"},
        {26749, u"0.00", u"2.67"},
        {-26750, u"0.00", u"-2.68"},
        {50, u"0.00", u"0.01"},
        {49, u"0.00", u"0.00"},
        {-49, u"0.00", u"0.00"},
        {12345, u"0.0000", u"1.2345"},
        {12345, u"0.000000", u"1.234500"},
        {5000, u"0", u"1"},
        {std::numeric_limits<qint64>::max(), u"#,##0.0000", u"922 337 203 685 477.5807"},
        {std::numeric_limits<qint64>::min(), u"0.0000", u"-922337203685477.5808"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trv::formatMoney(trv::Money::fromUnits(c.units), withDot(c.format), kDot), withDot(c.expected))
            << c.units << " \"" << withDot(c.format).toStdString() << '"';
}

TEST(FormatInteger, Cases)
{
    EXPECT_EQ(trv::formatInteger(5, u"00", kDot), u"05"_s);
    EXPECT_EQ(trv::formatInteger(-1234567, u"#,##0", kDot), u"-1 234 567"_s);
    // An optional digit prints nothing for zero. QString compares null and empty as equal, so
    // either result passes.
    EXPECT_EQ(trv::formatInteger(0, u"#", kDot), QString());
    // A detour through double would show here: this value needs 63 bits, a double keeps 53, and
    // the text would end in 808.
    EXPECT_EQ(trv::formatInteger(std::numeric_limits<qint64>::max(), u"0", kDot), u"9223372036854775807"_s);
    // The magnitude is one more than the largest qint64, so it cannot be found by negating within
    // the type.
    EXPECT_EQ(trv::formatInteger(std::numeric_limits<qint64>::min(), u"#,##0", kDot), u"-9 223 372 036 854 775 808"_s);
}

// The advances' amounts group every three digits, up to the largest amount a field takes.
TEST(MoneyText, GroupsEveryThreeDigitsWithAPlainSpace)
{
    const struct
    {
        // Ten-thousandths again: -12345000 is -1234.5, shown with two decimals as -1 234,50.
        qint64 units;
        const char16_t *text;
    } cases[] = {
        {0, u"0,00"},
        {9999999999900, u"999 999 999,99"}, // the ceiling of an advance field
        {12345678900, u"1 234 567,89"},
        {-12345000, u"-1 234,50"},
        {19999999999800, u"1 999 999 999,98"}, // two such payments together
    };
    for (const auto &c : cases)
        EXPECT_EQ(trv::moneyText(trv::Money::fromUnits(c.units)), QString::fromUtf16(c.text)) << c.units;
}

TEST(FormatSeparators, ComeFromTheLocaleUnlessGiven)
{
    // The test main makes ru_RU the default locale: ',' for decimals.
    const QString group = QLocale().groupSeparator();
    // The calls below without separators rely on this locale, so a different one stops the test
    // here instead of failing each line.
    ASSERT_EQ(trv::NumberSeparators::system().decimal, QChar(u','));
    // NumberSeparators is built from single characters, so a longer group separator could not
    // appear in the results as expected below.
    ASSERT_EQ(group.size(), 1);
    const trv::Money m = trv::Money::fromUnits(12345000);
    EXPECT_EQ(trv::formatMoney(m, u"###0.00"), u"1234,50"_s);
    EXPECT_EQ(trv::formatMoney(m, u"### ##0.00"), u"1 234,50"_s); // the literal stays a plain space
    EXPECT_EQ(trv::formatMoney(m, u"#,##0.00"), u"1"_s + group + u"234,50"_s);
    EXPECT_EQ(trv::formatFloat(0.5, u"0.00"), u"0,50"_s);
    EXPECT_EQ(trv::formatInteger(1234, u"#,##0"), u"1"_s + group + u"234"_s);

    // The comma and dot in a format only mark places. With these separators they come out swapped:
    // #,##0.00 gives 1.234,50.
    const trv::NumberSeparators german{u',', u'.'};
    EXPECT_EQ(trv::formatMoney(m, u"#,##0.00", german), u"1.234,50"_s);
    EXPECT_EQ(trv::formatFloat(1234.5, u"###0.00", kDot), u"1234.50"_s);

    const trv::NumberSeparators us =
        trv::NumberSeparators::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(trv::formatMoney(m, u"#,##0.00", us), u"1,234.50"_s);
}

TEST(FormatFloat, NotANumberGivesNothing)
{
    // Neither value has digits to put into the places, so the whole text is empty, without even
    // the zeros of the format.
    EXPECT_EQ(trv::formatFloat(std::numeric_limits<double>::quiet_NaN(), u"0.00", kDot), QString());
    EXPECT_EQ(trv::formatFloat(std::numeric_limits<double>::infinity(), u"0.00", kDot), QString());
}

TEST(FormatDate, Patterns)
{
    struct Case
    {
        QDate date;
        const char16_t *format;
        const char16_t *expected;
    };
    // Here m is the month, in either letter case, whereas Qt's own patterns read a small m as
    // minutes. Single letters drop the leading zero, yy keeps it (2000 gives 00), and other text
    // passes through. 30.12.1899 is day zero of Delphi's dates and must still print; only an
    // invalid date gives an empty text.
    const Case cases[] = {
        {QDate(2024, 3, 5), u"dd.mm.yyyy", u"05.03.2024"},   {QDate(2024, 3, 5), u"dd.mm.yy", u"05.03.24"},
        {QDate(2024, 3, 5), u"d.m.yy", u"5.3.24"},           {QDate(2024, 11, 25), u"d.m.yyyy", u"25.11.2024"},
        {QDate(1999, 12, 31), u"dd.mm.yy", u"31.12.99"},     {QDate(2000, 1, 1), u"dd.mm.yy", u"01.01.00"},
        {QDate(1899, 12, 30), u"dd.mm.yyyy", u"30.12.1899"}, {QDate(2024, 3, 5), u"dd.mm.yyyy г.", u"05.03.2024 г."},
        {QDate(2024, 3, 5), u"DD.MM.YYYY", u"05.03.2024"},   {QDate(), u"dd.mm.yyyy", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trv::formatDate(c.date, withDot(c.format)), withDot(c.expected))
            << c.date.toString(Qt::ISODate).toStdString() << " " << withDot(c.format).toStdString();
}

TEST(ShortDate, UsesTheLocaleShortFormat)
{
    // Depends on the ru_RU default locale set by the test main, and expects the year in four
    // digits.
    EXPECT_EQ(trv::shortDate(QDate(2024, 3, 5)), u"05.03.2024"_s);
    EXPECT_EQ(trv::shortDate(QDate()), QString());
}

// The noun after a number takes the form Russian gives it: 1, 21 таблица; 2-4 таблицы; 5-20,
// 11-14, 111 таблиц.
TEST(CountText, RussianNounForms)
{
    // The last two digits decide before the last one: 111 ends in 11 and takes таблиц, while 101
    // ends in 01 and takes таблица.
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"0 таблиц"},    {1, u"1 таблица"},    {2, u"2 таблицы"},     {4, u"4 таблицы"},  {5, u"5 таблиц"},
        {9, u"9 таблиц"},    {11, u"11 таблиц"},   {12, u"12 таблиц"},    {14, u"14 таблиц"}, {21, u"21 таблица"},
        {22, u"22 таблицы"}, {111, u"111 таблиц"}, {101, u"101 таблица"},
    };
    // The forms go in the order for 1, for 2 to 4, and for 5 and up.
    for (const auto &[n, text] : cases)
        EXPECT_EQ(trv::countText(n, u"таблица"_s, u"таблицы"_s, u"таблиц"_s), QString::fromUtf16(text)) << n;
}

TEST(FileSizeText, BytesKilobytesMegabytes)
{
    const trv::NumberSeparators comma{u',', u' '};
    // The unit changes at exactly 1024. 36 * 1024 + 700 bytes is about 36.7 KB and shows as 37, so
    // kilobytes are not cut down. Megabytes carry one decimal, dropped when it is zero: 250, not
    // 250,0.
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"0 байт"},
        {1023, u"1023 байт"},
        {1024, u"1 КБ"},
        {36 * 1024 + 700, u"37 КБ"},
        {qint64(7.9 * 1024 * 1024), u"7,9 МБ"},
        {qint64(1024) * 1024 * 250, u"250 МБ"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(trv::fileSizeText(bytes, comma), QString::fromUtf16(text)) << bytes;
}

} // namespace

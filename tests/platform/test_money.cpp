// Money: ten-thousandths of a ruble, banker's rounding, typed amounts.
#include "platform/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Pins down how an amount gets into and out of a whole count of units: from a double, from typed
// text, and split back into rubles and kopecks. Tables of input and expected units drive most of
// the checks, and a failing row prints its input. The rounding rule is the same at both entrances:
// a half goes to the even neighbour, so 1.23445 gives 12344 while 1.23455 gives 12346. Input out
// of range is treated differently: fromDouble() stops at the qint64 limits, while parseMoney()
// returns no value.
TEST(Money, FromDoubleRoundsHalvesToEvenAtTheTenThousandth)
{
    struct Case
    {
        double rubles;
        qint64 units;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.1, 1000},
        {0.7, 7000},
        {1234.5, 12345000},
        {0.00005, 0},
        {0.00015, 2},
        {0.00025, 2},
        {0.00035, 4},
        {1.23445, 12344},
        {1.23455, 12346},
        {1.234549, 12345},
        {1.234551, 12346},
        {-0.00005, 0},
        {-0.00015, -2},
        {-0.00025, -2},
        {-1.23455, -12346},
        {0.29, 2900},
        {1.1, 11000},
        {4.35, 43500},
        {99999.9999, 999999999},
        {12345678.9, 123456789000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trv::Money::fromDouble(c.rubles).units, c.units) << c.rubles;
}

TEST(Money, FromDoubleOfNonsenseDoesNotOverflow)
{
    // Converting a double outside the qint64 range to an integer is undefined in C++, so the
    // limits have to be applied before the cast. NaN has no nearest limit and becomes 0.
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    EXPECT_EQ(trv::Money::fromDouble(1e30).units, max);
    EXPECT_EQ(trv::Money::fromDouble(-1e30).units, min);
    EXPECT_EQ(trv::Money::fromDouble(HUGE_VAL).units, max);
    EXPECT_EQ(trv::Money::fromDouble(std::nan("")).units, 0);
    EXPECT_EQ(trv::roundHalfEven(2.5), 2);
    EXPECT_EQ(trv::roundHalfEven(3.5), 4);
    EXPECT_EQ(trv::roundHalfEven(-2.5), -2);
    EXPECT_EQ(trv::roundHalfEven(1e300), max);
}

TEST(Money, Kopecks)
{
    struct Case
    {
        qint64 units;
        qint64 whole;
        qint64 kopecks;
    };
    // The whole part is cut towards zero and the rest is rounded separately, with no carry: 19950
    // units are 1 ruble and 99.5 kopecks, hence 1 and 100. Below one ruble the sign survives in
    // the kopecks alone, as -150 gives 0 and -2.
    const Case cases[] = {
        {12345000, 1234, 50}, {12345, 1, 23},    {12350, 1, 24},    {12250, 1, 22},    {12251, 1, 23},
        {12349, 1, 23},       {19950, 1, 100},   {9949, 0, 99},     {0, 0, 0},         {50, 0, 0},
        {150, 0, 2},          {-12350, -1, -24}, {-12250, -1, -22}, {-12345, -1, -23}, {-150, 0, -2},
    };
    for (const Case &c : cases) {
        const trv::Money m = trv::Money::fromUnits(c.units);
        EXPECT_EQ(m.wholeRubles(), c.whole) << c.units;
        EXPECT_EQ(m.kopecks(), c.kopecks) << c.units;
    }
}

TEST(Money, Arithmetic)
{
    const trv::Money a = trv::Money::fromRubles(10);
    const trv::Money b = trv::Money::fromUnits(2500);
    EXPECT_EQ((a + b).units, 102500);
    EXPECT_EQ((a - b).units, 97500);
    EXPECT_LT(b, a);
    trv::Money c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    EXPECT_DOUBLE_EQ(c.toDouble(), 10.25);
    EXPECT_TRUE(trv::Money().isZero());
}

TEST(ParseMoney, Table)
{
    struct Case
    {
        QString text;
        std::optional<qint64> units;
    };
    const std::optional<qint64> none;
    // One decimal mark is allowed, comma or point, with digits needed on at least one side of it.
    // The last row is exactly the largest qint64 count of units and is refused too, so the
    // accepted range ends below it.
    const Case cases[] = {
        {u"1 234,50"_s, 12345000},
        {u"1 234.50"_s, 12345000},
        {u"1\u00A0234,50"_s, 12345000},
        {u"1234,5"_s, 12345000},
        {u"  17  "_s, 170000},
        {u"-7"_s, -70000},
        {u"+7,25"_s, 72500},
        {u"0"_s, 0},
        {u",5"_s, 5000},
        {u"5,"_s, 50000},
        {u"0,0001"_s, 1},
        {u"0,00005"_s, 0}, // a half goes to the even neighbour
        {u"0,00015"_s, 2},
        {u"0,000051"_s, 1}, // more than a half goes up
        {u"1,23456"_s, 12346},
        {u"-1,23455"_s, -12346},
        {u"92233720368546"_s, 922337203685460000},
        {u"abc"_s, none},
        {u""_s, none},
        {u"   "_s, none},
        {u"-"_s, none},
        {u","_s, none},
        {u"1,2,3"_s, none},
        {u"1.2,3"_s, none},
        {u"12a"_s, none},
        {u"1e5"_s, none},
        {u"--5"_s, none},
        {u"٣"_s, none},                    // digits of other scripts are not ours
        {u"99999999999999999999"_s, none}, // overflow is refused, not wrapped
        {u"922337203685477,5807"_s, none},
    };
    for (const Case &c : cases) {
        const std::optional<trv::Money> m = trv::parseMoney(c.text);
        // Has to stop the test on a mismatch, because *c.units below is valid only when both sides
        // hold a value.
        ASSERT_EQ(m.has_value(), c.units.has_value()) << '"' << c.text.toStdString() << '"';
        if (m) {
            EXPECT_EQ(m->units, *c.units) << '"' << c.text.toStdString() << '"';
        }
    }
}

} // namespace

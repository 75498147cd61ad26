// A date typed part by part: what each way of typing gives, what is refused, what shows meanwhile.
#include "platform/date_entry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QList<DatePart> kDayMonthYear{DatePart::Day, DatePart::Month, DatePart::Year};
const QDate kShown(2025, 3, 15);

struct Typed
{
    const char *name;
    QList<DatePart> parts;
    bool names;
    QString text;
    QDate result;
    bool complete;
};

TEST(DateEntry, ReadsTheWaysADateIsTyped)
{
    const QList<Typed> cases{
        {"digits", kDayMonthYear, false, u"28112026"_s, QDate(2026, 11, 28), true},
        {"dots", kDayMonthYear, false, u"28.11.2026"_s, QDate(2026, 11, 28), true},
        {"short_parts", kDayMonthYear, false, u"1.3.2026"_s, QDate(2026, 3, 1), true},
        {"day_closed_by_its_digit", kDayMonthYear, false, u"5112026"_s, QDate(2026, 11, 5), true},
        {"two_digit_year", kDayMonthYear, false, u"281126"_s, QDate(2026, 11, 28), false},
        {"day_only", kDayMonthYear, false, u"28"_s, QDate(2025, 3, 28), false},
        {"day_past_month_end", kDayMonthYear, false, u"31112026"_s, QDate(2026, 11, 30), true},
        {"genitive", kDayMonthYear, true, u"28 ноября 2026"_s, QDate(2026, 11, 28), true},
        {"nominative_any_case", kDayMonthYear, true, u"28 НОЯБРЬ 2026"_s, QDate(2026, 11, 28), true},
        {"beginning", kDayMonthYear, true, u"28 ноя 2026"_s, QDate(2026, 11, 28), true},
        {"beginning_then_digits", kDayMonthYear, true, u"28ноя2026"_s, QDate(2026, 11, 28), true},
        {"march_genitive", kDayMonthYear, true, u"8 марта 2026"_s, QDate(2026, 3, 8), true},
        {"may", kDayMonthYear, true, u"9 мая 2026"_s, QDate(2026, 5, 9), true},
        {"number_where_names_show", kDayMonthYear, true, u"28112026"_s, QDate(2026, 11, 28), true},
        {"from_the_month", {DatePart::Month, DatePart::Year}, true, u"дек 2026"_s, QDate(2026, 12, 15), true},
        {"year_alone", {DatePart::Year}, false, u"2030"_s, QDate(2030, 3, 15), true},
    };
    for (const Typed &c : cases) {
        DateEntry e(c.parts, c.names, kShown);
        for (QChar ch : c.text)
            ASSERT_TRUE(e.type(ch)) << c.name << " at " << qPrintable(QString(ch));
        EXPECT_EQ(e.result(), c.result) << c.name;
        EXPECT_EQ(e.isComplete(), c.complete) << c.name;
    }
}

TEST(DateEntry, RefusesWhatCannotBelongToADate)
{
    const QList<Typed> cases{
        {"day_32", kDayMonthYear, false, u"32"_s, {}, false},
        {"day_00", kDayMonthYear, false, u"00"_s, {}, false},
        {"month_13", kDayMonthYear, false, u"2813"_s, {}, false},
        {"leading_separator", kDayMonthYear, false, u"."_s, {}, false},
        {"two_separators", kDayMonthYear, false, u"28.."_s, {}, false},
        {"letters_without_names", kDayMonthYear, false, u"28н"_s, {}, false},
        {"letters_in_the_day", kDayMonthYear, true, u"н"_s, {}, false},
        {"no_such_month", kDayMonthYear, true, u"28 ноч"_s, {}, false},
        {"shared_beginning_closed", kDayMonthYear, true, u"28 ма "_s, {}, false},
        {"past_the_year", kDayMonthYear, false, u"281120261"_s, {}, false},
    };
    for (const Typed &c : cases) {
        DateEntry e(c.parts, c.names, kShown);
        const QString head = c.text.chopped(1);
        for (QChar ch : head)
            ASSERT_TRUE(e.type(ch)) << c.name << " at " << qPrintable(QString(ch));
        const QDate before = e.shown();
        EXPECT_FALSE(e.type(c.text.back())) << c.name;
        EXPECT_EQ(e.typed(), head) << c.name;
        EXPECT_EQ(e.shown(), before) << c.name;
    }
}

TEST(DateEntry, ShowsThePartsAsTypedAndTakesThemBack)
{
    DateEntry e(kDayMonthYear, true, kShown);
    const QList<std::pair<QChar, QDate>> steps{
        {u'3', QDate(2025, 3, 3)},   {u'1', QDate(2025, 3, 31)},  {u'н', QDate(2025, 11, 30)},
        {u'о', QDate(2025, 11, 30)}, {u' ', QDate(2025, 11, 30)}, {u'2', QDate(2025, 11, 30)},
        {u'0', QDate(2025, 11, 30)}, {u'2', QDate(2025, 11, 30)}, {u'6', QDate(2026, 11, 30)},
    };
    for (const auto &[ch, shown] : steps) {
        ASSERT_TRUE(e.type(ch)) << qPrintable(QString(ch));
        EXPECT_EQ(e.shown(), shown) << qPrintable(e.typed());
    }
    EXPECT_TRUE(e.isComplete());
    EXPECT_TRUE(e.backspace());
    EXPECT_EQ(e.currentPart(), DatePart::Year);
    EXPECT_EQ(e.shown(), QDate(2025, 11, 30));
    EXPECT_EQ(e.result(), QDate(2025, 11, 30)); // a year of three digits keeps the shown one
    while (e.backspace()) {
    }
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.currentPart(), DatePart::Day);
    EXPECT_EQ(e.result(), kShown);
}

TEST(DateEntry, TellsAMonthByItsNameOrItsBeginning)
{
    const QList<std::pair<QString, int>> cases{{u"январь"_s, 1}, {u"января"_s, 1}, {u"ФЕВ"_s, 2}, {u"мар"_s, 3},
                                               {u"май"_s, 5},    {u"мая"_s, 5},    {u"июн"_s, 6}, {u"июл"_s, 7},
                                               {u"ма"_s, 0},     {u"ию"_s, 0},     {u"x"_s, 0},   {QString(), 0}};
    for (const auto &[text, month] : cases)
        EXPECT_EQ(DateEntry::monthByName(text, QLocale(QLocale::Russian, QLocale::Russia)), month) << qPrintable(text);
}

} // namespace
} // namespace trv

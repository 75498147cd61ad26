// The rules of the trip editor and the trip list, as tables of cases.
#include "app/trip_rules.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

Tkom trip(const QString &fiokr, QDate start, double fraction = 0)
{
    Tkom t;
    t.fiokr = fiokr;
    t.datn = toDayCount(start) + fraction;
    return t;
}

// Names of one day, in the order the trip list shows them.
TEST(TripOrder, SameDayByCodePageOrderOfShortNames)
{
    const QDate d(2024, 3, 16);
    const QStringList want = {
        u"Ёлкин Е.Е."_s,   // Ё (168) and ё (184) before every other letter
        u"ёжиков е.е."_s,  //
        u"Абрамов А.А."_s, // capitals А..Я (192..223)
        u"Иванов"_s,       // a name that begins another goes first
        u"Иванов И.И."_s,  //
        u"Яковлев Я.Я."_s, //
        u"абрамов а.а."_s, // small letters (224..255) after all capitals
        u"яковлев я.я."_s,
    };
    QStringList names = want;
    std::reverse(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return compareTrips(trip(a, d), trip(b, d)) < 0; });
    EXPECT_EQ(names, want);
    EXPECT_EQ(compareTrips(trip(u"Иванов И.И."_s, d), trip(u"Иванов И.И."_s, d)), 0);
}

TEST(TripOrder, EarlierWholeDayFirstWhateverTheName)
{
    const QDate d(2024, 3, 16);
    EXPECT_LT(compareTrips(trip(u"Яковлев Я.Я."_s, d), trip(u"Абрамов А.А."_s, d.addDays(1))), 0);
    EXPECT_GT(compareTrips(trip(u"Абрамов А.А."_s, d.addDays(1)), trip(u"Яковлев Я.Я."_s, d)), 0);
    // The time of day does not count: the same day, so the names decide.
    EXPECT_LT(compareTrips(trip(u"Абрамов А.А."_s, d, 0.75), trip(u"Борисов Б.Б."_s, d, 0.25)), 0);
}

struct DaysCase
{
    const char *name;
    QString typed;
    int days;
    int endOffset; // end - start
};

class DaysRule : public ::testing::TestWithParam<DaysCase>
{
};

TEST_P(DaysRule, HeldTo1To31AndEndFollows)
{
    const DaysCase &c = GetParam();
    const QDate start(2024, 2, 20);
    const Period p = periodAfterDaysOrStart(c.typed, start);
    EXPECT_EQ(p.days, c.days);
    EXPECT_EQ(p.end, start.addDays(c.endOffset));
}

INSTANTIATE_TEST_SUITE_P(Period, DaysRule,
                         ::testing::Values(DaysCase{"typed_45", u"45"_s, 31, 30}, DaysCase{"typed_0", u"0"_s, 1, 0},
                                           DaysCase{"empty", u""_s, 1, 0}, DaysCase{"not_a_number", u"x"_s, 1, 0},
                                           DaysCase{"one", u"1"_s, 1, 0}, DaysCase{"ten", u"10"_s, 10, 9},
                                           DaysCase{"over_leap_day", u"12"_s, 12, 11},
                                           DaysCase{"thirty_one", u"31"_s, 31, 30},
                                           DaysCase{"thirty_two", u"32"_s, 31, 30}),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST(Period, EndChosenInTheCalendar)
{
    const QDate start(2024, 3, 16);
    struct Case
    {
        int endOffset;
        int days;
        int resultOffset;
    };
    for (const Case &c :
         {Case{-5, 1, 0}, Case{0, 1, 0}, Case{4, 5, 4}, Case{30, 31, 30}, Case{31, 31, 30}, Case{90, 31, 30}}) {
        const Period p = periodAfterEndChosen(start, start.addDays(c.endOffset));
        EXPECT_EQ(p.days, c.days) << c.endOffset;
        EXPECT_EQ(p.end, start.addDays(c.resultOffset)) << c.endOffset;
    }
}

EditorValues filled()
{
    EditorValues v;
    v.sotr = u"Иванов Иван Иванович"_s;
    v.tn = u"17"_s;
    v.prof = u"Инженер"_s;
    v.otdel = u"ОГТ"_s;
    v.pr = u"г. Киров, АО «Прибор»"_s;
    v.kom = u"г. Киров"_s;
    v.punkts = u"г. Киров"_s;
    v.orgs = u"АО «Прибор»"_s;
    v.days = 3;
    v.start = QDate(2024, 3, 16);
    v.end = QDate(2024, 3, 18);
    v.cel = u"Наладка"_s;
    v.tema = u"Ремонт"_s;
    return v;
}

TEST(RequiredFields, EachOfTheEightMustHoldMoreThanBlanks)
{
    EXPECT_TRUE(hasRequiredFields(filled()));
    QString EditorValues::*fields[] = {&EditorValues::sotr,  &EditorValues::tn,  &EditorValues::prof,
                                       &EditorValues::otdel, &EditorValues::cel, &EditorValues::kom,
                                       &EditorValues::pr,    &EditorValues::tema};
    for (auto field : fields) {
        for (const QString &empty : {QString(), u"   "_s}) {
            EditorValues v = filled();
            v.*field = empty;
            EXPECT_FALSE(hasRequiredFields(v));
        }
    }
    // The place lists are not required.
    EditorValues v = filled();
    v.punkts.clear();
    v.orgs.clear();
    EXPECT_TRUE(hasRequiredFields(v));
}

TEST(Places, WordingAndPlaceLists)
{
    struct Case
    {
        QString before, place, wording;
    };
    for (const Case &c : {Case{u""_s, u"А"_s, u"А"_s}, Case{u"   "_s, u"А"_s, u"   А"_s},
                          Case{u"А"_s, u"Б"_s, u"А, Б"_s}, Case{u"А "_s, u"Б"_s, u"А , Б"_s}})
        EXPECT_EQ(appendToWording(c.before, c.place), c.wording) << qPrintable(c.before);
    EXPECT_EQ(appendToPlaceList(QString(), u"А"_s), u"А"_s);
    EXPECT_EQ(appendToPlaceList(u"А"_s, u"Б"_s), u"А, Б"_s);
    // A list holding blanks is not empty: a separator goes in.
    EXPECT_EQ(appendToPlaceList(u" "_s, u"Б"_s), u" , Б"_s);
}

TEST(NewTrip, TakesTheEmployeeTheEditorAndTheNumbering)
{
    Tsotr sotr;
    sotr.fiokr = u"Иванов И.И."_s;
    sotr.otdel = u"Отдел главного механика"_s;
    const EditorValues v = filled();

    int next = 41;
    const Tkom a = newTrip(v, sotr, u"12"_s, Numbering{true, &next, true, QDate(2024, 3, 15)});
    EXPECT_EQ(a.fiokr, sotr.fiokr.str());
    EXPECT_EQ(a.otdel, sotr.otdel.str());
    EXPECT_EQ(a.punktorgp, v.pr);
    EXPECT_EQ(a.punktorgk, v.kom);
    EXPECT_EQ(a.punkts, v.punkts);
    EXPECT_EQ(a.orgs, v.orgs);
    EXPECT_EQ(a.srok, 3);
    EXPECT_EQ(a.datn, toDayCount(v.start));
    EXPECT_EQ(a.datk, toDayCount(v.end));
    EXPECT_EQ(a.cel, v.cel);
    EXPECT_EQ(a.tema, u"12"_s);
    EXPECT_TRUE(a.sum.isZero());
    EXPECT_EQ(a.datot, 0);
    EXPECT_EQ(a.nomk, u"41"_s);
    EXPECT_EQ(a.dat_kom, toDayCount(QDate(2024, 3, 15)));
    const Tkom b = newTrip(v, sotr, u"12"_s, Numbering{true, &next, false, QDate(2024, 3, 15)});
    EXPECT_EQ(b.nomk, u"42"_s);
    EXPECT_EQ(b.dat_kom, 0);
    EXPECT_EQ(next, 43);

    const Tkom off = newTrip(v, sotr, u"12"_s, Numbering{false, &next, false, {}});
    EXPECT_TRUE(off.nomk.isEmpty());
    EXPECT_EQ(next, 43);
    // A number of more than six digits keeps its first six.
    int big = 12345678;
    EXPECT_EQ(newTrip(v, sotr, u"12"_s, Numbering{true, &big, false, {}}).nomk, u"123456"_s);
}

TEST(CorrectedTrip, KeepsEmployeeSumReportNumberAndCertificateDate)
{
    Tkom loaded;
    loaded.fiokr = u"Петров П.П."_s;
    loaded.otdel = u"Бухгалтерия"_s;
    loaded.sum = Money::fromRubles(1234);
    loaded.datot = 45000.5;
    loaded.nomk = u"7"_s;
    loaded.dat_kom = 45001;
    loaded.datn = 45002;
    EditorValues v = filled();
    v.otdel = u"ОГТ"_s; // the employee's present department does not go into the trip
    const Tkom t = correctedTrip(loaded, v, u"Ремонт"_s);
    EXPECT_EQ(t.fiokr, loaded.fiokr);
    EXPECT_EQ(t.otdel, loaded.otdel);
    EXPECT_EQ(t.sum, loaded.sum);
    EXPECT_EQ(t.datot, loaded.datot);
    EXPECT_EQ(t.nomk, loaded.nomk);
    EXPECT_EQ(t.dat_kom, loaded.dat_kom);
    EXPECT_EQ(t.datn, toDayCount(v.start));
    EXPECT_EQ(t.punktorgp, v.pr);
    EXPECT_EQ(t.tema, u"Ремонт"_s);
}

TEST(RowCells, SumReportDateAndNumberEmptyWhenUnset)
{
    Tkom t = trip(u"Иванов И.И."_s, QDate(2024, 3, 16));
    t.datk = toDayCount(QDate(2024, 3, 18));
    t.punktorgp = u"г. Киров"_s;
    EXPECT_EQ(tripRowCells(t),
              (QStringList{u"Иванов И.И."_s, u"16.03.2024"_s, u"18.03.2024"_s, u"г. Киров"_s, u""_s, u""_s, u""_s}));
    t.sum = Money::fromDouble(1234.5);
    t.datot = toDayCount(QDateTime(QDate(2024, 3, 20), QTime(14, 30)));
    t.nomk = u"41"_s;
    const QStringList cells = tripRowCells(t);
    EXPECT_EQ(cells[4], u"1234"_s + QLocale().decimalPoint() + u"50"_s);
    EXPECT_EQ(cells[5], u"20.03.2024"_s);
    EXPECT_EQ(cells[6], u"41"_s);
}

TEST(CommandNeeds, SelectionCounts)
{
    struct Case
    {
        TripSelectionNeed need;
        int selected;
        bool allowed;
    };
    for (const Case &c : {Case{TripSelectionNeed::ExactlyOne, 0, false}, Case{TripSelectionNeed::ExactlyOne, 1, true},
                          Case{TripSelectionNeed::ExactlyOne, 2, false}, Case{TripSelectionNeed::AtLeastOne, 0, false},
                          Case{TripSelectionNeed::AtLeastOne, 1, true}, Case{TripSelectionNeed::AtLeastOne, 140, true},
                          Case{TripSelectionNeed::None, 0, true}, Case{TripSelectionNeed::None, 3, true}})
        EXPECT_EQ(allowsSelection(c.need, c.selected), c.allowed) << int(c.need) << " " << c.selected;
}

} // namespace
} // namespace trv

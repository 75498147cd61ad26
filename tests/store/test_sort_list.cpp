// The sorted list: placement by bisection, equal items in front, search results, and the error
// without a comparison function.
#include "store/sort_list.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using trv::ListError;
using trv::TSortList;

namespace {

int byValue(const void *a, const void *b)
{
    const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<int> values(const TSortList &l)
{
    std::vector<int> out;
    for (int i = 0; i < l.count(); ++i)
        out.push_back(*l.item<int>(i));
    return out;
}

} // namespace

TEST(SortList, AddKeepsOrderAndPutsAnEqualItemFirst)
{
    int v[] = {3, 1, 2, 2};
    TSortList l(byValue);
    l.Add(&v[0]);
    l.Add(&v[1]);
    l.Add(&v[2]);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3}));
    l.Add(&v[3]);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(l.at(1), &v[3]) << "the new 2 stands in front of the old one";
    EXPECT_EQ(l.at(2), &v[2]);
}

TEST(SortList, PlacementAndSearchAgainstATableOfCases)
{
    // A list of 10, 20, ... 90; each case adds or finds one value.
    struct Case
    {
        int value;
        int addedAt; // index after Add
        int found;   // Find before the Add
        TSortList::Outcome findOutcome;
    };
    const Case cases[] = {
        {5, 0, -1, TSortList::Outcome::Before},  // smaller than all
        {95, 9, -1, TSortList::Outcome::After},  // larger than all
        {10, 0, 0, TSortList::Outcome::Equal},   // equal to the first
        {90, 8, 8, TSortList::Outcome::Equal},   // equal to the last
        {50, 4, 4, TSortList::Outcome::Equal},   // equal in the middle
        {45, 4, -1, TSortList::Outcome::Before}, // between two items
        {15, 1, -1, TSortList::Outcome::Before}, // between the first two
        {85, 8, -1, TSortList::Outcome::Before}, // between the last two
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<int> base{10, 20, 30, 40, 50, 60, 70, 80, 90};
        TSortList l(byValue);
        for (int &b : base)
            l.Add(&b);
        int x = c.value;
        EXPECT_EQ(l.Find(&x), c.found);
        EXPECT_EQ(l.lastOutcome(), c.findOutcome);
        l.Add(&x);
        EXPECT_EQ(l.at(c.addedAt), &x);
        std::vector<int> sorted = values(l);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }
}

TEST(SortList, FindOnAnEmptyListAndOnTwoItems)
{
    TSortList l(byValue);
    int a = 1, b = 3, between = 2;
    EXPECT_EQ(l.Find(&a), -1);
    EXPECT_EQ(l.lastOutcome(), TSortList::Outcome::After);
    l.Add(&b);
    l.Add(&a);
    EXPECT_EQ(l.Find(&between), -1);
    EXPECT_EQ(l.Find(&b), 1);
}

TEST(SortList, WithoutAComparisonAddAndFindRaiseAndChangeNothing)
{
    TSortList l;
    int a = 1, b = 2;
    l.append(&a);
    for (int round = 0; round < 2; ++round) {
        try {
            if (round == 0)
                l.Add(&b);
            else
                (void)l.Find(&a);
            ADD_FAILURE() << "no error raised";
        } catch (const ListError &e) {
            EXPECT_EQ(e.message(), u"Функция сравнения не назначена"_s);
        }
        ASSERT_EQ(l.count(), 1);
        EXPECT_EQ(l.at(0), &a);
    }
    l.setCompare(byValue);
    l.Add(&b);
    EXPECT_EQ(l.count(), 2);
}

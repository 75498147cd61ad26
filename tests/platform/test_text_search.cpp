// Finding pick-list entries by any part of their text.
#include "platform/text_search.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

TEST(TextSearch, AnyPartAnyCaseYoAsYe)
{
    TextSearch s;
    s.setTexts({u"г. Нижний Новгород"_s, u"г. Пермь"_s, u"ООО «Ёлка»"_s, u"г. Великий Новгород"_s, u"Берёзовский"_s});
    struct Case
    {
        QString needle;
        int from;
        int step;
        int found;
    };
    const Case cases[] = {
        {u"пер"_s, 0, 1, 1},      {u"ПЕРМЬ"_s, 0, 1, 1},     {u"новгород"_s, 0, 1, 0},   {u"новгород"_s, 1, 1, 3},
        {u"новгород"_s, 4, 1, 0}, {u"новгород"_s, 2, -1, 0}, {u"новгород"_s, -1, -1, 3}, {u"ний н"_s, 0, 1, 0},
        {u"елка"_s, 0, 1, 2},     {u"берез"_s, 0, 1, 4},     {u"берёз"_s, 0, 1, 4},      {u"Омск"_s, 0, 1, -1},
        {QString(), 0, 1, -1},    {u" "_s, 2, 1, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.find(c.needle, c.from, c.step), c.found)
            << c.needle.toStdString() << " from " << c.from << " step " << c.step;
    EXPECT_TRUE(s.matches(3, u"ВЕЛИК"_s));
    EXPECT_FALSE(s.matches(3, u"Пермь"_s));
    EXPECT_FALSE(s.matches(7, u"г"_s));
    TextSearch none;
    EXPECT_EQ(none.find(u"г"_s), -1);
}

} // namespace
} // namespace trv

// Filling a table in one go (replaceRows): rows in any order come out in every index's order, the
// automatic counter goes on past the largest number, and a key a unique index holds twice refuses
// the whole set.
#include "platform/memtable.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

void define(MemTable &t)
{
    t.clearFieldDefs();
    t.clearIndexDefs();
    t.addFieldDef(u"kod"_s, FieldType::AutoInc);
    t.addFieldDef(u"naim"_s, FieldType::String, 20);
    t.addFieldDef(u"datn"_s, FieldType::DateTime);
    t.addIndexDef(u"first"_s, u"naim"_s, ixPrimary | ixUnique);
    t.addIndexDef(QString(), u"kod"_s, ixUnique);
    t.createTable();
}

QByteArray row(qint64 kod, const QString &naim, double datn)
{
    static QByteArray text;
    text = toCp1251(naim);
    qint64 day;
    std::memcpy(&day, &datn, 8);
    const MemTable::RawField f[] = {{reinterpret_cast<const char *>(&kod), 8},
                                    {text.constData(), int(text.size())},
                                    {reinterpret_cast<const char *>(&day), 8}};
    return MemTable::encodeRaw(f, 3);
}

TEST(MemTableBulk, RowsInAnyOrderComeOutInIndexOrder)
{
    MemTable t(u"kbm_test"_s);
    define(t);
    ASSERT_TRUE(t.replaceRows({row(7, u"Пермь"_s, 2.5), row(3, u"Адлер"_s, 1), row(12, u"Ярославль"_s, 0)}));
    ASSERT_TRUE(t.setIndexName(u"first"_s));
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << t.asString(u"naim");
    EXPECT_EQ(names, (QStringList{u"Адлер"_s, u"Пермь"_s, u"Ярославль"_s}));
    ASSERT_TRUE(t.findKey({u"Пермь"_s}));
    EXPECT_EQ(t.asInteger(u"kod"), 7);
    EXPECT_EQ(t.asDateTime(u"datn"), 2.5);
    t.append();
    t.setString(u"naim", u"Тверь"_s);
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.asInteger(u"kod"), 13); // the counter goes on past the largest number
}

TEST(MemTableBulk, AKeyHeldTwiceRefusesTheSet)
{
    MemTable t(u"kbm_test"_s);
    define(t);
    const PostResult r = t.replaceRows({row(1, u"Пермь"_s, 0), row(2, u"Пермь"_s, 0)});
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(u"Пермь"_s)) << r.error.toStdString();
    EXPECT_EQ(t.recordCount(), 0);
}

} // namespace

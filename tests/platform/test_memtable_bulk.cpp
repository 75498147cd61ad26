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

TEST(MemTableBulk, ManyRowsAreCheckedAsOnePassWouldCheckThem)
{
    // Enough rows for the check to be shared by several cores: a pair out of order or a key
    // held twice far into the set is found as at the start.
    constexpr int kRows = 200000;
    auto name = [](int i) { return u"Город %1"_s.arg(i, 6, 10, QChar(u'0')); };
    struct Case
    {
        const char *what;
        int swapAt;  // these two neighbours change places (-1: none)
        int twiceAt; // this row takes the name of the one before it (-1: none)
    };
    const Case cases[] = {
        {"in order", -1, -1},
        {"a pair out of order late", kRows - 1000, -1},
        {"a key twice late", -1, kRows - 7},
        {"out of order early, a key twice late", 10, kRows / 2 + 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.push_back(row(i + 1, name(i == c.twiceAt ? i - 1 : i), 0));
        if (c.swapAt >= 0)
            std::swap(rows[size_t(c.swapAt)], rows[size_t(c.swapAt + 1)]);
        MemTable t(u"kbm_test"_s);
        define(t);
        const PostResult r = t.replaceRows(std::move(rows));
        if (c.twiceAt >= 0) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(r.error.contains(name(c.twiceAt - 1))) << r.error.toStdString();
            EXPECT_EQ(t.recordCount(), 0);
            continue;
        }
        ASSERT_TRUE(r) << r.error.toStdString();
        ASSERT_TRUE(t.setIndexName(u"first"_s));
        int i = 0;
        bool inOrder = true;
        for (t.first(); !t.eof(); t.next(), ++i)
            inOrder = inOrder && t.asString(u"naim") == name(i);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(i, kRows);
    }
}

} // namespace

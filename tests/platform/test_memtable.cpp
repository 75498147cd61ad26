// The memory table: values of every field type, the index order and key search, unique keys,
// editing, and the table file (round trip, and refusal of every kind of damage).
#include "platform/memtable.h"
#include "platform/text.h"

#include "tests/support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <malloc.h>
#include <map>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

// A table with every field type; index "first" on (d, s), unique.
void defineAllTypes(MemTable &t)
{
    t.clearFieldDefs();
    t.addFieldDef(u"s"_s, FieldType::String, 20);
    t.addFieldDef(u"n"_s, FieldType::Smallint);
    t.addFieldDef(u"d"_s, FieldType::DateTime);
    t.addFieldDef(u"m"_s, FieldType::Currency);
    t.addFieldDef(u"a"_s, FieldType::AutoInc);
    t.addFieldDef(u"i"_s, FieldType::Integer);
    t.clearIndexDefs();
    t.addIndexDef(u"first"_s, u"d;s"_s, ixPrimary | ixUnique);
    t.createTable();
    ASSERT_TRUE(t.setIndexName(u"first"_s));
}

PostResult addRow(MemTable &t, const QString &s, DayCount d, qint64 n = 0, Money m = {}, qint64 i = 0)
{
    t.append();
    t.setString(u"s", s);
    t.setDateTime(u"d", d);
    t.setInteger(u"n", n);
    t.setCurrency(u"m", m);
    t.setInteger(u"i", i);
    return t.post();
}

// The rows as text, in the current order: "s|n|d|m|a|i" per row.
QStringList dump(MemTable &t)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells;
        for (int f = 0; f < t.fieldDefs().size(); ++f)
            cells << (t.isNull(f) ? u"∅"_s : t.asString(f));
        out << cells.join(u'|');
    }
    return out;
}

QStringList column(MemTable &t, const QString &field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.asString(field);
    return out;
}

void fixCrc(QByteArray &b)
{
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size() - 4));
    qToLittleEndian(quint32(crc), b.data() + b.size() - 4);
}

class MemTableTest : public ::testing::Test
{
protected:
    void SetUp() override { defineAllTypes(t); }
    MemTable t{u"kbm_test"_s};
};

} // namespace

TEST_F(MemTableTest, EveryFieldTypeSurvivesTheFile)
{
    ASSERT_TRUE(addRow(t, u"Щукин Ё.Ъ. «№1»"_s, 45123, -32768, Money::fromUnits(-123456789012345), 2147483647));
    ASSERT_TRUE(addRow(t, u"абв"_s, 45123.75, 32767, Money::fromUnits(1), -2147483647 - 1));
    t.append(); // a row with nothing but the automatic number
    ASSERT_TRUE(t.post());
    const QStringList before = dump(t);
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(before[0], u"∅|∅|∅|∅|3|∅"_s); // nulls sort first
    EXPECT_EQ(before[1], u"Щукин Ё.Ъ. «№1»|-32768|45123|-12345678901.2345|1|2147483647"_s);

    test::TempDir dir;
    const QString path = dir.file(u"Проба.dbm"_s);
    ASSERT_TRUE(t.saveToFile(path));
    MemTable back;
    const LoadResult r = back.loadFromFile(path);
    ASSERT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(back.fieldDefs(), t.fieldDefs());
    EXPECT_EQ(back.indexDefs(), t.indexDefs());
    ASSERT_TRUE(back.setIndexName(u"first"_s));
    EXPECT_EQ(dump(back), before);
    // Exact values, not only their texts.
    ASSERT_TRUE(back.findKey({45123.75, u"абв"_s}));
    EXPECT_EQ(back.asDateTime(u"d"), 45123.75);
    EXPECT_EQ(back.asCurrency(u"m"), Money::fromUnits(1));
    EXPECT_EQ(back.asInteger(u"i"), -2147483648LL);
    // Numbering goes on after a load; a second row of null keys would be a duplicate.
    back.append();
    EXPECT_FALSE(back.post());
    back.setString(u"s", u"новый"_s);
    ASSERT_TRUE(back.post());
    EXPECT_EQ(back.asInteger(u"a"), 4);
    // A loaded table saves the very bytes it was loaded from.
    MemTable again;
    ASSERT_TRUE(again.loadFromBytes(t.toBytes(), u"x"_s));
    EXPECT_EQ(again.toBytes(), t.toBytes());
}

TEST_F(MemTableTest, TextsAreCutToTheFieldSizeAndOutOfRangeNumbersClamped)
{
    t.append();
    t.setString(u"s", u"Ж"_s.repeated(25));
    t.setInteger(u"n", 100000);
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.asString(u"s"), u"Ж"_s.repeated(20));
    EXPECT_EQ(t.asInteger(u"n"), 32767);
}

TEST_F(MemTableTest, WalkAndSearchFollowTheIndex)
{
    // Inserted out of order; index (d, s) with locale text order.
    const struct
    {
        const char16_t *s;
        DayCount d;
    } rows[] = {
        {u"Яковлев", 100}, {u"ёлкин", 100}, {u"Ершов", 100}, {u"абрамов", 100}, {u"Борисов", 99}, {u"Антонов", 101},
    };
    for (const auto &r : rows)
        ASSERT_TRUE(addRow(t, QString::fromUtf16(r.s), r.d));
    QStringList expected100 = {u"Яковлев"_s, u"ёлкин"_s, u"Ершов"_s, u"абрамов"_s};
    std::sort(expected100.begin(), expected100.end(),
              [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
    const QStringList expected = QStringList{u"Борисов"_s} + expected100 + QStringList{u"Антонов"_s};
    EXPECT_EQ(column(t, u"s"_s), expected);

    struct Case
    {
        const char *name;
        QVariantList key;
        bool exact, nearest;
        int recNo; // after the nearest search; 0 = eof
    };
    const Case cases[] = {
        {"exact pair", {100.0, expected100[2]}, true, true, 4},
        {"date alone is a prefix", {100.0}, true, true, 2},
        {"before all", {1.0}, false, true, 1},
        {"between days", {99.5}, false, true, 2},
        {"between names", {100.0, QString(expected100[0] + u"а"_s)}, false, true, 3},
        {"after all", {200.0}, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.setRecNo(6);
        EXPECT_EQ(t.findKey(c.key), c.exact);
        if (!c.exact) {
            EXPECT_EQ(t.recNo(), 6) << "a failed exact search leaves the cursor";
        }
        EXPECT_EQ(t.findNearest(c.key), c.nearest);
        EXPECT_EQ(t.recNo(), c.recNo);
        EXPECT_EQ(t.eof(), c.recNo == 0);
    }
    // Without an index the rows come in the order they were appended.
    ASSERT_TRUE(t.setIndexName(QString()));
    EXPECT_EQ(column(t, u"s"_s).first(), u"Яковлев"_s);
    EXPECT_FALSE(t.setIndexName(u"second"_s));
}

TEST_F(MemTableTest, UniqueIndexRefusesADuplicateAndKeepsTheEditPending)
{
    ASSERT_TRUE(addRow(t, u"Иванов И.И."_s, 45000));
    ASSERT_TRUE(addRow(t, u"Петров П.П."_s, 45000));
    const QByteArray before = t.toBytes();

    // A new row with a taken key.
    t.append();
    t.setString(u"s", u"Иванов И.И."_s);
    t.setDateTime(u"d", 45000);
    const PostResult r = t.post();
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(u"Иванов И.И."_s)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(u"kbm_test"_s));
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(t.asString(u"s"), u"Иванов И.И."_s); // the buffer is still there
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);

    // An edit that moves a row onto another row's key.
    ASSERT_TRUE(t.findKey({45000.0, u"Петров П.П."_s}));
    t.edit();
    t.setString(u"s", u"Иванов И.И."_s);
    EXPECT_FALSE(t.post());
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    t.cancel();
    EXPECT_EQ(t.toBytes(), before);

    // Posting a row under its own key is no conflict; changing the key moves it.
    ASSERT_TRUE(t.findKey({45000.0, u"Иванов И.И."_s}));
    t.edit();
    t.setDateTime(u"d", 45001);
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.findKey({45000.0, u"Иванов И.И."_s}));
    EXPECT_TRUE(t.findKey({45001.0, u"Иванов И.И."_s}));
}

TEST_F(MemTableTest, RemovePackCopyAndEmpty)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(addRow(t, u"Ф%1"_s.arg(i), 45000 + i));
    ASSERT_TRUE(t.setRecNo(2));
    t.remove();
    EXPECT_EQ(t.asString(u"s"), u"Ф2"_s) << "the cursor moves to the row after";
    t.first();
    t.remove();
    EXPECT_EQ(column(t, u"s"_s), (QStringList{u"Ф2"_s, u"Ф3"_s, u"Ф4"_s}));
    t.pack();
    EXPECT_EQ(column(t, u"s"_s), (QStringList{u"Ф2"_s, u"Ф3"_s, u"Ф4"_s}));
    EXPECT_TRUE(t.findKey({45003.0, u"Ф3"_s}));

    MemTable copy;
    copy.copyFrom(t);
    EXPECT_TRUE(copy.isOpen());
    EXPECT_EQ(copy.indexName(), u"first"_s);
    EXPECT_EQ(dump(copy), dump(t));
    EXPECT_EQ(copy.toBytes(), t.toBytes());
    copy.emptyTable();
    EXPECT_EQ(copy.recordCount(), 0);
    EXPECT_TRUE(copy.eof());
    EXPECT_EQ(t.recordCount(), 3) << "the copy shares nothing that changes";
}

// Thousands of appends, edits that change a key or keep it, and removals over a table big
// enough to split its index blocks many times: every index stays in key order (equal keys in
// the order rows were added), the cursor lands on the row just posted, searches find every
// row, and the saved file loads back into the same table.
TEST(MemTableIndexes, ManyEditsKeepEveryIndexInOrder)
{
    MemTable t{u"kbm_test"_s};
    t.addFieldDef(u"g"_s, FieldType::Integer);
    t.addFieldDef(u"s"_s, FieldType::String, 30);
    t.addFieldDef(u"a"_s, FieldType::AutoInc);
    t.addIndexDef(u"first"_s, u"s"_s, ixPrimary | ixUnique);
    t.addIndexDef(u"group"_s, u"g"_s, ixNone); // few distinct keys: long runs of equal ones
    t.createTable();
    struct Row
    {
        qint64 g;
        QString s;
    };
    std::map<qint64, Row> live; // by the automatic number: the order rows were added
    quint32 seed = 1251;
    auto rnd = [&](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto name = [](quint32 v) { return u"Сотрудник %1"_s.arg(v, 6, 10, QChar(u'0')); };
    auto findRow = [&](qint64 a) {
        t.setIndexName(u"first"_s);
        return t.findKey({live.at(a).s});
    };
    for (int step = 0; step < 12000; ++step) {
        const quint32 op = live.size() < 3000 ? 0 : rnd(10);
        if (op < 5) { // append
            t.setIndexName(rnd(2) ? u"group"_s : u"first"_s);
            t.append();
            const Row r{qint64(rnd(7)), name(rnd(1000000))};
            t.setInteger(u"g", r.g);
            t.setString(u"s", r.s);
            if (!t.post()) { // a duplicate name, refused
                t.cancel();
                continue;
            }
            ASSERT_EQ(t.asString(u"s"), r.s) << "the cursor stands on the new row";
            live[t.asInteger(u"a")] = r;
        } else if (op < 9) { // edit: a new group, a new name, or both
            auto it = std::next(live.begin(), std::ptrdiff_t(rnd(quint32(live.size()))));
            ASSERT_TRUE(findRow(it->first));
            if (rnd(2))
                t.setIndexName(u"group"_s);
            Row r = it->second;
            if (op != 6)
                r.g = qint64(rnd(7));
            if (op != 5)
                r.s = name(rnd(1000000));
            t.edit();
            t.setInteger(u"g", r.g);
            t.setString(u"s", r.s);
            if (!t.post()) {
                t.cancel();
                continue;
            }
            ASSERT_EQ(t.asInteger(u"a"), it->first) << "the cursor stays on the edited row";
            it->second = r;
        } else { // remove
            auto it = std::next(live.begin(), std::ptrdiff_t(rnd(quint32(live.size()))));
            ASSERT_TRUE(findRow(it->first));
            t.remove();
            live.erase(it);
        }
    }
    ASSERT_EQ(t.recordCount(), int(live.size()));

    // Equal keys stand in the order rows were added; in a loaded table, in the file's order
    // (which is the order of "first").
    auto expectOrders = [&](MemTable &m, const char *what, bool loaded) {
        SCOPED_TRACE(what);
        std::vector<std::pair<QString, qint64>> byName;
        for (const auto &[a, r] : live)
            byName.emplace_back(r.s, a);
        std::sort(byName.begin(), byName.end(),
                  [](const auto &x, const auto &y) { return compareLocale(x.first, y.first) < 0; });
        std::map<qint64, qint64> place; // automatic number -> tie rank
        for (size_t k = 0; k < byName.size(); ++k)
            place[byName[k].second] = loaded ? qint64(k) : byName[k].second;
        std::vector<std::tuple<qint64, qint64, qint64>> byGroup; // group, tie rank, number
        for (const auto &[a, r] : live)
            byGroup.emplace_back(r.g, place[a], a);
        std::sort(byGroup.begin(), byGroup.end());
        m.setIndexName(u"first"_s);
        size_t i = 0;
        for (m.first(); !m.eof(); m.next(), ++i)
            ASSERT_EQ(m.asInteger(u"a"), byName[i].second) << "row " << i << " of index first";
        m.setIndexName(u"group"_s);
        i = 0;
        for (m.first(); !m.eof(); m.next(), ++i)
            ASSERT_EQ(m.asInteger(u"a"), std::get<2>(byGroup[i])) << "row " << i << " of index group";
        ASSERT_EQ(i, live.size());
        m.setIndexName(u"first"_s);
        for (size_t k = 0; k < byName.size(); k += 97) {
            ASSERT_TRUE(m.findKey({byName[k].first}));
            ASSERT_EQ(m.recNo(), int(k + 1));
        }
    };
    expectOrders(t, "edited", false);
    t.pack();
    expectOrders(t, "packed", false);
    MemTable back{u"kbm_test"_s};
    ASSERT_TRUE(back.loadFromBytes(t.toBytes(), u"x"_s));
    expectOrders(back, "loaded", true);
    EXPECT_EQ(back.toBytes(), t.toBytes());
}

// A table file of several MiB is written in chunks: what the streamed save leaves on disk is
// byte for byte what the table encodes in memory, and it loads back.
TEST(MemTableFile, AStreamedSaveOfManyChunksWritesTheSameFile)
{
    test::TempDir dir;
    MemTable t{u"kbm_test"_s};
    t.addFieldDef(u"s"_s, FieldType::String, 250);
    t.addFieldDef(u"n"_s, FieldType::Integer);
    t.addIndexDef(u"first"_s, u"n"_s, ixPrimary | ixUnique);
    t.createTable();
    for (int i = 0; i < 40000; ++i) { // about 10 MB
        t.append();
        t.setString(u"s", u"Россия, Кировская обл., г. Шахты, ПАО «Прибор-Волга» %1 "_s.arg(i).repeated(4));
        t.setInteger(u"n", (i * 7919) % 40000);
        ASSERT_TRUE(t.post());
    }
    const QString path = dir.file(u"Большая.dbm"_s);
    const SaveResult r = t.saveToFile(path);
    ASSERT_TRUE(r) << r.error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    EXPECT_GT(onDisk.size(), 8 << 20);
    EXPECT_TRUE(onDisk == t.toBytes());
    MemTable back{u"kbm_test"_s};
    const LoadResult l = back.loadFromFile(path);
    ASSERT_TRUE(l) << l.error.toStdString();
    EXPECT_EQ(back.recordCount(), 40000);
}

TEST_F(MemTableTest, AFileOutOfIndexOrderIsSortedOnLoad)
{
    // Rows written in "first" order of a different index definition: swap the index to (s).
    MemTable other;
    other.addFieldDef(u"s"_s, FieldType::String, 20);
    other.addFieldDef(u"d"_s, FieldType::DateTime);
    other.addIndexDef(u"first"_s, u"s"_s, ixPrimary | ixUnique);
    other.addIndexDef(u"second"_s, u"d"_s, ixNone);
    other.createTable();
    for (int i = 0; i < 4; ++i) {
        other.append();
        other.setString(u"s", u"имя %1"_s.arg(i));
        other.setDateTime(u"d", 10 - i);
        ASSERT_TRUE(other.post());
    }
    MemTable back;
    ASSERT_TRUE(back.loadFromBytes(other.toBytes(), u"x"_s));
    ASSERT_TRUE(back.setIndexName(u"second"_s));
    EXPECT_EQ(column(back, u"d"_s), (QStringList{u"7"_s, u"8"_s, u"9"_s, u"10"_s}));
}

// ---- damaged files

class DamagedFileTest : public MemTableTest
{
protected:
    void SetUp() override
    {
        MemTableTest::SetUp();
        ASSERT_TRUE(addRow(t, u"Сидоров"_s, 45000, 5, Money::fromRubles(100), 7));
        ASSERT_TRUE(addRow(t, u"Кузнецов"_s, 45001, 6, Money::fromRubles(200), 8));
        good = t.toBytes();
        ASSERT_TRUE(loaded.loadFromBytes(good, u"good"_s));
        loadedBytes = loaded.toBytes();
    }

    // What the streamed check of a file holding `bytes` answers.
    LoadResult checked(const QByteArray &bytes)
    {
        const QString path = scratch.file(u"Проба.dbm"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return LoadResult{false, u"not written"_s, {}};
        f.close();
        MemTable fresh;
        return fresh.checkFile(path, u"/данные/Base/Проба.dbm"_s);
    }

    // Expects the bytes refused with a message naming the file, the loaded table untouched;
    // the streamed check of the same file refuses it with the same message.
    void expectRefused(const QByteArray &bytes, const char *what)
    {
        SCOPED_TRACE(what);
        const LoadResult r = loaded.loadFromBytes(bytes, u"/данные/Base/Проба.dbm"_s);
        EXPECT_FALSE(r);
        const LoadResult c = checked(bytes);
        EXPECT_FALSE(c);
        EXPECT_EQ(c.error, r.error);
        EXPECT_TRUE(
            r.error.startsWith(u"Файл таблицы \"/данные/Base/Проба.dbm\" поврежден или имеет неизвестный формат: "_s))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.endsWith(u"Таблица не загружена; файл оставлен без изменений."_s));
        EXPECT_EQ(loaded.toBytes(), loadedBytes);
    }

    // Offsets in the file of `good`.
    // The fixed header, then the table's name (length and bytes).
    int header() const { return 28 + 1 + uchar(good[28]); }
    int fieldOffset(int field) const
    {
        int at = header();
        for (int f = 0; f < field; ++f)
            at += 1 + uchar(good[at]) + 4;
        return at;
    }
    int indexOffset() const { return fieldOffset(int(t.fieldDefs().size())); }

    test::TempDir scratch;
    QByteArray good;
    MemTable loaded;
    QByteArray loadedBytes;
};

TEST_F(DamagedFileTest, EveryTruncationAndEveryBitFlipIsRefused)
{
    for (int len = 0; len < good.size(); ++len)
        expectRefused(good.left(len), "truncated");
    expectRefused(good + QByteArray(1, '\0'), "one byte added");
    for (int bit = 0; bit < good.size() * 8; ++bit) {
        QByteArray b = good;
        b[bit / 8] = char(b[bit / 8] ^ (1 << (bit % 8)));
        expectRefused(b, "bit flip");
    }
}

TEST_F(DamagedFileTest, WellFormedButWrongContentIsRefused)
{
    // Each case patches the good file, then mends length and checksum so that only the
    // checks on the content can catch it.
    const int f0 = fieldOffset(0); // "s": len, 's', type, size(2), flags
    const int ix = indexOffset();  // len, "first", options, count, fieldNo...
    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> patch;
    };
    const Case cases[] = {
        {"newer format", [](QByteArray &b) { b[4] = 3; }},
        {"unknown field type", [&](QByteArray &b) { b[f0 + 2] = 9; }},
        {"string size 0", [&](QByteArray &b) { b[f0 + 3] = 0; }},
        {"string size 256", [&](QByteArray &b) { b[f0 + 3] = 0, b[f0 + 4] = 1; }},
        {"texts longer than the field", [&](QByteArray &b) { b[f0 + 3] = 3; }},
        {"index names a missing field", [&](QByteArray &b) { b[ix + 1 + 5 + 2] = 40; }},
        {"unknown index option", [&](QByteArray &b) { b[ix + 1 + 5] = char(0x80); }},
        {"field count zero", [](QByteArray &b) { b[14] = 0, b[15] = 0; }},
        {"row count too large", [](QByteArray &b) { qToLittleEndian(quint32(0x7fffffff), b.data() + 20); }},
        {"row count too small", [](QByteArray &b) { b[20] = 1; }},
        {"auto number at the counter", [](QByteArray &b) { b[24] = 2; }},
        {"zero field name length", [&](QByteArray &b) { b[f0] = 0; }},
        {"unknown file flags", [](QByteArray &b) { b[12] = 3; }},
    };
    for (const Case &c : cases) {
        QByteArray b = good;
        c.patch(b);
        fixCrc(b);
        expectRefused(b, c.name);
    }

    // Two rows with the same key under an index that claims to be unique.
    MemTable dup;
    dup.addFieldDef(u"s"_s, FieldType::String, 10);
    dup.addIndexDef(u"first"_s, u"s"_s, ixNone);
    dup.createTable();
    for (int i = 0; i < 2; ++i) {
        dup.append();
        dup.setString(u"s", u"Одно"_s);
        ASSERT_TRUE(dup.post());
    }
    QByteArray b = dup.toBytes();
    ASSERT_TRUE(MemTable().loadFromBytes(b, u"x"_s));
    const int opt = 28 + 1 + 1 + 1 + 4 + 1 + 5; // header, empty table name, field "s", index "first"
    ASSERT_EQ(b[opt], char(ixNone));
    b[opt] = char(ixUnique);
    fixCrc(b);
    expectRefused(b, "duplicate unique key");
}

TEST_F(DamagedFileTest, AnUnreadableOrMissingFileIsReportedByName)
{
    test::TempDir dir;
    const LoadResult r = loaded.loadFromFile(dir.file(u"Нет.dbm"_s));
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(u"Нет.dbm"_s));
    EXPECT_EQ(loaded.toBytes(), loadedBytes);
}

// Files past any size a whole-file read could hold in one piece: a sparse file of 300 MiB
// (header and definitions of `good`, a hole, the end mark) is read to its end and refused on its
// contents, and one larger than the computer's memory is refused before it is read.
TEST_F(DamagedFileTest, AFileLargerThanAnyFixedLimitIsReadAndChecked)
{
    test::TempDir dir;
    MemTable empty;
    defineAllTypes(empty);
    const QByteArray head = empty.toBytes().chopped(8); // through the definitions, no rows
    const struct
    {
        const char *name;
        qint64 size;
        bool rightCrc;
        QString reason;
    } cases[] = {
        {"checksum wrong", qint64(300) << 20, false, u"контрольная сумма не совпадает"_s},
        {"checksum right", qint64(300) << 20, true, u"лишние данные после записей"_s},
        {"larger than memory", qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) * 2, false,
         u"больше памяти компьютера"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(u"Большая.dbm"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray h = head;
        qToLittleEndian(quint32(c.size), h.data() + 8);
        f.write(h);
        ASSERT_TRUE(f.resize(c.size - 8));
        quint32 crc = 0;
        if (c.rightCrc) {
            crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(h.constData()), uInt(h.size())));
            const QByteArray zeros(1 << 20, '\0');
            qint64 left = c.size - 8 - h.size();
            for (; left > 0; left -= zeros.size())
                crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()),
                                    uInt(std::min<qint64>(left, zeros.size()))));
            crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>("TEND"), 4));
        }
        ASSERT_TRUE(f.seek(c.size - 8));
        char tail[8] = {'T', 'E', 'N', 'D'};
        qToLittleEndian(crc, tail + 4);
        f.write(tail, 8);
        f.close();
        const LoadResult r = loaded.loadFromFile(path);
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.error.contains(u"Большая.dbm"_s)) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
        EXPECT_TRUE(r.error.endsWith(u"Таблица не загружена; файл оставлен без изменений."_s));
        EXPECT_EQ(loaded.toBytes(), loadedBytes);
        EXPECT_EQ(QFileInfo(path).size(), c.size);
    }
}

// A file of several megabytes is read on several cores. Its rows come back the same as from
// the one-core reading, through a map or from memory; a fault anywhere is named as the one-core
// reading names it: the first in row order, even when a later row is broken in its lengths.
TEST_F(DamagedFileTest, ALargeFileIsReadOnSeveralCoresWithTheSameAnswers)
{
    // Every row is 215 bytes in the file: the bitmap, a text of 200, a date, a number.
    constexpr int kRows = 42000;
    constexpr int kRowBytes = 1 + 2 + 200 + 8 + 4;
    MemTable big;
    big.addFieldDef(u"s"_s, FieldType::String, 200);
    big.addFieldDef(u"d"_s, FieldType::DateTime);
    big.addFieldDef(u"n"_s, FieldType::Integer);
    big.addIndexDef(u"first"_s, u"n"_s, ixPrimary | ixUnique);
    big.addIndexDef(u"by_date"_s, u"d"_s, ixNone);
    big.createTable();
    ASSERT_TRUE(big.setIndexName(u"first"_s));
    std::vector<QByteArray> rows;
    const QByteArray text(200, 'x');
    for (int r = 0; r < kRows; ++r) {
        const double day = double(45000 + (r * 7919) % 1000);
        const qint64 n = r;
        const MemTable::RawField values[] = {{text.constData(), int(text.size())},
                                             {reinterpret_cast<const char *>(&day), 8},
                                             {reinterpret_cast<const char *>(&n), 8}};
        rows.push_back(MemTable::encodeRaw(values, 3));
    }
    ASSERT_TRUE(big.replaceRows(std::move(rows)));
    const QByteArray bytes = big.toBytes();
    ASSERT_GE(bytes.size(), 8 << 20);
    const qsizetype rowsAt = bytes.size() - 8 - qsizetype(kRows) * kRowBytes;
    const auto rowAt = [&](int r) { return rowsAt + qsizetype(r) * kRowBytes; };

    test::TempDir dir;
    const QString path = dir.file(u"Большая.dbm"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    MemTable fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(path));
    MemTable fromMemory;
    ASSERT_TRUE(fromMemory.loadFromBytes(bytes, u"x"_s));
    for (MemTable *back : {&fromFile, &fromMemory}) {
        EXPECT_EQ(back->recordCount(), kRows);
        EXPECT_EQ(back->toBytes(), bytes);
        ASSERT_TRUE(back->setIndexName(u"by_date"_s));
        back->first();
        EXPECT_EQ(back->asInteger(u"n"), 0);
    }
    // The streamed check accepts it and keeps the structure, not the rows.
    MemTable checkedOnly;
    ASSERT_TRUE(checkedOnly.checkFile(path));
    EXPECT_EQ(checkedOnly.recordCount(), 0);
    EXPECT_EQ(checkedOnly.fieldDefs().size(), 3);
    EXPECT_TRUE(checkedOnly.setIndexName(u"by_date"_s));

    const auto putDate = [&](QByteArray &b, int r, double v) { std::memcpy(b.data() + rowAt(r) + 203, &v, 8); };
    const struct
    {
        const char *name;
        std::function<void(QByteArray &)> patch;
        bool mendCrc;
        QString reason;
    } cases[] = {
        {"a date that is no number in the last row",
         [&](QByteArray &b) { putDate(b, kRows - 1, std::numeric_limits<double>::quiet_NaN()); }, true,
         u"недопустимая дата в поле \"d\" записи 42000"_s},
        {"a text longer than its field",
         [&](QByteArray &b) { qToLittleEndian(quint16(201), b.data() + rowAt(30000) + 1); }, true,
         u"записи 30001 не умещается"_s},
        {"a bad date before a row broken in its lengths",
         [&](QByteArray &b) {
             putDate(b, 20000, std::numeric_limits<double>::infinity());
             qToLittleEndian(quint16(0), b.data() + rowAt(41000) + 1);
         },
         true, u"недопустимая дата в поле \"d\" записи 20001"_s},
        {"bad dates in two rows far apart",
         [&](QByteArray &b) {
             putDate(b, 40000, std::numeric_limits<double>::infinity());
             putDate(b, 5000, std::numeric_limits<double>::quiet_NaN());
         },
         true, u"недопустимая дата в поле \"d\" записи 5001"_s},
        {"a unique key held twice in the middle (where the look is split in two)",
         [&](QByteArray &b) { qToLittleEndian(qint32(kRows / 2 - 1), b.data() + rowAt(kRows / 2) + 211); }, true,
         u"ключ уникального индекса \"first\" повторяется"_s},
        {"a unique key held twice", [&](QByteArray &b) { qToLittleEndian(qint32(99), b.data() + rowAt(100) + 211); },
         true, u"ключ уникального индекса \"first\" повторяется"_s},
        {"a changed byte", [&](QByteArray &b) { b[rowAt(25000) + 50] = 'y'; }, false,
         u"контрольная сумма не совпадает"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = bytes;
        c.patch(b);
        if (c.mendCrc)
            fixCrc(b);
        expectRefused(b, c.name);
        EXPECT_TRUE(loaded.loadFromBytes(b, u"x"_s).error.contains(c.reason))
            << loaded.loadFromBytes(b, u"x"_s).error.toStdString();
    }
}

// The streamed check judges unique keys along the stored order; a unique index the rows are
// not stored in the order of is judged by loading the file, with the loading's answers.
TEST_F(DamagedFileTest, TheStreamedCheckJudgesKeysOutsideTheStoredOrderAsTheLoadingDoes)
{
    const auto build = [](MemTable &m, const QList<int> &codes) {
        m.addFieldDef(u"s"_s, FieldType::String, 10);
        m.addFieldDef(u"k"_s, FieldType::Integer);
        m.addIndexDef(u"first"_s, u"s"_s, ixPrimary | ixUnique);
        m.addIndexDef(u"kod"_s, u"k"_s, ixUnique);
        m.createTable();
        for (int i = 0; i < codes.size(); ++i) {
            m.append();
            m.setString(u"s", u"имя %1"_s.arg(i));
            m.setInteger(u"k", codes[i]);
            if (!m.post())
                return false;
        }
        return true;
    };
    MemTable sorted, unsorted;
    ASSERT_TRUE(build(sorted, {1, 2, 3}));
    ASSERT_TRUE(build(unsorted, {3, 1, 2}));
    for (MemTable *m : {&sorted, &unsorted}) {
        const LoadResult c = checked(m->toBytes());
        EXPECT_TRUE(c) << c.error.toStdString();
    }
    // The same code twice, near and far apart in the stored order (the flag made unique after).
    for (const QList<int> &codes : {QList<int>{1, 1, 2}, QList<int>{2, 1, 2}}) {
        MemTable m;
        m.addFieldDef(u"s"_s, FieldType::String, 10);
        m.addFieldDef(u"k"_s, FieldType::Integer);
        m.addIndexDef(u"first"_s, u"s"_s, ixPrimary | ixUnique);
        m.addIndexDef(u"kod"_s, u"k"_s, ixNone);
        m.createTable();
        for (int i = 0; i < codes.size(); ++i) {
            m.append();
            m.setString(u"s", u"имя %1"_s.arg(i));
            m.setInteger(u"k", codes[i]);
            ASSERT_TRUE(m.post());
        }
        QByteArray b = m.toBytes();
        const int at = int(b.indexOf(QByteArray("\x03kod", 4)));
        ASSERT_GT(at, 0);
        b[at + 4] = char(ixUnique);
        fixCrc(b);
        expectRefused(b, "a unique code twice");
    }
}

// A file records the collation its rows were sorted under. Read under that collation the
// stored order stands; under another the index is sorted again: the same rows, in the order
// of the locale in use, and a duplicate key is still refused either way.
TEST(MemTableCollation, AStoredOrderIsRebuiltUnderAnotherLocale)
{
    const QLocale was;
    const auto useLocale = [](const QLocale &l) {
        QLocale::setDefault(l);
        resetLocaleCollation();
    };
    const QStringList names = {u"Adamov"_s, u"Иванов"_s, u"Ёлкина"_s, u"Zorina"_s, u"Яшкина"_s, u"Ershov"_s};
    const auto build = [&](MemTable &t) {
        t.addFieldDef(u"s"_s, FieldType::String, 20);
        t.addIndexDef(u"first"_s, u"s"_s, ixPrimary | ixUnique);
        t.createTable();
        t.setIndexName(u"first"_s);
        for (const QString &n : names) {
            t.append();
            t.setString(u"s", n);
            ASSERT_TRUE(t.post());
        }
    };
    const auto sortedBy = [&](QStringList l) {
        std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
        return l;
    };

    useLocale(QLocale(QLocale::Russian, QLocale::Russia));
    MemTable ru;
    build(ru);
    const QByteArray file = ru.toBytes();
    const QStringList ruOrder = sortedBy(names);
    EXPECT_EQ(column(ru, u"s"_s), ruOrder);

    useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList enOrder = sortedBy(names);
    ASSERT_NE(enOrder, ruOrder) << "the two locales must order these names differently";
    MemTable en;
    ASSERT_TRUE(en.loadFromBytes(file, u"x"_s));
    ASSERT_TRUE(en.setIndexName(u"first"_s));
    EXPECT_EQ(column(en, u"s"_s), enOrder);
    ASSERT_TRUE(en.findKey({u"Иванов"_s}));
    EXPECT_EQ(en.asString(u"s"), u"Иванов"_s);

    useLocale(QLocale(QLocale::Russian, QLocale::Russia));
    MemTable back;
    ASSERT_TRUE(back.loadFromBytes(file, u"x"_s));
    ASSERT_TRUE(back.setIndexName(u"first"_s));
    EXPECT_EQ(column(back, u"s"_s), ruOrder);

    // The same file with its first two rows made equal (and the checksum mended) is refused under
    // both collations.
    QByteArray dup = file;
    const QByteArray a = toCp1251(ruOrder[0]), b = toCp1251(ruOrder[1]);
    const qsizetype at = dup.indexOf(b);
    ASSERT_GT(at, 0);
    ASSERT_EQ(a.size(), b.size()) << "the names are of one length";
    dup.replace(at, b.size(), a);
    fixCrc(dup);
    for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English)}) {
        useLocale(l);
        const LoadResult r = MemTable().loadFromBytes(dup, u"x"_s);
        EXPECT_FALSE(r);
        EXPECT_TRUE(r.error.contains(u"повторяется"_s)) << r.error.toStdString();
    }
    useLocale(was);
}

#if !defined(__SANITIZE_ADDRESS__)
// 100,000 trips-like rows must stay within 1.3 KB of heap per row.
TEST(MemTableMemory, TripsLikeRowsStayCompact)
{
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    {
        MemTable kom;
        const struct
        {
            const char16_t *n;
            FieldType t;
            int size;
        } fields[] = {
            {u"fiokr", FieldType::String, 30},      {u"otdel", FieldType::String, 50},
            {u"punktorgp", FieldType::String, 250}, {u"punktorgk", FieldType::String, 250},
            {u"punkts", FieldType::String, 100},    {u"orgs", FieldType::String, 150},
            {u"srok", FieldType::Smallint, 0},      {u"datn", FieldType::DateTime, 0},
            {u"datk", FieldType::DateTime, 0},      {u"cel", FieldType::String, 200},
            {u"tema", FieldType::String, 40},       {u"sum", FieldType::Currency, 0},
            {u"datot", FieldType::DateTime, 0},     {u"nomk", FieldType::String, 6},
            {u"dat_kom", FieldType::DateTime, 0},
        };
        for (const auto &f : fields)
            kom.addFieldDef(QString::fromUtf16(f.n), f.t, f.size);
        kom.addIndexDef(u"first"_s, u"datn;fiokr"_s, ixPrimary | ixUnique);
        kom.createTable();
        kom.setIndexName(u"first"_s);
        constexpr int kRows = 100000;
        for (int i = 0; i < kRows; ++i) {
            kom.append();
            kom.setString(u"fiokr", u"Абрамова С.О. %1"_s.arg(i % 5000));
            kom.setString(u"otdel", u"Отдел главного технолога"_s);
            kom.setString(u"punktorgp", u"г. Шахты, ПАО «Прибор-Волга»"_s.repeated(3));
            kom.setString(u"punktorgk", u"Россия, Кировская обл., г. Шахты"_s.repeated(2));
            kom.setString(u"punkts", u"г. Шахты"_s);
            kom.setString(u"orgs", u"ПАО «Прибор-Волга»"_s);
            kom.setInteger(u"srok", 5);
            kom.setDateTime(u"datn", 44000 + i / 137);
            kom.setDateTime(u"datk", 44005 + i / 137);
            kom.setString(u"cel", u"Наладка оборудования и обучение персонала заказчика работе на нем"_s);
            kom.setString(u"tema", u"12-345"_s);
            kom.setCurrency(u"sum", Money::fromRubles(1234));
            kom.setString(u"nomk", u"123"_s);
            ASSERT_TRUE(kom.post());
        }
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        const double perRow = double(after - before) / kRows;
        EXPECT_LE(perRow, 1300.0);
        std::printf("heap per trips row: %.0f bytes\n", perRow);
    }
}
#endif

// What the memory table accepts it can write, and what it writes it can read: random appends,
// edits and deletes through the public operations, with values at the edges of every field
// (numbers at their limits, texts at and past their field's size, characters the code page does
// not hold), then save and load. Either the load gives the same rows and the same numbering, or
// the save failed and the old file is still there.
#include "platform/atomic_file.h"
#include "platform/memtable.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace trv;

// Checks that a table, its saved file and a table loaded from that file agree, with one schema
// shared by all tests. A seeded generator fills the pending row before a post, and each table is
// flattened into a sorted list of strings, so two tables compare equal whatever their row order.
// The random test depends on its sequence: snapshot, change, post or cancel, save, load, compare.
// The other tests set up single edge cases and patch file bytes by hand, renewing the checksum
// last. PrintTo makes GoogleTest show a QString as readable text when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Held in 64 bits so that kInt32Max + 1 and -kInt32Max - 2 are real values just outside the 32-bit
// range instead of overflowing.
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();

void define(MemTable &t)
{
    t.clearFieldDefs();
    t.clearIndexDefs();
    t.addFieldDef(u"kod"_s, FieldType::AutoInc);
    t.addFieldDef(u"naim"_s, FieldType::String, 12, true);
    t.addFieldDef(u"note"_s, FieldType::String, 255);
    t.addFieldDef(u"srok"_s, FieldType::Smallint);
    t.addFieldDef(u"tabn"_s, FieldType::Integer);
    t.addFieldDef(u"datn"_s, FieldType::DateTime);
    t.addFieldDef(u"sum"_s, FieldType::Currency);
    // The key is the pair: two rows may share a naim as long as their sum differs. Short random
    // texts can still clash, which gives the random test some refused posts.
    t.addIndexDef(u"first"_s, u"naim;sum"_s, ixPrimary | ixUnique);
    t.addIndexDef(QString(), u"kod"_s, ixUnique);
    t.addIndexDef(u"ci"_s, u"note"_s, ixCaseInsensitive);
    t.createTable();
}

// Every row, field by field, exactly (dates by their bits), in a fixed order.
QStringList rowsOf(MemTable &t)
{
    QStringList rows;
    // Only the index name is put back. The walk moves the cursor, so callers must append or set a
    // record number before they edit or remove.
    const QString keep = t.indexName();
    t.setIndexName(QString());
    for (t.first(); !t.eof(); t.next()) {
        QStringList f;
        for (int i = 0; i < t.fieldDefs().size(); ++i) {
            if (t.isNull(i)) {
                // A mark of its own keeps a null apart from an empty text or a zero; without it a
                // load that turned one into the other would pass.
                f << u"∅"_s;
                continue;
            }
            switch (t.fieldDefs()[i].type) {
            case FieldType::String:
                f << t.asString(i);
                break;
            case FieldType::DateTime:
                // Seventeen significant digits are enough to tell any two different finite doubles
                // apart, so a date that lost its last bit shows up here.
                f << QString::number(t.asDateTime(i), 'g', 17);
                break;
            case FieldType::Currency:
                f << QString::number(t.asCurrency(i).units);
                break;
            default:
                f << QString::number(t.asInteger(i));
                break;
            }
        }
        rows << f.join(u'|');
    }
    t.setIndexName(keep);
    // Sorting the finished strings removes any effect of the order in which the table was walked.
    rows.sort();
    return rows;
}

// All randomness comes from the one seeded generator, so a seed named in a failure message replays
// the same operations and values. Adding or removing a draw shifts everything drawn after it.
class Values
{
public:
    explicit Values(quint32 seed)
        : rng_(seed)
    {
    }
    // Gives 0 to n - 1, so n must be positive; callers that pick a row first make sure the table
    // has one.
    int pick(int n) { return int(rng_.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    qint64 integer()
    {
        static const qint64 edges[] = {0,
                                       1,
                                       -1,
                                       32767,
                                       32768,
                                       -32768,
                                       -32769,
                                       kInt32Max - 2,
                                       kInt32Max - 1,
                                       kInt32Max,
                                       kInt32Max + 1,
                                       -kInt32Max - 1,
                                       -kInt32Max - 2,
                                       std::numeric_limits<qint64>::max(),
                                       std::numeric_limits<qint64>::min()};
        // Seven draws in ten take a listed edge, since a uniform 64-bit number would almost never
        // land on a field's limit.
        if (chance(70))
            return edges[pick(int(std::size(edges)))];
        return qint64(rng_.generate64());
    }
    double date()
    {
        static const double edges[] = {0,
                                       -1,
                                       0.5,
                                       45123.999,
                                       2958465.0,
                                       -693593.0,
                                       1e300,
                                       -1e300,
                                       5e-324,
                                       1e15,
                                       -0.0,
                                       std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN()};
        if (chance(70))
            return edges[pick(int(std::size(edges)))];
        // Scales a random 32-bit integer by a power of two from -40 to 39, giving both tiny
        // fractions and huge values: 3 with exponent -1 becomes 1.5.
        return std::ldexp(double(qint32(rng_.generate())), pick(80) - 40);
    }
    QString text(int size)
    {
        static const QString alphabet = u"аЯёЁ№€ A;'\"\\\t\r\n\u0098漢"_s;
        // For a field of 12 these are 0, 1, 11, 12, 13 and 27: both sides of the limit and well
        // past it.
        const int lengths[] = {0, 1, size - 1, size, size + 1, size * 2 + 3};
        const int n = std::max(0, chance(60) ? lengths[pick(6)] : pick(size + 2));
        QString s;
        for (int i = 0; i < n; ++i)
            s += alphabet[pick(int(alphabet.size()))];
        // A trailing NUL would vanish in any code that took the text for a C string. It can also
        // push a text of exactly the field's size one past it.
        if (chance(5))
            s += QChar(0);
        return s;
    }

private:
    QRandomGenerator rng_;
};

// Changes a random part of the pending row. A field that is skipped keeps what it had, so an edit
// usually mixes old and new values.
void fill(MemTable &t, Values &v)
{
    for (int i = 0; i < t.fieldDefs().size(); ++i) {
        if (!v.chance(60))
            continue;
        if (v.chance(8)) {
            t.setNull(i);
            continue;
        }
        const FieldDef &f = t.fieldDefs()[i];
        switch (f.type) {
        case FieldType::String:
            t.setString(i, v.text(f.size));
            break;
        case FieldType::DateTime:
            t.setDateTime(i, v.date());
            break;
        case FieldType::Currency:
            // The integer goes in as raw money units, not rubles, so the full 64-bit range is
            // tried.
            t.setCurrency(i, Money{v.integer()});
            break;
        default:
            // Number fields, the automatic one included, sometimes get text, to exercise the
            // conversion as well as the range.
            if (v.chance(15))
                t.setString(i, v.text(12));
            else
                t.setInteger(i, v.integer());
            break;
        }
    }
}

TEST(MemTableRoundTrip, WhatIsAcceptedIsWrittenAndReadBack)
{
    test::TempDir dir;
    const QString path = dir.file(u"Проба.dbm"_s);
    int rounds = 0, saved = 0, refusedPosts = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        Values v(seed);
        MemTable t(u"kbm_proba"_s);
        define(t);
        t.setIndexName(u"first"_s);
        QFile::remove(path);
        // Each seed starts with a file of its own empty table, so even a first save that fails has
        // old bytes to be compared with.
        ASSERT_TRUE(t.saveToFile(path));
        for (int round = 0; round < 25; ++round, ++rounds) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
            const int ops = 1 + v.pick(12);
            for (int op = 0; op < ops; ++op) {
                // Of ten values, 0 to 5 append, 6 to 8 edit and 9 removes. An empty table always
                // appends, because there is no row to pick.
                const int what = v.pick(10);
                const QStringList before = rowsOf(t);
                if (what < 6 || t.recordCount() == 0) {
                    t.append();
                    // A counter near its end: a row numbered just below the limit.
                    if (v.chance(10))
                        t.setInteger(u"kod", kInt32Max - 1 - v.pick(3));
                } else if (what < 9) {
                    t.setRecNo(1 + v.pick(t.recordCount()));
                    t.edit();
                } else {
                    t.setRecNo(1 + v.pick(t.recordCount()));
                    t.remove();
                    // A removal leaves nothing pending, so there is nothing to fill or post.
                    continue;
                }
                // Runs after the number near the limit was set, so it may replace that number
                // again.
                fill(t, v);
                const PostResult p = t.post();
                if (!p) {
                    ++refusedPosts;
                    EXPECT_FALSE(p.error.isEmpty());
                    // A refused post leaves the row pending; it has to be dropped before the rows
                    // are compared with the snapshot.
                    t.cancel();
                    ASSERT_EQ(rowsOf(t), before) << "a refused post changed the table";
                }
            }
            t.pack();
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            const QByteArray oldBytes = old.readAll();
            old.close();
            const SaveResult s = t.saveToFile(path);
            if (!s) {
                QFile now(path);
                ASSERT_TRUE(now.open(QIODevice::ReadOnly));
                ASSERT_EQ(now.readAll(), oldBytes) << s.error.toStdString();
                // The unsaved table is kept, and later rounds go on changing it.
                continue;
            }
            ++saved;
            // It needs the same name as the saved table, or the load would be refused as another
            // table's file.
            MemTable back(u"kbm_proba"_s);
            const LoadResult r = back.loadFromFile(path);
            ASSERT_TRUE(r) << r.error.toStdString();
            ASSERT_EQ(rowsOf(back), rowsOf(t));

            // The numbering goes on alike: the next automatic number, or the same refusal.
            back.setIndexName(u"first"_s);
            t.append();
            back.append();
            // The generator's alphabet has no digits and the round number does not repeat within a
            // seed, so this name cannot clash with an existing key.
            const QString name = u"я%1"_s.arg(round);
            t.setString(u"naim", name);
            back.setString(u"naim", name);
            const PostResult a = t.post(), b = back.post();
            ASSERT_EQ(bool(a), bool(b)) << a.error.toStdString() << " / " << b.error.toStdString();
            // An accepted row stays in t and is part of the next round; the loaded copy is thrown
            // away.
            if (a)
                ASSERT_EQ(t.asInteger(u"kod"), back.asInteger(u"kod"));
            else
                t.cancel();
        }
    }
    std::printf("round trips: %d rounds, %d saved and read back, %d posts refused\n", rounds, saved, refusedPosts);
    // Guards against an empty success: of 1500 rounds, at least 751 must really have been saved
    // and read back.
    EXPECT_GT(saved, rounds / 2);
}

// The three edges of automatic numbering, each refused where it arises with nothing changed.
TEST(MemTableNumbering, WhatTheFileCannotHoldIsRefusedAtPost)
{
    MemTable t(u"kbm_proba"_s);
    define(t);
    t.append();
    t.setString(u"naim", u"а"_s);
    t.setInteger(u"kod", -1);
    PostResult p = t.post();
    EXPECT_FALSE(p);
    EXPECT_TRUE(p.error.contains(u"-1"_s)) << p.error.toStdString();
    // The refused row is still pending, so the next number is tried on it without another append.
    t.setInteger(u"kod", kInt32Max); // one past the largest number
    EXPECT_FALSE(t.post());
    t.setInteger(u"kod", kInt32Max - 1);
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.recordCount(), 1);

    t.append(); // the counter is at its end now
    t.setString(u"naim", u"б"_s);
    p = t.post();
    EXPECT_FALSE(p);
    EXPECT_TRUE(p.error.contains(u"исчерпаны"_s)) << p.error.toStdString();
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);

    MemTable back(u"kbm_proba"_s);
    ASSERT_TRUE(back.loadFromBytes(t.toBytes(), u"x"_s));
    EXPECT_EQ(rowsOf(back), rowsOf(t));

    // A counter of 2^31 or more in a file is refused by the reader.
    QByteArray b = t.toBytes();
    // Byte 24 holds the counter as 32 bits, little-endian. The sum is unsigned and gives
    // 2147483648, the first value past the limit.
    qToLittleEndian(quint32(kInt32Max) + 1, b.data() + 24);
    // The last four bytes are a CRC-32 of everything before them. Without renewing it the load
    // would stop at the checksum and never reach the counter check.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size() - 4));
    qToLittleEndian(quint32(crc), b.data() + b.size() - 4);
    const LoadResult r = back.loadFromBytes(b, u"x"_s);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(u"счетчик"_s)) << r.error.toStdString();
}

// A file of another table is refused naming both; a file of the older format, which records no
// name, loads as before.
TEST(MemTableName, AFileOfAnotherTableIsRefusedAndAnOlderFileLoads)
{
    MemTable punkt(u"kbm_punkt"_s);
    define(punkt);
    punkt.append();
    punkt.setString(u"naim", u"Тула"_s);
    ASSERT_TRUE(punkt.post());
    const QByteArray bytes = punkt.toBytes();

    MemTable org(u"kbm_org"_s);
    const LoadResult r = org.loadFromBytes(bytes, u"Организации.dbm"_s);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.otherTable, u"kbm_punkt"_s);
    EXPECT_TRUE(r.error.contains(u"kbm_punkt"_s) && r.error.contains(u"kbm_org"_s)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(u"Организации.dbm"_s));

    // Format 1: no name after the header.
    QByteArray old = bytes;
    const int nameLen = uchar(old[28]);
    // Removes the length byte and the name: 1 + 9 bytes for kbm_punkt.
    old.remove(28, 1 + nameLen);
    qToLittleEndian(quint16(1), old.data() + 4);
    // The header also records the total size, which has just shrunk. The checksum covers this
    // field and the version, so it must come after both.
    qToLittleEndian(quint32(old.size()), old.data() + 8);
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(old.constData()), uInt(old.size() - 4));
    qToLittleEndian(quint32(crc), old.data() + old.size() - 4);
    // Deliberately a different name from the table that wrote the rows: with no name in the file
    // there is nothing to compare, and the load succeeds.
    MemTable again(u"kbm_org"_s);
    const LoadResult o = again.loadFromBytes(old, u"Организации.dbm"_s);
    ASSERT_TRUE(o) << o.error.toStdString();
    EXPECT_EQ(rowsOf(again), rowsOf(punkt));
    // Saved again, it records its own name.
    EXPECT_FALSE(MemTable(u"kbm_punkt"_s).loadFromBytes(again.toBytes(), u"x"_s));
}

} // namespace

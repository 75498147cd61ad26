#pragma once
// The memory table's implementation shared by its three sources: the row codec and key
// comparison (memtable_row.cpp), the file format (memtable_file.cpp) and the table itself
// (memtable.cpp). Not part of the table's interface.
#include "platform/memtable.h"
#include "platform/row_order.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace trv::memtable_detail {

// ---------------------------------------------------------------------------------------------
// Rows in memory. A row is one QByteArray: a table of (fieldCount + 1) 16-bit offsets, then the
// field values back to back. Field i occupies [off[i], off[i+1]); an empty span is a null value.
// Numbers take 8 bytes (integers and currency as qint64, dates as the double's bits); texts keep
// their code page 1251 bytes, decoded only when read. An empty text is stored as null.
// A deleted row (until pack) is a null QByteArray.

inline constexpr int kMaxFields = 250; // keeps every row offset within 16 bits
inline constexpr int kMaxStringSize = 255;
// An automatic number is a 32-bit value from 0 below the table's counter, and the counter itself
// stays at most 2^31 - 1: the largest number given is 2^31 - 2.
inline constexpr quint32 kAutoIncLimit = quint32(std::numeric_limits<qint32>::max());

struct Span
{
    const char *p = nullptr;
    int len = 0;
    bool isNull() const { return len == 0; }
};

inline quint16 rdOff(const char *row, int i)
{
    quint16 v;
    std::memcpy(&v, row + 2 * i, 2);
    return v;
}

inline Span fieldSpan(const QByteArray &row, int i)
{
    const char *p = row.constData();
    const int a = rdOff(p, i);
    const int b = rdOff(p, i + 1);
    return Span{p + a, b - a};
}

inline qint64 spanNum(Span s)
{
    qint64 v;
    std::memcpy(&v, s.p, 8);
    return v;
}

inline double spanDouble(Span s)
{
    double v;
    std::memcpy(&v, s.p, 8);
    return v;
}

inline bool isNumericType(FieldType t)
{
    return t != FieldType::String;
}

// One value of the edit buffer.
struct Cell
{
    bool null = true;
    qint64 num = 0;  // integers, currency units, or the bits of a date's double
    QByteArray text; // String: code page 1251 bytes, never empty when not null
};

inline qint64 doubleBits(double d)
{
    qint64 v;
    std::memcpy(&v, &d, 8);
    return v;
}

inline double bitsDouble(qint64 v)
{
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// A row from its field values in field order; a null span is a null value. Numbers are 8 bytes.
QByteArray encodeSpans(const Span *values, int count);
// The size of that row, and the row written at `out` (which has room for it).
int encodedSize(const Span *values, int count);
void encodeSpansInto(char *out, const Span *values, int count);
// A row from the edit buffer, and back.
QByteArray encodeRow(const std::vector<Cell> &cells, const QList<FieldDef> &fields);
std::vector<Cell> decodeRow(const QByteArray &row, const QList<FieldDef> &fields);
QString decodeText(Span s);

// Index structures: the row numbers in key order.

struct IndexRt
{
    QList<int> fields; // field numbers
    quint8 options = ixNone;
    RowOrder order;
    bool unique() const { return options & ixUnique; }
    bool caseInsensitive() const { return options & ixCaseInsensitive; }
};

// Compares two values of one field type (null first); `ci`: texts without regard to case.
int compareSpans(FieldType type, bool ci, Span a, Span b);

// Whether two rows hold the same key of an index: what a unique index refuses. Settles
// case-sensitive texts and numbers by their bytes; case-insensitive texts go to compareSpans.
bool sameKey(const IndexRt &ix, const QList<FieldDef> &fields, const QByteArray &a, const QByteArray &b);

// Compares two rows on the first `keyFields` fields of an index.
int compareRows(const IndexRt &ix, const QList<FieldDef> &fields, const QByteArray &a, const QByteArray &b,
                int keyFields);

} // namespace trv::memtable_detail

namespace trv {

using namespace memtable_detail;

struct MemTable::Impl
{
    QString component;
    QString recordedName; // the table name the loaded file carried, for a table without a name

    // The definitions as given (what createTable() builds from) ...
    QList<FieldDef> defFields;
    QList<IndexDef> defIndexes;
    // ... and the structure the rows are in.
    QList<FieldDef> fields;
    QList<IndexDef> indexDefs;
    std::vector<IndexRt> indexes;

    std::vector<QByteArray> rows; // by row number; null = deleted until pack
    // Rows read from a file are laid out in these large blocks (the QByteArrays above refer to
    // them without owning); a copy of the table shares them. Rows written later own their bytes.
    std::vector<std::shared_ptr<const char[]>> blocks;
    RowOrder natural; // live rows in the order they were appended (ascending numbers)
    qsizetype deletedCount = 0;
    quint32 nextAutoInc = 1;

    int current = -1; // current index, -1 for the appended order
    qsizetype pos = 0;
    bool active = false;
    State state = State::Inactive;

    std::vector<Cell> buffer;
    quint32 editRow = 0;
    MemTable::RowObserver rowObserver;
    int lastField = -1;      // where the last exact name lookup ended (a start hint for the next)
    quint64 layoutStamp = 0; // a new value whenever the field definitions change

    static quint64 nextLayoutStamp()
    {
        static quint64 counter = 0;
        return ++counter;
    }

    const RowOrder &order() const { return current < 0 ? natural : indexes[size_t(current)].order; }
    RowOrder &order() { return current < 0 ? natural : indexes[size_t(current)].order; }
    bool editing() const { return state == State::Edit || state == State::Insert; }
    qsizetype count() const { return qsizetype(natural.size()); }

    // The row the cursor stands on, or nullptr.
    const QByteArray *currentRow() const
    {
        const auto &o = order();
        if (pos < 0 || pos >= qsizetype(o.size()))
            return nullptr;
        return &rows[o[size_t(pos)]];
    }

    // The first position in `ix` whose row is not below `row` on the first `k` fields.
    size_t lowerBound(const IndexRt &ix, const QByteArray &row, int k) const
    {
        return ix.order.partitionPoint([&](quint32 a) { return compareRows(ix, fields, rows[a], row, k) < 0; });
    }

    // The first position in `ix` whose row is above `row` on the first `k` fields.
    size_t upperBound(const IndexRt &ix, const QByteArray &row, int k) const
    {
        return ix.order.partitionPoint([&](quint32 b) { return compareRows(ix, fields, row, rows[b], k) >= 0; });
    }

    // Where row `r` (with its stored contents) stands in index `ix`, or should stand. Rows of
    // equal keys stand in the order of their numbers (the order they were appended or loaded in),
    // so the row is found by key and number together.
    size_t placeIn(const IndexRt &ix, const QByteArray &row, quint32 r) const
    {
        const int k = int(ix.fields.size());
        return ix.order.partitionPoint([&](quint32 a) {
            const int c = compareRows(ix, fields, rows[a], row, k);
            return c < 0 || (c == 0 && a < r);
        });
    }

    qsizetype positionIn(const IndexRt &ix, quint32 r) const
    {
        const size_t p = placeIn(ix, rows[r], r);
        if (p < ix.order.size() && ix.order[p] == r)
            return qsizetype(p);
        // Not reached while the index is consistent; a plain scan keeps it safe.
        return ix.order.findFrom(0, r);
    }

    qsizetype positionInNatural(quint32 r) const
    {
        const size_t p = natural.partitionPoint([&](quint32 a) { return a < r; });
        return (p < natural.size() && natural[p] == r) ? qsizetype(p) : -1;
    }

    qsizetype positionInCurrent(quint32 r) const
    {
        return current < 0 ? positionInNatural(r) : positionIn(indexes[size_t(current)], r);
    }

    void buildStructure(const QList<FieldDef> &f, const QList<IndexDef> &ix)
    {
        fields = f;
        layoutStamp = nextLayoutStamp();
        indexDefs.clear();
        indexes.clear();
        for (const IndexDef &def : ix) {
            IndexRt rt;
            rt.options = def.options;
            bool ok = !def.fields.isEmpty();
            const QStringList names = def.fields.split(u';', Qt::SkipEmptyParts);
            for (const QString &n : names) {
                int found = -1;
                for (int i = 0; i < fields.size(); ++i)
                    if (fields[i].name.compare(n.trimmed(), Qt::CaseInsensitive) == 0)
                        found = i;
                if (found < 0)
                    ok = false;
                rt.fields.append(found);
            }
            Q_ASSERT_X(ok, "MemTable", "index names a field the table does not have");
            if (!ok || rt.fields.isEmpty())
                continue;
            indexDefs.append(def);
            indexes.push_back(std::move(rt));
        }
        defFields = fields;
        defIndexes = indexDefs;
    }

    void clearRows()
    {
        rows.clear();
        blocks.clear();
        natural.clear();
        for (auto &ix : indexes)
            ix.order.clear();
        deletedCount = 0;
        nextAutoInc = 1;
        pos = 0;
        buffer.clear();
    }

    int indexByName(const QString &name) const
    {
        for (int i = 0; i < indexDefs.size(); ++i)
            if (indexDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The order a file is written in: the index "first" when there is one, so that loading
    // finds its rows already sorted.
    const RowOrder &saveOrder() const
    {
        const int f = indexByName(QStringLiteral("first"));
        if (f >= 0)
            return indexes[size_t(f)].order;
        return current >= 0 ? indexes[size_t(current)].order : natural;
    }

    // All getters go through one place: the value as a cell.
    bool readCell(int field, Cell &out) const
    {
        Q_ASSERT(field >= 0 && field < fields.size());
        if (field < 0 || field >= fields.size())
            return false;
        if (editing()) {
            out = buffer[size_t(field)];
            return !out.null;
        }
        const QByteArray *row = currentRow();
        if (!row)
            return false;
        const Span s = fieldSpan(*row, field);
        if (s.isNull())
            return false;
        out.null = false;
        if (isNumericType(fields[field].type))
            out.num = spanNum(s);
        else
            out.text = QByteArray(s.p, s.len);
        return true;
    }

    Cell *writableCell(int field)
    {
        Q_ASSERT(field >= 0 && field < fields.size());
        Q_ASSERT(editing());
        if (field < 0 || field >= fields.size() || !editing())
            return nullptr;
        return &buffer[size_t(field)];
    }

    QString keyText(const IndexRt &ix, const QByteArray &row) const
    {
        QStringList parts;
        for (int f : ix.fields) {
            const Span s = fieldSpan(row, f);
            if (s.isNull())
                parts << QString();
            else if (fields[f].type == FieldType::String)
                parts << decodeText(s);
            else if (fields[f].type == FieldType::DateTime)
                parts << QString::number(spanDouble(s), 'g', 15);
            else if (fields[f].type == FieldType::Currency)
                parts << QString::number(double(spanNum(s)) / double(Money::kScale), 'f', 4);
            else
                parts << QString::number(spanNum(s));
        }
        return parts.join(QStringLiteral("; "));
    }
};

} // namespace trv

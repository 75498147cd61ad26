#include "platform/memtable.h"

#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// ---------------------------------------------------------------------------------------------
// Rows in memory. A row is one QByteArray: a table of (fieldCount + 1) 16-bit offsets, then the
// field values back to back. Field i occupies [off[i], off[i+1]); an empty span is a null value.
// Numbers take 8 bytes (integers and currency as qint64, dates as the double's bits); texts keep
// their code page 1251 bytes, decoded only when read. An empty text is stored as null.
// A deleted row (until pack) is a null QByteArray.

constexpr int kMaxFields = 250; // keeps every row offset within 16 bits
constexpr int kMaxStringSize = 255;
constexpr qint64 kMaxFileSize = qint64(256) << 20;
constexpr quint16 kFormatVersion = 1;
constexpr quint16 kLayoutRevision = 1;
constexpr quint16 kFlagCp1251 = 1;
constexpr int kHeaderSize = 28;
constexpr int kTrailerSize = 8;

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

bool isNumericType(FieldType t)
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

// A currency value as text: "1234.5", "-0.0001", "7" (a point, no trailing zeros).
QString moneyText(qint64 units)
{
    QString s = QString::number(double(units) / double(Money::kScale), 'f', 4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

qint64 doubleBits(double d)
{
    qint64 v;
    std::memcpy(&v, &d, 8);
    return v;
}

double bitsDouble(qint64 v)
{
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

QByteArray encodeRow(const std::vector<Cell> &cells, const QList<FieldDef> &fields)
{
    const int n = int(fields.size());
    int total = 2 * (n + 1);
    for (int i = 0; i < n; ++i) {
        const Cell &c = cells[size_t(i)];
        if (!c.null)
            total += isNumericType(fields[i].type) ? 8 : int(c.text.size());
    }
    QByteArray row(total, Qt::Uninitialized);
    char *p = row.data();
    quint16 at = quint16(2 * (n + 1));
    for (int i = 0; i < n; ++i) {
        std::memcpy(p + 2 * i, &at, 2);
        const Cell &c = cells[size_t(i)];
        if (c.null)
            continue;
        if (isNumericType(fields[i].type)) {
            std::memcpy(p + at, &c.num, 8);
            at = quint16(at + 8);
        } else {
            std::memcpy(p + at, c.text.constData(), size_t(c.text.size()));
            at = quint16(at + c.text.size());
        }
    }
    std::memcpy(p + 2 * n, &at, 2);
    return row;
}

std::vector<Cell> decodeRow(const QByteArray &row, const QList<FieldDef> &fields)
{
    std::vector<Cell> cells(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const Span s = fieldSpan(row, i);
        Cell &c = cells[size_t(i)];
        if (s.isNull())
            continue;
        c.null = false;
        if (isNumericType(fields[i].type))
            c.num = spanNum(s);
        else
            c.text = QByteArray(s.p, s.len);
    }
    return cells;
}

QString decodeText(Span s)
{
    return fromCp1251(QByteArrayView(s.p, s.len));
}

// ---------------------------------------------------------------------------------------------
// Index structures: the row numbers in key order.

struct IndexRt
{
    QList<int> fields; // field numbers
    quint8 options = ixNone;
    std::deque<quint32> order;
    bool unique() const { return options & ixUnique; }
    bool caseInsensitive() const { return options & ixCaseInsensitive; }
};

// Code page 1251 to UTF-16, for decoding keys on the stack while comparing.
const std::array<char16_t, 256> &cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        char all[256];
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString u = fromCp1251(QByteArrayView(all, 256));
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = u[i].unicode();
        return t;
    }();
    return table;
}

// A text field decoded into a fixed buffer (texts never exceed 255 bytes).
struct StackText
{
    explicit StackText(Span s)
    {
        const auto &t = cp1251Table();
        const int n = std::min(s.len, int(sizeof(buf) / sizeof(buf[0])));
        for (int i = 0; i < n; ++i)
            buf[i] = t[static_cast<unsigned char>(s.p[i])];
        len = n;
    }
    QStringView view() const { return QStringView(buf, len); }
    char16_t buf[256];
    int len = 0;
};

int compareSpans(FieldType type, bool ci, Span a, Span b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    switch (type) {
    case FieldType::String: {
        if (a.len == b.len && std::memcmp(a.p, b.p, size_t(a.len)) == 0)
            return 0;
        if (ci)
            return compareLocale(decodeText(a).toCaseFolded(), decodeText(b).toCaseFolded());
        const StackText x(a), y(b);
        return compareLocale(x.view(), y.view());
    }
    case FieldType::DateTime: {
        const double x = spanDouble(a), y = spanDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const qint64 x = spanNum(a), y = spanNum(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// Compares two rows on the first `keyFields` fields of an index.
int compareRows(const IndexRt &ix, const QList<FieldDef> &fields, const QByteArray &a, const QByteArray &b,
                int keyFields)
{
    for (int k = 0; k < keyFields; ++k) {
        const int f = ix.fields[k];
        const int c = compareSpans(fields[f].type, ix.caseInsensitive(), fieldSpan(a, f), fieldSpan(b, f));
        if (c != 0)
            return c;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Little-endian writer and bounds-checked reader of the table file.

class Writer
{
public:
    explicit Writer(QByteArray &out)
        : out_(out)
    {
    }
    void u8(quint8 v) { out_.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void u64(quint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        out_.append(b, 8);
    }
    void bytes(const char *p, qsizetype n) { out_.append(p, n); }

private:
    QByteArray &out_;
};

class Reader
{
public:
    Reader(const char *p, qsizetype size)
        : p_(p)
        , left_(size)
    {
    }
    qsizetype left() const { return left_; }
    bool has(qsizetype n) const { return n >= 0 && n <= left_; }
    quint8 u8()
    {
        const quint8 v = quint8(*p_);
        skip(1);
        return v;
    }
    quint16 u16()
    {
        const quint16 v = qFromLittleEndian<quint16>(p_);
        skip(2);
        return v;
    }
    quint32 u32()
    {
        const quint32 v = qFromLittleEndian<quint32>(p_);
        skip(4);
        return v;
    }
    quint64 u64()
    {
        const quint64 v = qFromLittleEndian<quint64>(p_);
        skip(8);
        return v;
    }
    const char *take(qsizetype n)
    {
        const char *at = p_;
        skip(n);
        return at;
    }

private:
    void skip(qsizetype n)
    {
        p_ += n;
        left_ -= n;
    }
    const char *p_;
    qsizetype left_;
};

quint32 crc32Of(const char *p, qsizetype n)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(n, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(p), chunk);
        p += chunk;
        n -= chunk;
    }
    return quint32(crc);
}

bool validName(QByteArrayView name)
{
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == ';' || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// =============================================================================================

struct MemTable::Impl
{
    QString component;

    // The definitions as given (what createTable() builds from) ...
    QList<FieldDef> defFields;
    QList<IndexDef> defIndexes;
    // ... and the structure the rows are in.
    QList<FieldDef> fields;
    QList<IndexDef> indexDefs;
    std::vector<IndexRt> indexes;

    std::vector<QByteArray> rows; // by row number; null = deleted until pack
    std::deque<quint32> natural;  // live rows in the order they were appended (ascending numbers)
    qsizetype deletedCount = 0;
    quint32 nextAutoInc = 1;

    int current = -1; // current index, -1 for the appended order
    qsizetype pos = 0;
    bool active = false;
    State state = State::Inactive;

    std::vector<Cell> buffer;
    quint32 editRow = 0;
    int lastField = -1;      // where the last exact name lookup ended (a start hint for the next)
    quint64 layoutStamp = 0; // a new value whenever the field definitions change

    static quint64 nextLayoutStamp()
    {
        static quint64 counter = 0;
        return ++counter;
    }

    const std::deque<quint32> &order() const { return current < 0 ? natural : indexes[size_t(current)].order; }
    std::deque<quint32> &order() { return current < 0 ? natural : indexes[size_t(current)].order; }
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

    // Where row `r` (with its stored contents) stands in index `ix`.
    qsizetype positionIn(const IndexRt &ix, quint32 r) const
    {
        const QByteArray &row = rows[r];
        const int k = int(ix.fields.size());
        auto it = std::lower_bound(ix.order.begin(), ix.order.end(), r,
                                   [&](quint32 a, quint32) { return compareRows(ix, fields, rows[a], row, k) < 0; });
        for (; it != ix.order.end(); ++it)
            if (*it == r)
                return it - ix.order.begin();
        // Not reached while the index is consistent; a plain scan keeps it safe.
        auto f = std::find(ix.order.begin(), ix.order.end(), r);
        return f == ix.order.end() ? -1 : f - ix.order.begin();
    }

    qsizetype positionInNatural(quint32 r) const
    {
        auto it = std::lower_bound(natural.begin(), natural.end(), r);
        return (it != natural.end() && *it == r) ? it - natural.begin() : -1;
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
        for (const IndexDef &d : ix) {
            IndexRt rt;
            rt.options = d.options;
            bool ok = !d.fields.isEmpty();
            const QStringList names = d.fields.split(u';', Qt::SkipEmptyParts);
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
            indexDefs.append(d);
            indexes.push_back(std::move(rt));
        }
        defFields = fields;
        defIndexes = indexDefs;
    }

    void clearRows()
    {
        rows.clear();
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
    const std::deque<quint32> &saveOrder() const
    {
        const int f = indexByName(u"first"_s);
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
        return parts.join(u"; "_s);
    }
};

MemTable::MemTable(QString componentName)
    : d(std::make_unique<Impl>())
{
    d->component = std::move(componentName);
}

MemTable::~MemTable() = default;

const QString &MemTable::componentName() const
{
    return d->component;
}

// ---- definitions

void MemTable::clearFieldDefs()
{
    d->defFields.clear();
}

void MemTable::addFieldDef(const QString &name, FieldType type, int size, bool required)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = type == FieldType::String ? std::clamp(size, 1, kMaxStringSize) : 0;
    f.required = required;
    Q_ASSERT(d->defFields.size() < kMaxFields);
    if (d->defFields.size() < kMaxFields)
        d->defFields.append(f);
}

void MemTable::clearIndexDefs()
{
    d->defIndexes.clear();
}

void MemTable::addIndexDef(const QString &name, const QString &fields, quint8 options)
{
    d->defIndexes.append(IndexDef{name, fields, quint8(options & (ixPrimary | ixUnique | ixCaseInsensitive))});
}

const QList<FieldDef> &MemTable::fieldDefs() const
{
    return d->fields.isEmpty() ? d->defFields : d->fields;
}

const QList<IndexDef> &MemTable::indexDefs() const
{
    return d->fields.isEmpty() ? d->defIndexes : d->indexDefs;
}

int MemTable::fieldIndex(QStringView name) const
{
    const auto &f = d->fields;
    // Callers almost always spell the name as defined: an exact match first is cheap, and
    // the case-insensitive walk is the fallback. Reading a row looks up every field by name,
    // mostly in the order of the fields, so the walk starts after the field found last.
    const int n = int(f.size());
    for (int k = 0, i = d->lastField + 1; k < n; ++k, ++i) {
        if (i >= n)
            i = 0;
        if (QStringView(f[i].name) == name) {
            d->lastField = i;
            return i;
        }
    }
    for (int i = 0; i < f.size(); ++i)
        if (QStringView(f[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

quint64 MemTable::layoutStamp() const
{
    return d->layoutStamp;
}

const FieldDef *MemTable::findField(QStringView name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &d->fields[i];
}

void MemTable::createTable()
{
    const QList<FieldDef> f = d->defFields;
    const QList<IndexDef> ix = d->defIndexes;
    d->buildStructure(f, ix);
    d->clearRows();
    d->current = -1;
    d->active = true;
    d->state = State::Browse;
}

void MemTable::open()
{
    if (d->fields.isEmpty() && !d->defFields.isEmpty()) {
        createTable();
        return;
    }
    d->active = true;
    d->state = State::Browse;
    d->buffer.clear();
    d->pos = 0;
}

void MemTable::close()
{
    d->active = false;
    d->state = State::Inactive;
    d->buffer.clear();
    d->pos = 0;
}

bool MemTable::isOpen() const
{
    return d->active;
}

MemTable::State MemTable::state() const
{
    return d->state;
}

// ---- the current index

bool MemTable::setIndexName(const QString &name)
{
    int target = -1;
    if (!name.isEmpty()) {
        target = d->indexByName(name);
        if (target < 0)
            return false;
    }
    if (target == d->current)
        return true;
    const QByteArray *row = d->currentRow();
    const qint64 rowNo = row ? qint64(d->order()[size_t(d->pos)]) : -1;
    d->current = target;
    d->pos = rowNo >= 0 ? std::max<qsizetype>(0, d->positionInCurrent(quint32(rowNo))) : 0;
    return true;
}

QString MemTable::indexName() const
{
    return d->current < 0 ? QString() : d->indexDefs[d->current].name;
}

// ---- cursor

int MemTable::recordCount() const
{
    return int(d->count());
}

void MemTable::first()
{
    d->pos = 0;
}

void MemTable::next()
{
    if (d->pos < d->count())
        ++d->pos;
}

bool MemTable::eof() const
{
    return d->pos >= d->count();
}

int MemTable::recNo() const
{
    return eof() ? 0 : int(d->pos + 1);
}

bool MemTable::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > d->count())
        return false;
    d->pos = recNo - 1;
    return true;
}

// ---- search

namespace {

// Builds a key row: the index's first fields set from the key values, every other field null.
QByteArray keyRow(const IndexRt &ix, const QList<FieldDef> &fields, const QVariantList &key, int &keyFields)
{
    std::vector<Cell> cells(size_t(fields.size()));
    keyFields = int(std::min<qsizetype>(key.size(), ix.fields.size()));
    for (int k = 0; k < keyFields; ++k) {
        const int f = ix.fields[k];
        const QVariant &v = key[k];
        Cell &c = cells[size_t(f)];
        if (!v.isValid() || v.isNull())
            continue;
        switch (fields[f].type) {
        case FieldType::String:
            c.text = toCp1251(cutTo(v.toString(), fields[f].size));
            c.null = c.text.isEmpty();
            break;
        case FieldType::DateTime: {
            const double x = v.toDouble();
            c.null = !std::isfinite(x);
            c.num = doubleBits(x);
            break;
        }
        case FieldType::Currency:
            c.null = false;
            c.num = v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().units : v.toLongLong();
            break;
        default:
            c.null = false;
            c.num = v.toLongLong();
            break;
        }
    }
    return encodeRow(cells, fields);
}

} // namespace

bool MemTable::findKey(const QVariantList &key)
{
    if (d->current < 0 || key.isEmpty())
        return false;
    const IndexRt &ix = d->indexes[size_t(d->current)];
    int k = 0;
    const QByteArray probe = keyRow(ix, d->fields, key, k);
    auto it = std::lower_bound(ix.order.begin(), ix.order.end(), 0u, [&](quint32 a, quint32) {
        return compareRows(ix, d->fields, d->rows[a], probe, k) < 0;
    });
    if (it == ix.order.end() || compareRows(ix, d->fields, d->rows[*it], probe, k) != 0)
        return false;
    d->pos = it - ix.order.begin();
    return true;
}

bool MemTable::findNearest(const QVariantList &key)
{
    if (d->current < 0)
        return false;
    const IndexRt &ix = d->indexes[size_t(d->current)];
    int k = 0;
    const QByteArray probe = keyRow(ix, d->fields, key, k);
    auto it = std::lower_bound(ix.order.begin(), ix.order.end(), 0u, [&](quint32 a, quint32) {
        return compareRows(ix, d->fields, d->rows[a], probe, k) < 0;
    });
    d->pos = it - ix.order.begin();
    return it != ix.order.end();
}

// ---- editing

void MemTable::append()
{
    if (!d->active)
        return;
    if (d->editing() && !post())
        return;
    d->buffer.assign(size_t(d->fields.size()), Cell{});
    d->state = State::Insert;
}

void MemTable::edit()
{
    if (!d->active)
        return;
    if (d->editing() && !post())
        return;
    const QByteArray *row = d->currentRow();
    if (!row)
        return;
    d->editRow = d->order()[size_t(d->pos)];
    d->buffer = decodeRow(*row, d->fields);
    d->state = State::Edit;
}

PostResult MemTable::post()
{
    PostResult r;
    if (!d->editing()) {
        r.error = u"Нет изменяемой записи в таблице %1."_s.arg(d->component);
        return r;
    }
    std::vector<Cell> cells = d->buffer;
    const bool inserting = d->state == State::Insert;
    quint32 autoIncUsed = 0;
    for (int i = 0; i < d->fields.size(); ++i) {
        const FieldDef &f = d->fields[i];
        Cell &c = cells[size_t(i)];
        if (f.type == FieldType::AutoInc && inserting && c.null) {
            c.null = false;
            c.num = d->nextAutoInc;
            autoIncUsed = d->nextAutoInc;
        }
        if (f.required && c.null) {
            r.error = u"Поле \"%1\" таблицы %2 должно иметь значение."_s.arg(f.name, d->component);
            return r;
        }
    }
    const QByteArray row = encodeRow(cells, d->fields);
    const quint32 self = inserting ? quint32(d->rows.size()) : d->editRow;

    // A unique index refuses a key that another row already has; nothing is changed then.
    for (size_t x = 0; x < d->indexes.size(); ++x) {
        const IndexRt &ix = d->indexes[x];
        if (!ix.unique())
            continue;
        const int k = int(ix.fields.size());
        auto it = std::lower_bound(ix.order.begin(), ix.order.end(), 0u, [&](quint32 a, quint32) {
            return compareRows(ix, d->fields, d->rows[a], row, k) < 0;
        });
        for (; it != ix.order.end() && compareRows(ix, d->fields, d->rows[*it], row, k) == 0; ++it) {
            if (inserting || *it != self) {
                const QString name = d->indexDefs[int(x)].name;
                r.error =
                    u"В таблице %1 уже есть запись с ключом \"%2\" (уникальный индекс%3). Запись не сохранена."_s.arg(
                        d->component, d->keyText(ix, row), name.isEmpty() ? QString() : u" \"%1\""_s.arg(name));
                return r;
            }
        }
    }

    if (inserting) {
        d->rows.push_back(row);
        d->natural.push_back(self);
    } else {
        for (auto &ix : d->indexes) {
            const qsizetype p = d->positionIn(ix, self);
            if (p >= 0)
                ix.order.erase(ix.order.begin() + p);
        }
        d->rows[self] = row;
    }
    for (auto &ix : d->indexes) {
        const int k = int(ix.fields.size());
        auto it = std::upper_bound(ix.order.begin(), ix.order.end(), 0u, [&](quint32, quint32 b) {
            return compareRows(ix, d->fields, row, d->rows[b], k) < 0;
        });
        ix.order.insert(it, self);
    }
    if (inserting && autoIncUsed)
        ++d->nextAutoInc;
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].type == FieldType::AutoInc && !cells[size_t(i)].null) {
            const qint64 v = cells[size_t(i)].num;
            if (v >= qint64(d->nextAutoInc) && v < qint64(std::numeric_limits<qint32>::max()))
                d->nextAutoInc = quint32(v + 1);
        }
    d->buffer.clear();
    d->state = State::Browse;
    d->pos = std::max<qsizetype>(0, d->positionInCurrent(self));
    r.ok = true;
    return r;
}

void MemTable::cancel()
{
    if (!d->editing())
        return;
    d->buffer.clear();
    d->state = State::Browse;
}

void MemTable::remove()
{
    if (!d->active)
        return;
    cancel();
    const QByteArray *row = d->currentRow();
    if (!row)
        return;
    const quint32 r = d->order()[size_t(d->pos)];
    for (auto &ix : d->indexes) {
        const qsizetype p = d->positionIn(ix, r);
        if (p >= 0)
            ix.order.erase(ix.order.begin() + p);
    }
    const qsizetype np = d->positionInNatural(r);
    if (np >= 0)
        d->natural.erase(d->natural.begin() + np);
    d->rows[r] = QByteArray();
    ++d->deletedCount;
}

void MemTable::pack()
{
    cancel();
    if (d->deletedCount == 0)
        return;
    std::vector<quint32> remap(d->rows.size(), 0);
    std::vector<QByteArray> kept;
    kept.reserve(d->natural.size());
    for (size_t i = 0; i < d->rows.size(); ++i) {
        if (d->rows[i].isNull())
            continue;
        remap[i] = quint32(kept.size());
        kept.push_back(std::move(d->rows[i]));
    }
    d->rows = std::move(kept);
    for (auto &v : d->natural)
        v = remap[v];
    for (auto &ix : d->indexes)
        for (auto &v : ix.order)
            v = remap[v];
    d->deletedCount = 0;
}

void MemTable::emptyTable()
{
    cancel();
    d->clearRows();
}

// ---- field values

bool MemTable::isNull(int field) const
{
    Q_ASSERT(field >= 0 && field < d->fields.size());
    if (field < 0 || field >= d->fields.size())
        return true;
    if (d->editing())
        return d->buffer[size_t(field)].null;
    const QByteArray *row = d->currentRow();
    return !row || fieldSpan(*row, field).isNull();
}

QByteArrayView MemTable::rawText(int field) const
{
    if (field < 0 || field >= d->fields.size() || d->editing() || d->fields[field].type != FieldType::String)
        return {};
    const QByteArray *row = d->currentRow();
    if (!row)
        return {};
    const Span s = fieldSpan(*row, field);
    return s.isNull() ? QByteArrayView() : QByteArrayView(s.p, s.len);
}

QString MemTable::asString(int field) const
{
    // Browsing a text field: decode straight from the row's bytes, without a copy.
    if (field >= 0 && field < d->fields.size() && !d->editing() && d->fields[field].type == FieldType::String) {
        const QByteArray *row = d->currentRow();
        if (!row)
            return QString();
        const Span s = fieldSpan(*row, field);
        return s.isNull() ? QString() : fromCp1251(QByteArrayView(s.p, s.len));
    }
    Cell c;
    if (!d->readCell(field, c))
        return QString();
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text);
    case FieldType::DateTime:
        return QString::number(bitsDouble(c.num), 'g', 15);
    case FieldType::Currency:
        return moneyText(c.num);
    default:
        return QString::number(c.num);
    }
}

qint64 MemTable::asInteger(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return 0;
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text).trimmed().toLongLong();
    case FieldType::DateTime:
        return qint64(std::trunc(bitsDouble(c.num)));
    case FieldType::Currency:
        return c.num / Money::kScale;
    default:
        return c.num;
    }
}

DayCount MemTable::asDateTime(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return 0;
    switch (d->fields[field].type) {
    case FieldType::DateTime:
        return bitsDouble(c.num);
    case FieldType::String:
        return fromCp1251(c.text).trimmed().toDouble();
    case FieldType::Currency:
        return double(c.num) / double(Money::kScale);
    default:
        return double(c.num);
    }
}

Money MemTable::asCurrency(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return Money{};
    switch (d->fields[field].type) {
    case FieldType::Currency:
        return Money::fromUnits(c.num);
    case FieldType::String:
        return parseMoney(fromCp1251(c.text)).value_or(Money{});
    case FieldType::DateTime:
        return Money::fromDouble(bitsDouble(c.num));
    default:
        return Money::fromRubles(c.num);
    }
}

QVariant MemTable::value(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return QVariant();
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text);
    case FieldType::DateTime:
        return bitsDouble(c.num);
    case FieldType::Currency:
        return QVariant::fromValue(Money::fromUnits(c.num));
    default:
        return QVariant(qint64(c.num));
    }
}

namespace {

qint64 fitInteger(FieldType t, qint64 v)
{
    if (t == FieldType::Smallint)
        return std::clamp<qint64>(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    if (t == FieldType::Integer || t == FieldType::AutoInc)
        return std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return v;
}

} // namespace

void MemTable::setString(int field, const QString &value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldDef &f = d->fields[field];
    const QString t = f.type == FieldType::String ? value : value.trimmed();
    if (t.isEmpty()) {
        *c = Cell{};
        return;
    }
    switch (f.type) {
    case FieldType::String:
        c->text = toCp1251(cutTo(value, f.size));
        c->null = false;
        return;
    case FieldType::DateTime: {
        bool ok = false;
        const double x = QString(t).replace(u',', u'.').toDouble(&ok);
        if (ok && std::isfinite(x))
            setDateTime(field, x);
        return;
    }
    case FieldType::Currency:
        if (const auto m = parseMoney(t))
            setCurrency(field, *m);
        return;
    default: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            setInteger(field, v);
        return;
    }
    }
}

void MemTable::setInteger(int field, qint64 value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    switch (t) {
    case FieldType::String:
        setString(field, QString::number(value));
        return;
    case FieldType::DateTime:
        setDateTime(field, double(value));
        return;
    case FieldType::Currency:
        setCurrency(field, Money::fromRubles(value));
        return;
    default:
        c->null = false;
        c->num = fitInteger(t, value);
        return;
    }
}

void MemTable::setDateTime(int field, DayCount value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    if (!std::isfinite(value)) {
        *c = Cell{};
        return;
    }
    switch (t) {
    case FieldType::DateTime:
        c->null = false;
        c->num = doubleBits(value);
        return;
    case FieldType::String:
        setString(field, QString::number(value, 'g', 15));
        return;
    case FieldType::Currency:
        setCurrency(field, Money::fromDouble(value));
        return;
    default:
        setInteger(field, qint64(std::trunc(std::clamp(value, -9.0e15, 9.0e15))));
        return;
    }
}

void MemTable::setCurrency(int field, Money value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    switch (t) {
    case FieldType::Currency:
        c->null = false;
        c->num = value.units;
        return;
    case FieldType::String:
        setString(field, moneyText(value.units));
        return;
    case FieldType::DateTime:
        setDateTime(field, value.toDouble());
        return;
    default:
        setInteger(field, value.wholeRubles());
        return;
    }
}

void MemTable::setNull(int field)
{
    if (Cell *c = d->writableCell(field))
        *c = Cell{};
}

// ---- copying

void MemTable::copyFrom(const MemTable &other)
{
    if (&other == this)
        return;
    const Impl &o = *other.d;
    d->fields = o.fields;
    d->layoutStamp = Impl::nextLayoutStamp();
    d->indexDefs = o.indexDefs;
    d->defFields = o.fields;
    d->defIndexes = o.indexDefs;
    d->indexes = o.indexes;
    d->rows = o.rows;
    d->natural = o.natural;
    d->deletedCount = o.deletedCount;
    d->nextAutoInc = o.nextAutoInc;
    d->current = o.current;
    d->buffer.clear();
    d->active = true;
    d->state = State::Browse;
    pack();
    d->pos = 0;
}

// ---- files

QByteArray MemTable::toBytes(int /*flags: the file always holds everything*/) const
{
    const Impl &t = *d;
    const auto &order = t.saveOrder();
    const int n = int(t.fields.size());
    const int bitmapBytes = (n + 7) / 8;

    qsizetype estimate = kHeaderSize + kTrailerSize + 64 * (n + int(t.indexDefs.size()));
    for (quint32 r : order)
        estimate += t.rows[r].size() + bitmapBytes;
    QByteArray out;
    out.reserve(estimate);
    Writer w(out);

    w.bytes("TRVT", 4);
    w.u16(kFormatVersion);
    w.u16(kLayoutRevision);
    w.u32(0); // file length, filled in below
    w.u16(kFlagCp1251);
    w.u16(quint16(n));
    w.u16(quint16(t.indexDefs.size()));
    w.u16(0);
    w.u32(quint32(order.size()));
    w.u32(t.nextAutoInc);

    for (const FieldDef &f : t.fields) {
        const QByteArray name = toCp1251(f.name).left(255);
        w.u8(quint8(name.size()));
        w.bytes(name.constData(), name.size());
        w.u8(quint8(f.type));
        w.u16(quint16(f.type == FieldType::String ? f.size : 0));
        w.u8(f.required ? 1 : 0);
    }
    for (size_t x = 0; x < t.indexes.size(); ++x) {
        const QByteArray name = toCp1251(t.indexDefs[int(x)].name).left(255);
        w.u8(quint8(name.size()));
        w.bytes(name.constData(), name.size());
        w.u8(t.indexes[x].options);
        w.u8(quint8(t.indexes[x].fields.size()));
        for (int f : t.indexes[x].fields)
            w.u8(quint8(f));
    }

    QByteArray bitmap(bitmapBytes, '\0');
    for (quint32 r : order) {
        const QByteArray &row = t.rows[r];
        bitmap.fill('\0');
        for (int i = 0; i < n; ++i)
            if (!fieldSpan(row, i).isNull())
                bitmap[i / 8] = char(bitmap[i / 8] | (1 << (i % 8)));
        w.bytes(bitmap.constData(), bitmapBytes);
        for (int i = 0; i < n; ++i) {
            const Span s = fieldSpan(row, i);
            if (s.isNull())
                continue;
            switch (t.fields[i].type) {
            case FieldType::String:
                w.u16(quint16(s.len));
                w.bytes(s.p, s.len);
                break;
            case FieldType::Smallint:
                w.u16(quint16(qint16(spanNum(s))));
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                w.u32(quint32(qint32(spanNum(s))));
                break;
            case FieldType::DateTime:
            case FieldType::Currency:
                w.u64(quint64(spanNum(s)));
                break;
            }
        }
    }
    w.bytes("TEND", 4);
    qToLittleEndian(quint32(out.size() + 4), out.data() + 8);
    w.u32(crc32Of(out.constData(), out.size()));
    return out;
}

namespace {

struct Parsed
{
    QList<FieldDef> fields;
    QList<IndexDef> indexDefs;
    std::vector<IndexRt> indexes;
    std::vector<QByteArray> rows;
    quint32 nextAutoInc = 1;
};

// Parses and checks a whole table file. Gives the reason of a refusal, or an empty text.
QString parseTable(const QByteArray &bytes, Parsed &out)
{
    const qsizetype size = bytes.size();
    if (size > kMaxFileSize)
        return u"файл слишком велик"_s;
    if (size < kHeaderSize + kTrailerSize)
        return u"файл слишком короткий (%1 байт)"_s.arg(size);
    const char *base = bytes.constData();
    if (std::memcmp(base, "TRVT", 4) != 0)
        return u"нет подписи файла таблицы"_s;
    const quint16 format = qFromLittleEndian<quint16>(base + 4);
    if (format > kFormatVersion)
        return u"файл записан более новой версией программы (формат %1, поддерживается %2)"_s.arg(format).arg(
            kFormatVersion);
    if (format == 0)
        return u"неизвестная версия формата 0"_s;
    if (qFromLittleEndian<quint32>(base + 8) != quint32(size))
        return u"длина файла не совпадает с записанной (файл обрезан или дописан)"_s;
    if (std::memcmp(base + size - kTrailerSize, "TEND", 4) != 0)
        return u"нет концевой метки"_s;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (qFromLittleEndian<quint32>(base + size - 4) != crc32Of(base, size - 4))
        return u"контрольная сумма не совпадает"_s;
#endif

    Reader rd(base + 12, size - 12 - kTrailerSize);
    const quint16 flags = rd.u16();
    if (flags != kFlagCp1251)
        return u"неизвестные признаки файла (%1)"_s.arg(flags);
    const int fieldCount = rd.u16();
    const int indexCount = rd.u16();
    if (rd.u16() != 0)
        return u"испорчен заголовок"_s;
    const quint32 rowCount = rd.u32();
    out.nextAutoInc = rd.u32();
    if (fieldCount < 1 || fieldCount > kMaxFields)
        return u"недопустимое число полей (%1)"_s.arg(fieldCount);

    for (int i = 0; i < fieldCount; ++i) {
        if (!rd.has(1))
            return u"обрывается описание полей"_s;
        const int len = rd.u8();
        if (len < 1 || !rd.has(len + 4))
            return u"испорчено описание поля %1"_s.arg(i + 1);
        const QByteArrayView name(rd.take(len), len);
        if (!validName(name))
            return u"недопустимое имя поля %1"_s.arg(i + 1);
        FieldDef f;
        f.name = fromCp1251(name);
        const quint8 type = rd.u8();
        const int fsize = rd.u16();
        const quint8 fflags = rd.u8();
        if (type < 1 || type > 6)
            return u"неизвестный тип поля \"%1\" (%2)"_s.arg(f.name).arg(type);
        f.type = FieldType(type);
        if (f.type == FieldType::String ? (fsize < 1 || fsize > kMaxStringSize) : fsize != 0)
            return u"недопустимый размер поля \"%1\" (%2)"_s.arg(f.name).arg(fsize);
        if (fflags > 1)
            return u"неизвестные признаки поля \"%1\""_s.arg(f.name);
        f.size = fsize;
        f.required = fflags & 1;
        for (const FieldDef &g : out.fields)
            if (g.name.compare(f.name, Qt::CaseInsensitive) == 0)
                return u"поле \"%1\" описано дважды"_s.arg(f.name);
        out.fields.append(f);
    }

    for (int x = 0; x < indexCount; ++x) {
        if (!rd.has(1))
            return u"обрывается описание индексов"_s;
        const int len = rd.u8();
        if (!rd.has(len + 2))
            return u"испорчено описание индекса %1"_s.arg(x + 1);
        const QByteArrayView name(rd.take(len), len);
        if (!validName(name))
            return u"недопустимое имя индекса %1"_s.arg(x + 1);
        IndexDef def;
        def.name = fromCp1251(name);
        IndexRt rt;
        rt.options = rd.u8();
        if (rt.options & ~(ixPrimary | ixUnique | ixCaseInsensitive))
            return u"неизвестные признаки индекса \"%1\""_s.arg(def.name);
        def.options = rt.options;
        const int nf = rd.u8();
        if (nf < 1 || nf > fieldCount || !rd.has(nf))
            return u"недопустимое число полей индекса \"%1\""_s.arg(def.name);
        QStringList names;
        for (int k = 0; k < nf; ++k) {
            const int f = rd.u8();
            if (f >= fieldCount)
                return u"индекс \"%1\" ссылается на несуществующее поле"_s.arg(def.name);
            rt.fields.append(f);
            names << out.fields[f].name;
        }
        def.fields = names.join(u';');
        if (!def.name.isEmpty())
            for (const IndexDef &g : out.indexDefs)
                if (g.name.compare(def.name, Qt::CaseInsensitive) == 0)
                    return u"индекс \"%1\" описан дважды"_s.arg(def.name);
        out.indexDefs.append(def);
        out.indexes.push_back(std::move(rt));
    }

    const int bitmapBytes = (fieldCount + 7) / 8;
    if (qint64(rowCount) * bitmapBytes > rd.left())
        return u"число записей (%1) больше, чем может поместиться в файле"_s.arg(rowCount);
    out.rows.reserve(rowCount);
    // Each row is checked field by field into `spans`, then copied into its row in one piece.
    struct Val
    {
        const char *p = nullptr; // text bytes in the file
        int len = 0;             // 0: null
        qint64 num = 0;
    };
    std::vector<Val> spans(static_cast<size_t>(fieldCount));
    const int unusedBits = bitmapBytes * 8 - fieldCount;
    const int header = 2 * (fieldCount + 1);
    for (quint32 r = 0; r < rowCount; ++r) {
        if (!rd.has(bitmapBytes))
            return u"обрывается запись %1"_s.arg(r + 1);
        const unsigned char *bitmap = reinterpret_cast<const unsigned char *>(rd.take(bitmapBytes));
        if (unusedBits && (bitmap[bitmapBytes - 1] >> (8 - unusedBits)) != 0)
            return u"испорчена запись %1"_s.arg(r + 1);
        int total = header;
        for (int i = 0; i < fieldCount; ++i) {
            Val &v = spans[size_t(i)];
            v = Val{};
            if (!(bitmap[i / 8] & (1 << (i % 8))))
                continue;
            const FieldDef &f = out.fields[i];
            switch (f.type) {
            case FieldType::String: {
                if (!rd.has(2))
                    return u"обрывается запись %1"_s.arg(r + 1);
                const int len = rd.u16();
                if (len < 1 || len > f.size)
                    return u"текст поля \"%1\" записи %2 не умещается в поле (%3 знаков при размере %4)"_s.arg(f.name)
                        .arg(r + 1)
                        .arg(len)
                        .arg(f.size);
                if (!rd.has(len))
                    return u"обрывается запись %1"_s.arg(r + 1);
                v.p = rd.take(len);
                v.len = len;
                break;
            }
            case FieldType::Smallint:
                if (!rd.has(2))
                    return u"обрывается запись %1"_s.arg(r + 1);
                v.num = qint16(rd.u16());
                v.len = 8;
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                if (!rd.has(4))
                    return u"обрывается запись %1"_s.arg(r + 1);
                v.num = qint32(rd.u32());
                v.len = 8;
                if (f.type == FieldType::AutoInc && (v.num < 0 || quint64(v.num) >= out.nextAutoInc))
                    return u"номер поля \"%1\" записи %2 не меньше счетчика таблицы"_s.arg(f.name).arg(r + 1);
                break;
            case FieldType::DateTime:
                if (!rd.has(8))
                    return u"обрывается запись %1"_s.arg(r + 1);
                v.num = qint64(rd.u64());
                v.len = 8;
                if (!std::isfinite(bitsDouble(v.num)))
                    return u"недопустимая дата в поле \"%1\" записи %2"_s.arg(f.name).arg(r + 1);
                break;
            case FieldType::Currency:
                if (!rd.has(8))
                    return u"обрывается запись %1"_s.arg(r + 1);
                v.num = qint64(rd.u64());
                v.len = 8;
                break;
            }
            total += v.len;
        }
        QByteArray row(total, Qt::Uninitialized);
        char *p = row.data();
        quint16 at = quint16(header);
        for (int i = 0; i < fieldCount; ++i) {
            std::memcpy(p + 2 * i, &at, 2);
            const Val &v = spans[size_t(i)];
            if (v.len == 0)
                continue;
            std::memcpy(p + at, v.p ? v.p : reinterpret_cast<const char *>(&v.num), size_t(v.len));
            at = quint16(at + v.len);
        }
        std::memcpy(p + 2 * fieldCount, &at, 2);
        out.rows.push_back(std::move(row));
    }
    if (rd.left() != 0)
        return u"лишние данные после записей"_s;

    // Index orders. Files are written in the order of "first", so that order usually only
    // needs checking; anything else is sorted here. Unique keys must really be unique.
    const qsizetype n = qsizetype(out.rows.size());
    for (size_t x = 0; x < out.indexes.size(); ++x) {
        IndexRt &ix = out.indexes[x];
        const int k = int(ix.fields.size());
        bool sorted = true;
        for (qsizetype i = 1; i < n && sorted; ++i)
            sorted = compareRows(ix, out.fields, out.rows[size_t(i - 1)], out.rows[size_t(i)], k) <= 0;
        std::vector<quint32> order(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            order[size_t(i)] = quint32(i);
        if (!sorted)
            std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                return compareRows(ix, out.fields, out.rows[a], out.rows[b], k) < 0;
            });
        if (ix.unique())
            for (qsizetype i = 1; i < n; ++i)
                if (compareRows(ix, out.fields, out.rows[order[size_t(i - 1)]], out.rows[order[size_t(i)]], k) == 0) {
                    const QString name = out.indexDefs[int(x)].name;
                    return u"ключ уникального индекса%1 повторяется"_s.arg(name.isEmpty() ? QString()
                                                                                          : u" \"%1\""_s.arg(name));
                }
        ix.order.assign(order.begin(), order.end());
    }
    return QString();
}

QString damagedMessage(const QString &shownName, const QString &reason)
{
    return u"Файл таблицы \"%1\" поврежден или имеет неизвестный формат: %2. Таблица не загружена; файл оставлен без изменений."_s
        .arg(shownName, reason);
}

} // namespace

LoadResult MemTable::loadFromBytes(const QByteArray &bytes, const QString &shownName)
{
    LoadResult res;
    Parsed p;
    const QString reason = parseTable(bytes, p);
    if (!reason.isEmpty()) {
        res.error = damagedMessage(shownName, reason);
        return res;
    }
    const QString keepIndex = indexName();
    d->fields = std::move(p.fields);
    d->layoutStamp = Impl::nextLayoutStamp();
    d->indexDefs = std::move(p.indexDefs);
    d->defFields = d->fields;
    d->defIndexes = d->indexDefs;
    d->indexes = std::move(p.indexes);
    d->rows = std::move(p.rows);
    d->natural.clear();
    for (size_t i = 0; i < d->rows.size(); ++i)
        d->natural.push_back(quint32(i));
    d->deletedCount = 0;
    d->nextAutoInc = p.nextAutoInc;
    d->current = keepIndex.isEmpty() ? -1 : d->indexByName(keepIndex);
    d->buffer.clear();
    d->active = true;
    d->state = State::Browse;
    d->pos = 0;
    res.ok = true;
    return res;
}

LoadResult MemTable::loadFromFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    LoadResult res;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        res.error =
            u"Файл таблицы \"%1\" не удалось прочитать: %2. Таблица не загружена; файл оставлен без изменений."_s.arg(
                shown, file.errorString());
        return res;
    }
    if (file.size() > kMaxFileSize) {
        res.error = damagedMessage(shown, u"файл слишком велик"_s);
        return res;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        res.error =
            u"Файл таблицы \"%1\" не удалось прочитать: %2. Таблица не загружена; файл оставлен без изменений."_s.arg(
                shown, file.errorString());
        return res;
    }
    return loadFromBytes(bytes, shown);
}

SaveResult MemTable::saveToFile(const QString &path, int flags) const
{
    return saveFileAtomically(path, toBytes(flags));
}

} // namespace trv

// The row codec of the memory table and the comparison of keys.
#include "platform/memtable_p.h"

#include "platform/text.h"

#include <array>

using namespace Qt::StringLiterals;

namespace trv::memtable_detail {

int encodedSize(const Span *values, int count)
{
    // The table holds one offset more than there are fields, the last marking the end of the row.
    // Three values of 8, 0 and 5 bytes take 2 * 4 + 13 = 21 bytes.
    int total = 2 * (count + 1);
    for (int i = 0; i < count; ++i)
        total += values[i].len;
    return total;
}

QByteArray encodeSpans(const Span *values, int count)
{
    // The bytes can start uninitialized because encodeSpansInto() fills the offset table and the
    // values without gaps.
    QByteArray row(encodedSize(values, count), Qt::Uninitialized);
    encodeSpansInto(row.data(), values, count);
    return row;
}

void encodeSpansInto(char *p, const Span *values, int count)
{
    // Offsets count from the start of the row, so the first value begins right after the table.
    // With 250 fields of 255 bytes the end is 502 + 63750 = 64252, which still fits 16 bits.
    quint16 at = quint16(2 * (count + 1));
    for (int i = 0; i < count; ++i) {
        std::memcpy(p + 2 * i, &at, 2);
        const Span &v = values[i];
        // The offset is already written and `at` stays put, so the next offset repeats it and
        // fieldSpan() reads a length of 0.
        if (v.isNull())
            continue;
        std::memcpy(p + at, v.p, size_t(v.len));
        at = quint16(at + v.len);
    }
    std::memcpy(p + 2 * count, &at, 2);
}

QByteArray encodeRow(const std::vector<Cell> &cells, const QList<FieldDef> &fields)
{
    const int n = int(fields.size());
    // These spans borrow the bytes of `cells`, which must stay unchanged until encodeSpans() has
    // copied them.
    std::vector<Span> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Cell &c = cells[size_t(i)];
        if (c.null)
            continue;
        if (isNumericType(fields[i].type))
            values[size_t(i)] = Span{reinterpret_cast<const char *>(&c.num), 8};
        else
            values[size_t(i)] = Span{c.text.constData(), int(c.text.size())};
    }
    return encodeSpans(values.data(), n);
}

std::vector<Cell> decodeRow(const QByteArray &row, const QList<FieldDef> &fields)
{
    // The row must not be a deleted one: a null QByteArray has no offset table to read.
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

// Code page 1251 to UTF-16, for decoding keys on the stack while comparing.
const std::array<char16_t, 256> &cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        char all[256];
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // Building the table through fromCp1251() keeps it in agreement with decodeText(); the
        // static local is filled once, on first use.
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
    // The view points into this object and must not outlive it.
    QStringView view() const { return QStringView(buf, len); }
    char16_t buf[256];
    int len = 0;
};

int compareSpans(FieldType type, bool ci, Span a, Span b)
{
    // Nulls are settled first, since the numeric branches below read 8 bytes that an empty span
    // does not have.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    switch (type) {
    case FieldType::String: {
        // Identical bytes are equal under either case rule, which spares the decoding.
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

bool sameKey(const IndexRt &ix, const QList<FieldDef> &fields, const QByteArray &a, const QByteArray &b)
{
    for (int f : ix.fields) {
        const Span x = fieldSpan(a, f), y = fieldSpan(b, f);
        const FieldType type = fields[f].type;
        // Texts with different bytes are different keys here, even if compareLocale() were to rank
        // them equal. Two nulls match, both having length 0.
        if (type == FieldType::String && !ix.caseInsensitive()) {
            if (x.len != y.len || std::memcmp(x.p, y.p, size_t(x.len)) != 0)
                return false;
        } else if (compareSpans(type, ix.caseInsensitive(), x, y) != 0) {
            return false;
        }
    }
    return true;
}

// Compares two rows on the first `keyFields` fields of an index.
int compareRows(const IndexRt &ix, const QList<FieldDef> &fields, const QByteArray &a, const QByteArray &b,
                int keyFields)
{
    // Fields are compared in index order and the first difference decides. `keyFields` may be less
    // than the index's field count, to match on a leading part of the key, but not more.
    for (int k = 0; k < keyFields; ++k) {
        const int f = ix.fields[k];
        const int c = compareSpans(fields[f].type, ix.caseInsensitive(), fieldSpan(a, f), fieldSpan(b, f));
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace trv::memtable_detail

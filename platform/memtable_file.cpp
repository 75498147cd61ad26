// The table file: a little-endian header with the field and index definitions, the rows (a
// presence bitmap, then each present value), an end mark and a CRC-32 of everything before it.
#include "platform/memtable_p.h"

#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

constexpr qint64 kMaxFileSize = qint64(256) << 20;
constexpr quint16 kFormatVersion = 1;
constexpr quint16 kLayoutRevision = 1;
constexpr quint16 kFlagCp1251 = 1;
constexpr int kHeaderSize = 28;
constexpr int kTrailerSize = 8;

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
    // Each row is checked field by field into `values` (texts point into the file, numbers
    // into `nums`), then encoded in one piece.
    std::vector<Span> values(static_cast<size_t>(fieldCount));
    std::vector<qint64> nums(static_cast<size_t>(fieldCount));
    const int unusedBits = bitmapBytes * 8 - fieldCount;
    for (quint32 r = 0; r < rowCount; ++r) {
        if (!rd.has(bitmapBytes))
            return u"обрывается запись %1"_s.arg(r + 1);
        const unsigned char *bitmap = reinterpret_cast<const unsigned char *>(rd.take(bitmapBytes));
        if (unusedBits && (bitmap[bitmapBytes - 1] >> (8 - unusedBits)) != 0)
            return u"испорчена запись %1"_s.arg(r + 1);
        for (int i = 0; i < fieldCount; ++i) {
            Span &v = values[size_t(i)];
            qint64 &num = nums[size_t(i)];
            v = Span{};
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
                v = Span{rd.take(len), len};
                break;
            }
            case FieldType::Smallint:
                if (!rd.has(2))
                    return u"обрывается запись %1"_s.arg(r + 1);
                num = qint16(rd.u16());
                v = Span{reinterpret_cast<const char *>(&num), 8};
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                if (!rd.has(4))
                    return u"обрывается запись %1"_s.arg(r + 1);
                num = qint32(rd.u32());
                v = Span{reinterpret_cast<const char *>(&num), 8};
                if (f.type == FieldType::AutoInc && (num < 0 || quint64(num) >= out.nextAutoInc))
                    return u"номер поля \"%1\" записи %2 не меньше счетчика таблицы"_s.arg(f.name).arg(r + 1);
                break;
            case FieldType::DateTime:
                if (!rd.has(8))
                    return u"обрывается запись %1"_s.arg(r + 1);
                num = qint64(rd.u64());
                v = Span{reinterpret_cast<const char *>(&num), 8};
                if (!std::isfinite(bitsDouble(num)))
                    return u"недопустимая дата в поле \"%1\" записи %2"_s.arg(f.name).arg(r + 1);
                break;
            case FieldType::Currency:
                if (!rd.has(8))
                    return u"обрывается запись %1"_s.arg(r + 1);
                num = qint64(rd.u64());
                v = Span{reinterpret_cast<const char *>(&num), 8};
                break;
            }
        }
        out.rows.push_back(encodeSpans(values.data(), fieldCount));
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

QString unreadableMessage(const QString &shownName, const QString &reason)
{
    return u"Файл таблицы \"%1\" не удалось прочитать: %2. Таблица не загружена; файл оставлен без изменений."_s.arg(
        shownName, reason);
}

} // namespace

QString damagedTableFileMessage(const QString &shownName, const QString &reason)
{
    return u"Файл таблицы \"%1\" поврежден или имеет неизвестный формат: %2. Таблица не загружена; файл оставлен без изменений."_s
        .arg(shownName, reason);
}

LoadResult MemTable::loadFromBytes(const QByteArray &bytes, const QString &shownName)
{
    LoadResult res;
    Parsed p;
    const QString reason = parseTable(bytes, p);
    if (!reason.isEmpty()) {
        res.error = damagedTableFileMessage(shownName, reason);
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
        res.error = unreadableMessage(shown, file.errorString());
        return res;
    }
    if (file.size() > kMaxFileSize) {
        res.error = damagedTableFileMessage(shown, u"файл слишком велик"_s);
        return res;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        res.error = unreadableMessage(shown, file.errorString());
        return res;
    }
    return loadFromBytes(bytes, shown);
}

SaveResult MemTable::saveToFile(const QString &path, int flags) const
{
    return saveFileAtomically(path, toBytes(flags));
}

} // namespace trv

// The table file: a little-endian header with the field and index definitions, the rows (a
// presence bitmap, then each present value), an end mark and a CRC-32 of everything before it.
#include "platform/memtable_p.h"

#include "platform/regular_file.h"
#include "platform/save_stream.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// Format 2 records the table's name after the header; format 1 files (without it) still load.
constexpr quint16 kFormatVersion = 2;
constexpr quint16 kLayoutRevision = 1;
constexpr quint16 kFlagCp1251 = 1;
// The header names the index the rows are stored in the order of, and the collation that order
// was sorted under (after the index definitions: u8 index number, u8 length, the name).
constexpr quint16 kFlagRowOrder = 4;
constexpr qsizetype kRowBlockSize = qsizetype(1) << 20;
constexpr qsizetype kHugeRowBlockSize = qsizetype(16) << 20; // a multiple of the 2 MiB huge page
constexpr qsizetype kCrcChunk = qsizetype(256) << 10;
constexpr qsizetype kSaveChunk = qsizetype(4) << 20;
constexpr int kHeaderSize = 28;
constexpr int kTrailerSize = 8;

// ---------------------------------------------------------------------------------------------
// Little-endian writer into a buffer sized in advance, and bounds-checked reader of the file.

class Writer
{
public:
    // Nothing here checks for the end of the buffer, so whatever is added to the format must also
    // be added to the size worked out in toBytes.
    explicit Writer(char *out)
        : p_(out)
    {
    }
    void u8(quint8 v) { *p_++ = char(v); }
    void u16(quint16 v)
    {
        qToLittleEndian(v, p_);
        p_ += 2;
    }
    void u32(quint32 v)
    {
        qToLittleEndian(v, p_);
        p_ += 4;
    }
    void u64(quint64 v)
    {
        qToLittleEndian(v, p_);
        p_ += 8;
    }
    void bytes(const char *p, qsizetype n)
    {
        std::memcpy(p_, p, size_t(n));
        p_ += n;
    }
    char *at() const { return p_; }

private:
    char *p_;
};

// The reading calls do not test the bounds themselves: the caller asks has() first. Only the fixed
// header fields are read without asking, because parseTable has already refused anything too short
// to hold them.
class Reader
{
public:
    Reader(const char *p, qsizetype size)
        : p_(p)
        , left_(size)
    {
    }
    qsizetype left() const { return left_; }
    // Compares the count with what is left instead of moving a pointer, so a large or negative
    // count cannot overflow.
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
    // Gives a pointer into the source, not a copy, so it lives only as long as the file data does.
    // take(0) gives the current position without moving.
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

// CRC-32 (the zlib polynomial, the same value as zlib's crc32), through libdeflate's
// carry-less multiplication where the processor has it.
quint32 crc32Of(const char *p, qsizetype n, quint32 start = 0)
{
    return n > 0 ? quint32(libdeflate_crc32(start, p, size_t(n))) : start;
}

// Control characters and ';' are refused, the latter because parseBody joins the field names of an
// index with it. An empty name passes; where a name is required, the caller checks the length.
bool validName(QByteArrayView name)
{
    for (char ch : name) {
        // Without the cast, bytes from 0x80 up, which include the Cyrillic letters of CP1251,
        // would be negative where char is signed and fail the test against 0x20.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == ';' || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// ---- files

// Encodes the file in chunks of about kSaveChunk bytes handed to `emit(QByteArrayView)` in
// order (it answers false to stop). The file's length is given in `size`; when the file took
// more than one chunk, the length field (bytes 8..11) went out as 0 and the caller puts the
// length there (`lengthInPlace` false). The closing checksum counts the length.
namespace {

// `Table` is the table's implementation (a template parameter, as its name is private).
template<class Table, class Emit> bool encodeFile(const Table &t, Emit &&emit, qsizetype &size, bool &lengthInPlace)
{
    const RowOrder &order = t.saveOrder();
    const int n = int(t.fields.size());
    const int bitmapBytes = (n + 7) / 8;
    int orderIndex = -1;
    for (size_t x = 0; x < t.indexes.size() && orderIndex < 0; ++x)
        if (&t.indexes[x].order == &order)
            orderIndex = int(x);
    const QByteArray collation = orderIndex >= 0 ? toCp1251(localeCollationName()).left(255) : QByteArray();

    // The buffer holds a chunk and one more row (a row in the file is never longer than in
    // memory with its bitmap), or the whole header.
    qsizetype headerBound = kHeaderSize + 256 + 2 + collation.size() + (1 + 255 + 4) * qsizetype(n);
    for (const IndexRt &ix : t.indexes)
        headerBound += 1 + 255 + 2 + ix.fields.size();
    const qsizetype rowBound = 2 * (n + 1) + qsizetype(n) * (2 + kMaxStringSize) + bitmapBytes;
    std::vector<char> buffer(size_t(std::max(headerBound, kSaveChunk + rowBound) + kTrailerSize));
    char *const base = buffer.data();
    Writer w(base);

    w.bytes("TRVT", 4);
    w.u16(kFormatVersion);
    w.u16(kLayoutRevision);
    w.u32(0); // the file length, put there by the caller
    w.u16(orderIndex >= 0 ? kFlagCp1251 | kFlagRowOrder : kFlagCp1251);
    w.u16(quint16(n));
    w.u16(quint16(t.indexDefs.size()));
    w.u16(0);
    w.u32(quint32(order.size()));
    w.u32(t.nextAutoInc);
    const QByteArray tableName = toCp1251(t.component.isEmpty() ? t.recordedName : t.component).left(255);
    w.u8(quint8(tableName.size()));
    w.bytes(tableName.constData(), tableName.size());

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
    if (orderIndex >= 0) {
        w.u8(quint8(orderIndex));
        w.u8(quint8(collation.size()));
        w.bytes(collation.constData(), collation.size());
    }

    // The checksum runs over each chunk before it goes; the first 12 bytes (with the length)
    // join it at the end.
    constexpr qsizetype kLengthEnd = 12;
    quint32 crc = 0; // of the bytes after the first 12
    char head[kLengthEnd];
    qsizetype total = 0;
    bool ok = true;
    auto flush = [&] {
        const qsizetype len = w.at() - base;
        if (total == 0) {
            std::memcpy(head, base, kLengthEnd);
            crc = crc32Of(base + kLengthEnd, len - kLengthEnd);
        } else {
            crc = crc32Of(base, len, crc);
        }
        total += len;
        ok = ok && emit(QByteArrayView(base, len));
        w = Writer(base);
    };
    std::vector<unsigned char> bitmap(static_cast<size_t>(bitmapBytes));
    order.forEach([&](quint32 r) {
        if (!ok)
            return;
        const QByteArray &row = t.rows[r];
        const char *rp = row.constData();
        std::fill(bitmap.begin(), bitmap.end(), 0);
        for (int i = 0; i < n; ++i)
            if (rdOff(rp, i + 1) != rdOff(rp, i))
                bitmap[size_t(i / 8)] |= static_cast<unsigned char>(1 << (i % 8));
        w.bytes(reinterpret_cast<const char *>(bitmap.data()), bitmapBytes);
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
        if (w.at() - base >= kSaveChunk)
            flush();
    });
    if (!ok)
        return false;
    w.bytes("TEND", 4);
    const qsizetype rest = w.at() - base;
    size = total + rest + 4;
    lengthInPlace = total == 0;
    if (total == 0) { // all in one chunk: the length goes in before the checksum is taken
        qToLittleEndian(quint32(size), base + 8);
        std::memcpy(head, base, kLengthEnd);
        crc = crc32Of(base + kLengthEnd, rest - kLengthEnd);
    } else {
        crc = crc32Of(base, rest, crc);
        qToLittleEndian(quint32(size), head + 8);
    }
    const quint32 all = quint32(crc32_combine(crc32Of(head, kLengthEnd), crc, z_off_t(size - 4 - kLengthEnd)));
    w.u32(all);
    return emit(QByteArrayView(base, rest + 4));
}

} // namespace

QByteArray MemTable::toBytes(int /*flags: the file always holds everything*/) const
{
    QByteArray out;
    qsizetype size = 0;
    bool lengthInPlace = false;
    encodeFile(
        *d,
        [&](QByteArrayView chunk) {
            out.append(chunk);
            return true;
        },
        size, lengthInPlace);
    if (out.size() >= 12)
        qToLittleEndian(quint32(size), out.data() + 8);
    return out;
}

namespace {

// Everything read from a file gathers here and moves into the table only once the whole file is
// accepted, so a refusal leaves the table as it was.
struct Parsed
{
    QList<FieldDef> fields;
    QList<IndexDef> indexDefs;
    // Runs parallel to indexDefs: entry x of each belongs to the same index.
    std::vector<IndexRt> indexes;
    std::vector<QByteArray> rows;
    // Own the memory that rows point into without copying, so the two must be moved and kept
    // together.
    std::vector<std::shared_ptr<const char[]>> blocks;
    quint32 nextAutoInc = 1;
    QString tableName; // empty in format 1
};

// Rows laid out one after another in large blocks. A block of a large table is mapped in whole
// huge pages where the system gives them on request: a million rows then fault in a few hundred
// pages instead of a hundred thousand.
std::shared_ptr<const char[]> newRowBlock(qsizetype n)
{
#ifdef Q_OS_LINUX
    if (n >= kHugeRowBlockSize) {
        void *p = ::mmap(nullptr, size_t(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, size_t(n), MADV_HUGEPAGE);
            return std::shared_ptr<const char[]>(static_cast<const char *>(p),
                                                 [n](const char *q) { ::munmap(const_cast<char *>(q), size_t(n)); });
        }
    }
#endif
    return std::shared_ptr<const char[]>(new char[size_t(n)]);
}

class RowArena
{
public:
    explicit RowArena(std::vector<std::shared_ptr<const char[]>> &blocks, qsizetype blockSize = kRowBlockSize)
        : blocks_(blocks)
        , blockSize_(blockSize)
    {
    }
    char *take(int size)
    {
        if (left_ < size) {
            const qsizetype n = std::max<qsizetype>(blockSize_, size);
            std::shared_ptr<const char[]> block = newRowBlock(n);
            at_ = const_cast<char *>(block.get());
            left_ = n;
            blocks_.push_back(std::move(block));
        }
        char *p = at_;
        at_ += size;
        left_ -= size;
        return p;
    }

private:
    std::vector<std::shared_ptr<const char[]>> &blocks_;
    qsizetype blockSize_;
    char *at_ = nullptr;
    qsizetype left_ = 0;
};

// crcChecked tells the caller whether the parsing got as far as comparing the checksum, or refused
// the file before that.
QString parseBody(const char *base, qsizetype size, bool mapped, quint16 format, Parsed &out, bool &crcChecked);

// Parses and checks a whole table file. Gives the reason of a refusal, or an empty text.
// The checksum is taken along the way, over what was just read; a file refused on its
// contents is refused on its checksum when that does not hold, as if it had been checked first.
QString parseTable(const char *base, qsizetype size, bool mapped, Parsed &out)
{
    // Makes the reads at fixed offsets below possible, and leaves parseBody at least the 16 header
    // bytes it reads without asking.
    if (size < kHeaderSize + kTrailerSize)
        return u"файл слишком короткий (%1 байт)"_s.arg(size);
    if (std::memcmp(base, "TRVT", 4) != 0)
        return u"нет подписи файла таблицы"_s;
    // Looked at before the length and the end mark, so a file of a newer format is reported as
    // such and not as damaged.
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
    bool crcChecked = false;
    const QString reason = parseBody(base, size, mapped, format, out, crcChecked);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Runs only for a file refused before its checksum was compared. If a wrong field type comes
    // from a damaged byte, the mismatch is reported; if the checksum holds, the precise reason
    // stays. An accepted file is not summed twice.
    if (!reason.isEmpty() && !crcChecked && qFromLittleEndian<quint32>(base + size - 4) != crc32Of(base, size - 4))
        return u"контрольная сумма не совпадает"_s;
#endif
    return reason;
}

// Follows the reading with the checksum, in chunks still in the cache. Over a map of the file,
// the pages behind it are handed back as it goes, so the file and the rows built from it are
// never both held whole.
class CrcTrail
{
public:
    CrcTrail(const char *base, bool mapped)
        : base_(base)
        , done_(base)
        , mapped_(mapped)
    {
    }
    void upTo(const char *p)
    {
        if (p - done_ < kCrcChunk)
            return;
        crc_ = crc32Of(done_, p - done_, crc_);
        done_ = p;
#ifdef Q_OS_UNIX
        static const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
        if (mapped_ && page > 0 && done_ - released_ >= kReleaseChunk) {
            const char *to = base_ + ((done_ - base_) / page) * page;
            ::madvise(const_cast<char *>(released_), size_t(to - released_), MADV_DONTNEED);
            released_ = to;
        }
#endif
    }
    quint32 finish(const char *end)
    {
        return crc32Of(done_, end - done_, crc_);
    }
    // The bytes [from, to) were checksummed elsewhere (`rangeCrc`) and their pages handed back.
    void skip(const char *from, const char *to, quint32 rangeCrc)
    {
        crc_ = crc32Of(done_, from - done_, crc_);
        crc_ = quint32(crc32_combine(crc_, rangeCrc, z_off_t(to - from)));
        done_ = to;
        released_ = std::max(released_, to);
    }
    bool mapped() const
    {
        return mapped_;
    }

private:
    // Pages are handed back 16 MiB at a time, not at every checksum chunk.
    static constexpr qsizetype kReleaseChunk = qsizetype(16) << 20;
    const char *base_;
    const char *done_;
    const char *released_ = base_;
    bool mapped_;
    quint32 crc_ = 0;
};

// What the header says of the rest of the file.
struct BodyHeader
{
    quint16 flags = 0;
    int fieldCount = 0;
    int indexCount = 0;
    quint32 rowCount = 0;
};

// The header after the length: flags, counts, the table's counter and (format 2 on) its name.
QString parseHeader(Reader &rd, quint16 format, BodyHeader &h, Parsed &out)
{
    h.flags = rd.u16();
    if (h.flags != kFlagCp1251 && h.flags != (kFlagCp1251 | kFlagRowOrder))
        return u"неизвестные признаки файла (%1)"_s.arg(h.flags);
    h.fieldCount = rd.u16();
    h.indexCount = rd.u16();
    if (rd.u16() != 0)
        return u"испорчен заголовок"_s;
    h.rowCount = rd.u32();
    out.nextAutoInc = rd.u32();
    if (out.nextAutoInc > kAutoIncLimit)
        return u"счетчик таблицы (%1) больше допустимого (%2)"_s.arg(out.nextAutoInc).arg(kAutoIncLimit);
    if (h.fieldCount < 1 || h.fieldCount > kMaxFields)
        return u"недопустимое число полей (%1)"_s.arg(h.fieldCount);
    if (format >= 2) {
        if (!rd.has(1))
            return u"обрывается заголовок"_s;
        const int len = rd.u8();
        if (!rd.has(len))
            return u"обрывается заголовок"_s;
        const QByteArrayView name(rd.take(len), len);
        if (!validName(name))
            return u"недопустимое имя таблицы"_s;
        out.tableName = fromCp1251(name);
    }
    return QString();
}

QString parseFields(Reader &rd, int fieldCount, Parsed &out)
{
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
    return QString();
}

QString parseIndexes(Reader &rd, int indexCount, int fieldCount, Parsed &out)
{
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
    return QString();
}

// The index the rows are stored in the order of, and whether that order was made under the
// collation in use (only then it is taken without sorting).
struct RowOrder
{
    int index = -1;
    bool trusted = false;
};

QString parseRowOrder(Reader &rd, const BodyHeader &h, RowOrder &order)
{
    if (!(h.flags & kFlagRowOrder))
        return QString();
    if (!rd.has(2))
        return u"обрывается описание порядка записей"_s;
    order.index = rd.u8();
    const int len = rd.u8();
    if (order.index >= h.indexCount || len < 1 || !rd.has(len))
        return u"испорчено описание порядка записей"_s;
    order.trusted = fromCp1251(QByteArrayView(rd.take(len), len)) == localeCollationName();
    return QString();
}

// One present field of row `r` (from 0) into `v`: a text points into the file, a number into `num`.
// Kept inside the row loop: it runs for every field of every row.
Q_ALWAYS_INLINE QString parseValue(Reader &rd, const FieldDef &f, quint32 r, quint32 nextAutoInc, Span &v, qint64 &num)
{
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
        if (f.type == FieldType::AutoInc && (num < 0 || quint64(num) >= nextAutoInc))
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
    return QString();
}

// Row `r` (from 0): its presence bitmap and each present field checked into `values` (texts
// point into the file, numbers into `nums`), then encoded in one piece into the arena.
Q_ALWAYS_INLINE QString parseRow(Reader &rd, const QList<FieldDef> &fields, quint32 r, quint32 nextAutoInc,
                                 std::vector<Span> &values, std::vector<qint64> &nums, RowArena &arena, QByteArray &out)
{
    const int fieldCount = int(fields.size());
    const int bitmapBytes = (fieldCount + 7) / 8;
    const int unusedBits = bitmapBytes * 8 - fieldCount;
    if (!rd.has(bitmapBytes))
        return u"обрывается запись %1"_s.arg(r + 1);
    const unsigned char *bitmap = reinterpret_cast<const unsigned char *>(rd.take(bitmapBytes));
    if (unusedBits && (bitmap[bitmapBytes - 1] >> (8 - unusedBits)) != 0)
        return u"испорчена запись %1"_s.arg(r + 1);
    for (int i = 0; i < fieldCount; ++i) {
        Span &v = values[size_t(i)];
        v = Span{};
        if (!(bitmap[i / 8] & (1 << (i % 8))))
            continue;
        const QString reason = parseValue(rd, fields[i], r, nextAutoInc, v, nums[size_t(i)]);
        if (!reason.isEmpty())
            return reason;
    }
    const int rowSize = encodedSize(values.data(), fieldCount);
    char *row = arena.take(rowSize);
    encodeSpansInto(row, values.data(), fieldCount);
    out = QByteArray::fromRawData(row, rowSize);
    return QString();
}

// ---- a large file read on several cores. One thread walks the rows, checking only what
// finding each row's end needs, and hands out runs of rows of about kRowRun bytes; the others
// read those runs as the one-core reading does (checksum included), each into its own blocks.
// A file the walk finds broken is read again on one core, which names the first fault exactly.

constexpr qsizetype kRowRun = qsizetype(1) << 20;
constexpr qsizetype kSeveralCoresFrom = qsizetype(8) << 20; // smaller files are read on one core
constexpr size_t kRunsAhead = 32; // how far the walk may run ahead of the reading (mapped pages)

// The bytes of each field type in the file; 0 for a text (its length comes first).
int fileWidth(FieldType t)
{
    switch (t) {
    case FieldType::Smallint:
        return 2;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return 4;
    case FieldType::DateTime:
    case FieldType::Currency:
        return 8;
    case FieldType::String:
        break;
    }
    return 0;
}

// Steps over one row; false when it is not whole and well-formed in its lengths.
Q_ALWAYS_INLINE bool skipRow(Reader &rd, const std::vector<int> &widths, const std::vector<int> &maxLen,
                             int bitmapBytes, int unusedBits)
{
    if (!rd.has(bitmapBytes))
        return false;
    const unsigned char *bitmap = reinterpret_cast<const unsigned char *>(rd.take(bitmapBytes));
    if (unusedBits && (bitmap[bitmapBytes - 1] >> (8 - unusedBits)) != 0)
        return false;
    const int n = int(widths.size());
    for (int i = 0; i < n; ++i) {
        if (!(bitmap[i / 8] & (1 << (i % 8))))
            continue;
        int w = widths[size_t(i)];
        if (w == 0) {
            if (!rd.has(2))
                return false;
            w = rd.u16();
            if (w < 1 || w > maxLen[size_t(i)])
                return false;
        }
        if (!rd.has(w))
            return false;
        rd.take(w);
    }
    return true;
}

struct RowRun
{
    const char *begin = nullptr;
    const char *end = nullptr;
    quint32 firstRow = 0;
    quint32 rows = 0;
};

// Gives false when the walk found the rows broken (nothing is then kept: the caller reads them
// on one core); otherwise the reason of the first refusal in row order, or an empty text with
// `rd` past the rows and the checksum taken over them.
bool parseRowsOnSeveralCores(Reader &rd, const BodyHeader &h, qsizetype blockSize, CrcTrail &crc, Parsed &out,
                             QString &reason)
{
    const int fieldCount = h.fieldCount;
    const int bitmapBytes = (fieldCount + 7) / 8;
    const int unusedBits = bitmapBytes * 8 - fieldCount;
    std::vector<int> widths(static_cast<size_t>(fieldCount));
    std::vector<int> maxLen(static_cast<size_t>(fieldCount));
    for (int i = 0; i < fieldCount; ++i) {
        widths[size_t(i)] = fileWidth(out.fields[i].type);
        maxLen[size_t(i)] = out.fields[i].size;
    }
    const char *const rowsBegin = rd.take(0);
    // Every run but the last holds at least kRowRun bytes.
    const size_t maxRuns = size_t(rd.left() / kRowRun) + 1;
    std::vector<RowRun> runs(maxRuns);
    std::vector<QString> refusals(maxRuns);
    std::vector<quint32> crcs(maxRuns);
    out.rows.assign(h.rowCount, QByteArray());

    const unsigned cores = std::max(2u, std::min(std::thread::hardware_concurrency(), 7u));
    std::vector<std::vector<std::shared_ptr<const char[]>>> blocks(cores - 1);
    std::mutex m;
    std::condition_variable handedOut; // a run more, or the walk's end
    std::condition_variable readOne;   // a run read
    size_t published = 0;
    size_t finished = 0;
    bool walked = false;
    std::atomic<size_t> next{0};
    std::atomic<bool> outOfMemory{false};
#ifdef Q_OS_UNIX
    static const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
#endif

    auto reader = [&](size_t w) {
        try {
            RowArena arena(blocks[w], blockSize);
            std::vector<Span> values(static_cast<size_t>(fieldCount));
            std::vector<qint64> nums(static_cast<size_t>(fieldCount));
            for (;;) {
                const size_t i = next.fetch_add(1);
                RowRun run;
                {
                    std::unique_lock<std::mutex> lock(m);
                    handedOut.wait(lock, [&] { return published > i || walked; });
                    if (i >= published)
                        return;
                    run = runs[i];
                }
                Reader rr(run.begin, run.end - run.begin);
                for (quint32 j = 0; j < run.rows && refusals[i].isEmpty(); ++j) {
                    const quint32 r = run.firstRow + j;
                    refusals[i] = parseRow(rr, out.fields, r, out.nextAutoInc, values, nums, arena, out.rows[r]);
                }
                crcs[i] = crc32Of(run.begin, run.end - run.begin);
#ifdef Q_OS_UNIX
                // The pages wholly inside the run go back; those shared with a neighbour stay.
                if (crc.mapped() && page > 0) {
                    const quintptr from = (quintptr(run.begin) + quintptr(page) - 1) / quintptr(page) * quintptr(page);
                    const quintptr to = quintptr(run.end) / quintptr(page) * quintptr(page);
                    if (to > from)
                        ::madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_DONTNEED);
                }
#endif
                {
                    std::lock_guard<std::mutex> lock(m);
                    ++finished;
                }
                readOne.notify_one();
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
            std::lock_guard<std::mutex> lock(m);
            finished = std::numeric_limits<size_t>::max() / 2; // the walk no longer waits for the reading
            readOne.notify_one();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (size_t w = 0; w + 1 < cores; ++w)
            threads.emplace_back(reader, w);
    } catch (const std::system_error &) {
        // The system gave fewer threads: the ones started do the reading.
    }
    if (threads.empty()) {
        out.rows.clear();
        return false;
    }

    Reader walk = rd;
    bool whole = true;
    RowRun run{rowsBegin, rowsBegin, 0, 0};
    for (quint32 r = 0; r < h.rowCount; ++r) {
        if (!skipRow(walk, widths, maxLen, bitmapBytes, unusedBits)) {
            whole = false;
            break;
        }
        ++run.rows;
        run.end = walk.take(0);
        if (run.end - run.begin >= kRowRun || r + 1 == h.rowCount) {
            std::unique_lock<std::mutex> lock(m);
            readOne.wait(lock, [&] { return published < finished + kRunsAhead; });
            runs[published++] = run;
            lock.unlock();
            handedOut.notify_one();
            run = RowRun{run.end, run.end, r + 1, 0};
        }
    }
    {
        std::lock_guard<std::mutex> lock(m);
        walked = true;
    }
    handedOut.notify_all();
    for (std::thread &t : threads)
        t.join();
    if (outOfMemory)
        throw std::bad_alloc();
    if (!whole) {
        out.rows.clear();
        return false;
    }
    for (auto &b : blocks)
        for (auto &block : b)
            out.blocks.push_back(std::move(block));
    for (size_t i = 0; i < published; ++i) {
        if (!refusals[i].isEmpty()) {
            reason = refusals[i];
            return true;
        }
    }
    quint32 rowsCrc = 0;
    for (size_t i = 0; i < published; ++i)
        rowsCrc = quint32(crc32_combine(rowsCrc, crcs[i], z_off_t(runs[i].end - runs[i].begin)));
    const char *const rowsEnd = walk.take(0);
    crc.skip(rowsBegin, rowsEnd, rowsCrc);
    rd.take(rowsEnd - rowsBegin);
    if (rd.left() != 0)
        reason = u"лишние данные после записей"_s;
    return true;
}

// The rows, each checked field by field and then encoded in one piece into the row blocks; the
// checksum follows the reading. `size`: the whole file's.
QString parseRows(Reader &rd, const BodyHeader &h, qsizetype size, CrcTrail &crc, Parsed &out)
{
    const int fieldCount = h.fieldCount;
    const int bitmapBytes = (fieldCount + 7) / 8;
    if (qint64(h.rowCount) * bitmapBytes > rd.left())
        return u"число записей (%1) больше, чем может поместиться в файле"_s.arg(h.rowCount);
    // A table of more than a few blocks takes them in huge-page sizes.
    const qsizetype blockSize = size > 4 * kHugeRowBlockSize ? kHugeRowBlockSize : kRowBlockSize;
    if (size >= kSeveralCoresFrom && h.rowCount > 1 && std::thread::hardware_concurrency() > 1) {
        QString reason;
        if (parseRowsOnSeveralCores(rd, h, blockSize, crc, out, reason))
            return reason;
    }
    out.rows.reserve(h.rowCount);
    RowArena arena(out.blocks, blockSize);
    std::vector<Span> values(static_cast<size_t>(fieldCount));
    std::vector<qint64> nums(static_cast<size_t>(fieldCount));
    for (quint32 r = 0; r < h.rowCount; ++r) {
        out.rows.emplace_back();
        const QString reason = parseRow(rd, out.fields, r, out.nextAutoInc, values, nums, arena, out.rows.back());
        if (!reason.isEmpty())
            return reason;
        crc.upTo(rd.take(0));
    }
    if (rd.left() != 0)
        return u"лишние данные после записей"_s;
    return QString();
}

// Index orders. Rows are stored in the order of one index: when the file says it was sorted
// under the collation in use (and the checksum holds), that order stands and only neighbours
// are checked for equal keys; otherwise one pass checks order and uniqueness together, and an
// index out of order is sorted here.
// Whether two neighbours of the stored order hold the same key of `ix`. For a case-sensitive
// index that compares bytes only, so a long table is looked over in parts on several cores (the
// collation a case-insensitive key needs is one object, kept to one thread).
bool neighboursShareAKey(const IndexRt &ix, const Parsed &out)
{
    const qsizetype n = qsizetype(out.rows.size());
    const auto look = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (sameKey(ix, out.fields, out.rows[size_t(i - 1)], out.rows[size_t(i)]))
                return true;
        return false;
    };
    constexpr qsizetype kPart = qsizetype(1) << 14;
    const qsizetype cores = std::min(qsizetype(std::thread::hardware_concurrency()), qsizetype(7));
    const qsizetype parts =
        ix.caseInsensitive() ? 1 : std::clamp<qsizetype>(n / kPart, 1, std::max<qsizetype>(cores, 1));
    if (parts < 2)
        return look(1, n);
    std::vector<char> found(size_t(parts), 0);
    std::vector<std::thread> threads;
    const auto bound = [&](qsizetype p) { return 1 + (n - 1) * p / parts; };
    qsizetype p = 1;
    try {
        for (; p < parts; ++p)
            threads.emplace_back([&, p] { found[size_t(p)] = look(bound(p), bound(p + 1)); });
    } catch (const std::system_error &) {
        // The parts no thread took are looked over here.
    }
    found[0] = look(bound(0), bound(1)) || look(bound(p), bound(parts));
    for (std::thread &t : threads)
        t.join();
    return std::find(found.begin(), found.end(), 1) != found.end();
}

QString orderIndexes(const RowOrder &rowOrder, Parsed &out)
{
    const qsizetype n = qsizetype(out.rows.size());
    for (size_t x = 0; x < out.indexes.size(); ++x) {
        IndexRt &ix = out.indexes[x];
        const int k = int(ix.fields.size());
        const QString name = out.indexDefs[int(x)].name;
        const QString duplicate =
            u"ключ уникального индекса%1 повторяется"_s.arg(name.isEmpty() ? QString() : u" \"%1\""_s.arg(name));
        bool sorted = true;
        if (rowOrder.trusted && int(x) == rowOrder.index) {
            if (ix.unique() && neighboursShareAKey(ix, out))
                return duplicate;
        } else {
            for (qsizetype i = 1; i < n && sorted; ++i) {
                const int c = compareRows(ix, out.fields, out.rows[size_t(i - 1)], out.rows[size_t(i)], k);
                if (c == 0 && ix.unique())
                    return duplicate;
                sorted = c <= 0;
            }
        }
        std::vector<quint32> order(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            order[size_t(i)] = quint32(i);
        if (!sorted) {
            std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                return compareRows(ix, out.fields, out.rows[a], out.rows[b], k) < 0;
            });
            if (ix.unique())
                for (qsizetype i = 1; i < n; ++i)
                    if (compareRows(ix, out.fields, out.rows[order[size_t(i - 1)]], out.rows[order[size_t(i)]], k) == 0)
                        return duplicate;
        }
        ix.order.assign(order.begin(), order.end());
    }
    return QString();
}

// What comes before the rows: the header, the fields, the indexes and the stored row order.
QString parseHead(Reader &rd, quint16 format, BodyHeader &h, RowOrder &order, Parsed &out)
{
    QString reason = parseHeader(rd, format, h, out);
    if (reason.isEmpty())
        reason = parseFields(rd, h.fieldCount, out);
    if (reason.isEmpty())
        reason = parseIndexes(rd, h.indexCount, h.fieldCount, out);
    if (reason.isEmpty())
        reason = parseRowOrder(rd, h, order);
    return reason;
}

QString parseBody(const char *base, qsizetype size, bool mapped, quint16 format, Parsed &out, bool &crcChecked)
{
    CrcTrail crc(base, mapped);
    Reader rd(base + 12, size - 12 - kTrailerSize);
    BodyHeader h;
    RowOrder order;
    QString reason = parseHead(rd, format, h, order, out);
    if (reason.isEmpty())
        reason = parseRows(rd, h, size, crc, out);
    if (!reason.isEmpty())
        return reason;
    crcChecked = true;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (qFromLittleEndian<quint32>(base + size - 4) != crc.finish(base + size - 4))
        return u"контрольная сумма не совпадает"_s;
#endif
    return orderIndexes(order, out);
}

// ---- a file checked as it streams through a window: the same checks in the same order as
// parseTable(), with the rows parsed one at a time and let go.

// The file front to back: [offset(), offset() + available()) is in memory. Every byte read
// joins the checksum (up to the checksum field itself).
class FileWindow
{
public:
    FileWindow(int fd, qint64 size)
        : fd_(fd)
        , size_(size)
    {
    }
    // At least `want` bytes from the read position are in memory, or all up to the file's end;
    // false on a read error.
    bool ensure(qsizetype want)
    {
        want = qsizetype(std::min<qint64>(want, size_ - offset()));
        if (available() >= want)
            return true;
        const qsizetype keep = available();
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, size_t(keep));
            start_ += pos_;
            len_ = keep;
            pos_ = 0;
        }
        const qsizetype room = std::max(want, keep + kChunk);
        if (qsizetype(buf_.size()) < room)
            buf_.resize(size_t(room));
        while (len_ < want) {
            const qsizetype n = qsizetype(std::min<qint64>(qint64(buf_.size()) - len_, size_ - (start_ + len_)));
            if (n <= 0)
                break;
            const qint64 at = start_ + len_;
            const ssize_t got = ::pread(fd_, buf_.data() + len_, size_t(n), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            const qint64 crcEnd = std::min<qint64>(at + got, size_ - 4);
            if (crcEnd > at)
                crc_ = crc32Of(buf_.data() + len_, qsizetype(crcEnd - at), crc_);
            len_ += got;
        }
        return available() >= want;
    }
    const char *at() const { return buf_.data() + pos_; }
    qint64 offset() const { return start_ + pos_; }
    qsizetype available() const { return len_ - pos_; }
    void advance(qsizetype n) { pos_ += n; }
    // The rest read and let go; the checksum of the file, or nothing on a read error.
    std::optional<quint32> finishCrc()
    {
        while (offset() < size_) {
            advance(available());
            if (!ensure(kChunk))
                return std::nullopt;
        }
        return crc_;
    }

private:
    static constexpr qsizetype kChunk = kRowRun; // 1 MiB
    int fd_;
    qint64 size_;
    std::vector<char> buf_;
    qint64 start_ = 0; // the file offset of buf_[0]
    qsizetype len_ = 0;
    qsizetype pos_ = 0;
    quint32 crc_ = 0;
};

// What a streamed check found.
struct StreamCheck
{
    QString reason;         // the refusal, as parseTable() gives it
    QString readError;      // the file could not be read
    bool wholeLoad = false; // the unique keys need the rows sorted: the file is checked by loading it
};

// Index checks on each pair of neighbours, as orderIndexes() makes them over the stored order.
class NeighbourKeys
{
public:
    NeighbourKeys(const RowOrder &rowOrder, const Parsed &p)
        : order_(rowOrder)
        , p_(p)
        , duplicate_(p.indexes.size(), false)
        , sorted_(p.indexes.size(), true)
    {
    }
    void pair(const QByteArray &a, const QByteArray &b)
    {
        for (size_t x = 0; x < p_.indexes.size(); ++x) {
            const IndexRt &ix = p_.indexes[x];
            if (!ix.unique() || duplicate_[x])
                continue;
            if (order_.trusted && int(x) == order_.index) {
                duplicate_[x] = sameKey(ix, p_.fields, a, b);
            } else if (sorted_[x]) {
                const int c = compareRows(ix, p_.fields, a, b, int(ix.fields.size()));
                duplicate_[x] = c == 0;
                sorted_[x] = c <= 0;
            }
        }
    }
    // The first index, in the file's order, that refuses the rows (with `wholeLoad` when only
    // sorting them tells): its message, or an empty text.
    QString verdict(bool &wholeLoad) const
    {
        for (size_t x = 0; x < p_.indexes.size(); ++x) {
            if (duplicate_[x]) {
                const QString name = p_.indexDefs[int(x)].name;
                return u"ключ уникального индекса%1 повторяется"_s.arg(name.isEmpty() ? QString()
                                                                                      : u" \"%1\""_s.arg(name));
            }
            if (!sorted_[x]) {
                wholeLoad = true;
                return QString();
            }
        }
        return QString();
    }

private:
    const RowOrder &order_;
    const Parsed &p_;
    std::vector<bool> duplicate_;
    std::vector<bool> sorted_;
};

// The body after the first 12 bytes: header, rows and trailing bytes, as parseBody() reads them.
QString streamBody(FileWindow &win, qint64 size, quint16 format, Parsed &out, bool &wholeLoad, bool &readFailed)
{
    const qint64 bodyEnd = size - kTrailerSize;
    const auto reader = [&] {
        return Reader(win.at(), qsizetype(std::min<qint64>(win.available(), bodyEnd - win.offset())));
    };
    // The header whole in the window: its largest size follows from the counts at its start.
    if (!win.ensure(kHeaderSize - 12)) {
        readFailed = true;
        return QString();
    }
    const qint64 fieldCount = qFromLittleEndian<quint16>(win.at() + 2);
    const qint64 indexCount = qFromLittleEndian<quint16>(win.at() + 4);
    const qint64 headerBound =
        kHeaderSize + 256 + fieldCount * (1 + 255 + 4) + indexCount * (1 + 255 + 2 + 255) + 2 + 255;
    if (!win.ensure(qsizetype(std::min<qint64>(headerBound, bodyEnd - win.offset())))) {
        readFailed = true;
        return QString();
    }
    Reader rd = reader();
    const qsizetype before = rd.left();
    BodyHeader h;
    RowOrder order;
    QString reason = parseHead(rd, format, h, order, out);
    if (!reason.isEmpty())
        return reason;
    win.advance(before - rd.left());

    const int bitmapBytes = (h.fieldCount + 7) / 8;
    if (qint64(h.rowCount) * bitmapBytes > bodyEnd - win.offset())
        return u"число записей (%1) больше, чем может поместиться в файле"_s.arg(h.rowCount);
    // A row never takes more than this; with that much in the window it reads as from the whole file.
    const qsizetype rowBound = bitmapBytes + qsizetype(h.fieldCount) * (2 + kMaxStringSize);
    std::vector<std::shared_ptr<const char[]>> blocks;
    RowArena arena(blocks, qsizetype(64) << 10);
    std::vector<Span> values(static_cast<size_t>(h.fieldCount));
    std::vector<qint64> nums(static_cast<size_t>(h.fieldCount));
    NeighbourKeys keys(order, out);
    QByteArray previous, row;
    for (quint32 r = 0; r < h.rowCount; ++r) {
        if (!win.ensure(rowBound)) {
            readFailed = true;
            return QString();
        }
        rd = reader();
        const qsizetype left = rd.left();
        reason = parseRow(rd, out.fields, r, out.nextAutoInc, values, nums, arena, row);
        if (!reason.isEmpty())
            return reason;
        win.advance(left - rd.left());
        if (r > 0)
            keys.pair(previous, row);
        previous = QByteArray(row.constData(), row.size()); // its own copy: the arena's blocks go
        if (blocks.size() > 1)
            blocks.erase(blocks.begin(), blocks.end() - 1);
    }
    if (win.offset() != bodyEnd)
        return u"лишние данные после записей"_s;
    return keys.verdict(wholeLoad);
}

StreamCheck streamTable(int fd, qint64 size, Parsed &out)
{
    StreamCheck res;
    FileWindow win(fd, size);
    if (!win.ensure(kHeaderSize)) {
        res.readError = u"файл не читается"_s;
        return res;
    }
    const char *head = win.at();
    char trailer[kTrailerSize] = {};
    // What the head and the end mark refuse is said without reading on, as on loading.
    if (std::memcmp(head, "TRVT", 4) != 0) {
        res.reason = u"нет подписи файла таблицы"_s;
        return res;
    }
    const quint16 format = qFromLittleEndian<quint16>(head + 4);
    if (format > kFormatVersion) {
        res.reason = u"файл записан более новой версией программы (формат %1, поддерживается %2)"_s.arg(format).arg(
            kFormatVersion);
        return res;
    }
    if (format == 0) {
        res.reason = u"неизвестная версия формата 0"_s;
        return res;
    }
    if (qFromLittleEndian<quint32>(head + 8) != quint32(size)) {
        res.reason = u"длина файла не совпадает с записанной (файл обрезан или дописан)"_s;
        return res;
    }
    if (::pread(fd, trailer, kTrailerSize, off_t(size - kTrailerSize)) != kTrailerSize) {
        res.readError = u"файл не читается"_s;
        return res;
    }
    if (std::memcmp(trailer, "TEND", 4) != 0) {
        res.reason = u"нет концевой метки"_s;
        return res;
    }
    win.advance(12);
    bool readFailed = false;
    const QString reason = streamBody(win, size, format, out, res.wholeLoad, readFailed);
    if (readFailed) {
        res.readError = u"файл не читается"_s;
        return res;
    }
    // A refusal of the body names the checksum first when that does not hold, as the loading
    // does; the unique keys are judged only over a file whose checksum holds.
    const std::optional<quint32> crc = win.finishCrc();
    if (!crc) {
        res.readError = u"файл не читается"_s;
        return res;
    }
    quint32 stored = 0;
    if (::pread(fd, &stored, 4, off_t(size - 4)) != 4) {
        res.readError = u"файл не читается"_s;
        return res;
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (qFromLittleEndian(stored) != *crc) {
        res.wholeLoad = false;
        res.reason = u"контрольная сумма не совпадает"_s;
        return res;
    }
#endif
    res.reason = reason;
    return res;
}

// Gives 0 when the amount cannot be learned, and loadFromFile then skips its size test.
qint64 physicalMemory()
{
#ifdef Q_OS_UNIX
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * pageSize;
#endif
    return 0;
}

// The rows take about as much memory as the file: a file larger than the computer's memory is
// refused before anything is read (the reason, without the file's name).
std::optional<QString> largerThanMemory(qint64 size)
{
    const qint64 memory = physicalMemory();
    if (memory > 0 && size > memory)
        return u"файл (%1 МБ) больше памяти компьютера (%2 МБ)"_s.arg(size >> 20).arg(memory >> 20);
    return std::nullopt;
}

// For failures to open, read or hold the file; contents that do not pass the checks are reported
// through damagedTableFileMessage.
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

QString tableFileHeadProblem(const QByteArray &head, quint64 fileSize)
{
    if (fileSize < quint64(kHeaderSize + kTrailerSize))
        return u"файл слишком короткий (%1 байт)"_s.arg(fileSize);
    if (head.size() < kTableFileHeadSize)
        return u"файл слишком короткий (%1 байт)"_s.arg(head.size());
    if (std::memcmp(head.constData(), "TRVT", 4) != 0)
        return u"нет подписи файла таблицы"_s;
    const quint16 format = qFromLittleEndian<quint16>(head.constData() + 4);
    if (format == 0 || format > kFormatVersion)
        return u"неизвестная версия формата %1"_s.arg(format);
    if (qFromLittleEndian<quint32>(head.constData() + 8) != quint32(fileSize))
        return u"длина файла не совпадает с записанной (файл обрезан или дописан)"_s;
    return QString();
}

LoadResult MemTable::loadFromBytes(const QByteArray &bytes, const QString &shownName)
{
    // mapped is false because the bytes lie in ordinary memory: MADV_DONTNEED could discard their
    // contents there, with no file to read them back from.
    return loadFromMemory(bytes.constData(), bytes.size(), shownName, false);
}

namespace {

// The parsed file becomes the table's contents; refused when the file records another table's
// name. `Table` is the table's implementation (a template parameter, as its name is private).
template<class Table> LoadResult adoptParsed(Table &t, Parsed &p, const QString &shownName, const QString &keepIndex)
{
    LoadResult res;
    // Tables of the same shape are told apart by the name the file records.
    if (!t.component.isEmpty() && !p.tableName.isEmpty() && p.tableName != t.component) {
        res.otherTable = p.tableName;
        res.error =
            u"Файл таблицы \"%1\" содержит другую таблицу (%2), а не %3. Таблица не загружена; файл оставлен без изменений."_s
                .arg(shownName, p.tableName, t.component);
        return res;
    }
    t.recordedName = p.tableName;
    t.fields = std::move(p.fields);
    t.layoutStamp = std::remove_reference_t<Table>::nextLayoutStamp();
    t.indexDefs = std::move(p.indexDefs);
    t.defFields = t.fields;
    t.defIndexes = t.indexDefs;
    t.indexes = std::move(p.indexes);
    t.rows = std::move(p.rows);
    t.blocks = std::move(p.blocks);
    {
        std::vector<quint32> all(t.rows.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = quint32(i);
        t.natural.assign(all.begin(), all.end());
    }
    t.deletedCount = 0;
    t.nextAutoInc = p.nextAutoInc;
    t.current = keepIndex.isEmpty() ? -1 : t.indexByName(keepIndex);
    t.buffer.clear();
    t.active = true;
    t.state = MemTable::State::Browse;
    t.pos = 0;
    res.ok = true;
    return res;
}

} // namespace

LoadResult MemTable::loadFromMemory(const char *data, qint64 size, const QString &shownName, bool mapped)
{
    LoadResult res;
    Parsed p;
    QString reason;
    try {
        reason = parseTable(data, qsizetype(size), mapped, p);
    } catch (const std::bad_alloc &) {
        res.error = unreadableMessage(shownName, u"не хватает памяти (файл %1 МБ)"_s.arg(size >> 20));
        return res;
    }
    if (!reason.isEmpty()) {
        res.error = damagedTableFileMessage(shownName, reason);
        return res;
    }
    const QString keepIndex = indexName();
    return adoptParsed(*d, p, shownName, keepIndex);
}

LoadResult MemTable::loadFromFile(const QString &path, const QString &shownName)
{
    const QString shown = shownName.isEmpty() ? QDir::toNativeSeparators(path) : shownName;
    LoadResult res;
    // Only a regular file is read: a FIFO, a device, a folder or a link leading nowhere is
    // refused at once, never waited on.
    const OpenedFile opened = openRegularFile(path);
    if (!opened.ok()) {
        res.error = unreadableMessage(shown, opened.reason);
        return res;
    }
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        res.error = unreadableMessage(shown, file.errorString());
        return res;
    }
    // The rows take about as much memory as the file; one that could not fit is refused
    // before anything is read.
    const qint64 size = file.size();
    if (std::optional<QString> why = largerThanMemory(size))
        return LoadResult{false, unreadableMessage(shown, *why), {}};
    if (size < kHeaderSize + kTrailerSize) {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return LoadResult{false, unreadableMessage(shown, file.errorString()), {}};
        return loadFromBytes(bytes, shown);
    }
    // Read through a map of the file: the rows are built straight from it, no copy is held.
    const uchar *map = file.map(0, size);
    if (!map)
        return LoadResult{false, unreadableMessage(shown, file.errorString()), {}};
#ifdef Q_OS_UNIX
    ::madvise(const_cast<uchar *>(map), size_t(size), MADV_SEQUENTIAL);
#endif
    res = loadFromMemory(reinterpret_cast<const char *>(map), size, shown, true);
    file.unmap(const_cast<uchar *>(map));
    return res;
}

LoadResult MemTable::checkFile(const QString &path, const QString &shownName)
{
    const QString shown = shownName.isEmpty() ? QDir::toNativeSeparators(path) : shownName;
    const OpenedFile opened = openRegularFile(path);
    if (!opened.ok())
        return LoadResult{false, unreadableMessage(shown, opened.reason), {}};
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{opened.fd};
    const qint64 size = opened.size;
    if (std::optional<QString> why = largerThanMemory(size))
        return LoadResult{false, unreadableMessage(shown, *why), {}};
    if (size < kHeaderSize + kTrailerSize)
        return loadFromFile(path, shownName);
    Parsed p;
    StreamCheck check;
    try {
        check = streamTable(opened.fd, size, p);
    } catch (const std::bad_alloc &) {
        return LoadResult{false, unreadableMessage(shown, u"не хватает памяти (файл %1 МБ)"_s.arg(size >> 20)), {}};
    }
    if (!check.readError.isEmpty())
        return LoadResult{false, unreadableMessage(shown, check.readError), {}};
    if (!check.reason.isEmpty())
        return LoadResult{false, damagedTableFileMessage(shown, check.reason), {}};
    if (check.wholeLoad) {
        LoadResult whole = loadFromFile(path, shownName);
        if (whole)
            d->clearRows();
        return whole;
    }
    const QString keepIndex = indexName();
    return adoptParsed(*d, p, shown, keepIndex);
}

SaveResult MemTable::saveToFile(const QString &path, int /*flags: the file always holds everything*/) const
{
    // Streamed: a chunk of a few MiB at a time, however large the table.
    return saveFileAtomically(path, [&](SaveStream &out) {
        qsizetype size = 0;
        bool lengthInPlace = false;
        if (!encodeFile(
                *d, [&](QByteArrayView chunk) { return out.write(chunk); }, size, lengthInPlace) ||
            lengthInPlace)
            return QString();
        char len[4];
        qToLittleEndian(quint32(size), len);
        out.rewrite(8, QByteArrayView(len, 4));
        return QString();
    });
}

} // namespace trv

#pragma once
// Cabinet files built byte by byte for the tests: any stored name (raw bytes, with or without
// the "name is UTF-8" flag), any declared size, any compression number, checksums right or zero.
// The data is stored uncompressed, one folder, in blocks of at most 32 KiB.
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <optional>

namespace trv::test {

struct CraftFile
{
    CraftFile(const QByteArray &name, const QByteArray &bytes, quint16 attributes = 0xa0)
        : rawName(name)
        , data(bytes)
        , attribs(attributes)
    {
    }
    QByteArray rawName;
    QByteArray data;
    quint16 attribs = 0xa0;                         // archive + name is UTF-8
    std::optional<quint32> declared = std::nullopt; // the size written into the file table, when not the data's
};

struct CraftOptions
{
    quint16 method = 0; // 0 none, 1 MS-ZIP, 3 LZX, other numbers unknown
    bool zeroChecksums = false;
};

// The checksum of the cabinet format over `data`, continuing from `seed`.
inline quint32 cabChecksum(const char *data, qsizetype n, quint32 seed)
{
    quint32 csum = seed;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        csum ^= quint32(p[i]) | quint32(p[i + 1]) << 8 | quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24;
    quint32 ul = 0;
    switch (n % 4) {
    case 3:
        ul |= quint32(p[i++]) << 16;
        [[fallthrough]];
    case 2:
        ul |= quint32(p[i++]) << 8;
        [[fallthrough]];
    case 1:
        ul |= quint32(p[i++]);
        break;
    default:
        break;
    }
    return csum ^ ul;
}

namespace craft_detail {
inline void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
inline void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
} // namespace craft_detail

inline QByteArray craftCabinet(const QList<CraftFile> &files, const CraftOptions &opt = {})
{
    using namespace craft_detail;
    QByteArray all;
    for (const CraftFile &f : files)
        all += f.data;
    QList<QByteArray> blocks;
    for (qsizetype off = 0; off < all.size(); off += 32768)
        blocks.append(all.mid(off, 32768));

    QByteArray fileTable;
    quint32 offset = 0;
    for (const CraftFile &f : files) {
        put32(fileTable, f.declared.value_or(quint32(f.data.size())));
        put32(fileTable, offset);
        put16(fileTable, 0);      // folder
        put16(fileTable, 0x5a6f); // date 2024-11-15
        put16(fileTable, 0x6000); // time 12:00
        put16(fileTable, f.attribs);
        fileTable += f.rawName;
        fileTable += '\0';
        offset += quint32(f.data.size());
    }
    const quint32 headerSize = 36, folderSize = 8;
    const quint32 coffFiles = headerSize + folderSize;
    const quint32 coffData = coffFiles + quint32(fileTable.size());
    QByteArray data;
    for (const QByteArray &b : blocks) {
        QByteArray sizes;
        put16(sizes, quint16(b.size()));
        put16(sizes, quint16(b.size()));
        const quint32 csum =
            opt.zeroChecksums ? 0 : cabChecksum(sizes.constData(), 4, cabChecksum(b.constData(), b.size(), 0));
        put32(data, csum);
        data += sizes;
        data += b;
    }
    QByteArray out = "MSCF";
    put32(out, 0);
    put32(out, coffData + quint32(data.size()));
    put32(out, 0);
    put32(out, coffFiles);
    put32(out, 0);
    out += char(3);
    out += char(1);
    put16(out, 1);                     // folders
    put16(out, quint16(files.size())); // files
    put16(out, 0);                     // flags
    put16(out, 0x1234);                // set id
    put16(out, 0);                     // cabinet number
    put32(out, coffData);
    put16(out, quint16(blocks.size()));
    put16(out, opt.method);
    out += fileTable;
    out += data;
    return out;
}

// The offsets of the checksum fields of the data blocks of a one-folder cabinet.
inline QList<qsizetype> dataBlockChecksums(const QByteArray &cab)
{
    QList<qsizetype> out;
    if (cab.size() < 44)
        return out;
    qsizetype off = qFromLittleEndian<quint32>(cab.constData() + 36);
    const int count = qFromLittleEndian<quint16>(cab.constData() + 40);
    for (int i = 0; i < count && off + 8 <= cab.size(); ++i) {
        out.append(off);
        off += 8 + qFromLittleEndian<quint16>(cab.constData() + off + 4);
    }
    return out;
}

} // namespace trv::test

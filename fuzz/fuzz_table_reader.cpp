// Fuzzes the table-file reader. Properties: no crash or memory error on any input, and a file
// the reader accepts is a fixed point of writing: write(read(x)) reads back and writes the
// same bytes again.
#include "platform/memtable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    trv::MemTable t;
    if (!t.loadFromBytes(bytes, u"fuzz.dbm"_s))
        return 0;
    // Walk every row through the index "first" when there is one, reading every field.
    t.setIndexName(u"first"_s);
    for (t.first(); !t.eof(); t.next())
        for (int f = 0; f < t.fieldDefs().size(); ++f)
            (void)t.asString(f);
    const QByteArray once = t.toBytes();
    trv::MemTable again;
    if (!again.loadFromBytes(once, u"fuzz.dbm"_s))
        std::abort();
    if (again.toBytes() != once)
        std::abort();
    return 0;
}

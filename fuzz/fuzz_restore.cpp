// Fuzzes the guarded restore with arbitrary archive bytes. Properties: no crash or memory error;
// the data folder afterwards holds nothing but table files under their own names (and the
// folder of the trip archives), every restored table among them, and nothing is written beside it; a refused archive
// leaves the data folder as it was (empty here).
#include "backup/restore.h"
#include "store/tables.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString root = dir.path() + u'/';
    QDir().mkpath(root + u"Base"_s);
    {
        QFile f(root + u"K20240101-0000.cab"_s);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const trv::RestoreResult r = trv::restoreArchive(root + u"K20240101-0000.cab"_s, root + u"Base/"_s);

    // Every table file, the money side's included, and the folder of the yearly trip archives.
    QStringList allowed{u"Архив"_s};
    for (int i = 0; i < trv::kAllTableCount; ++i)
        allowed.append(trv::Tables::fileName(trv::TableId(i)));
    const QStringList inBase = QDir(root + u"Base"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : inBase)
        if (!allowed.contains(name))
            std::abort();
    if (!r.ok && !inBase.isEmpty())
        std::abort();
    // A restored table's file is there under its own name.
    for (trv::TableId id : r.restored)
        if (!inBase.contains(trv::Tables::fileName(id)))
            std::abort();
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (beside != QStringList({u"Base"_s, u"K20240101-0000.cab"_s}))
        std::abort();
    return 0;
}

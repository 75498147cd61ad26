// Fuzzes the start-up's replay of a restore journal with arbitrary journal bytes, in a folder
// holding a data folder with tables and an archive folder, a private folder of a restore with
// files in it, and an outside folder. Properties: no crash or memory error; a journal that reads
// is written back as the same journal; nothing outside the data folder and the private folder is
// touched; the data folder afterwards holds nothing but table files, the archive folder and the
// journal, and the archive folder nothing but year files; a recovery that did something says so.
#include "backup/restore_journal.h"
#include "store/tables.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString root = dir.path() + u'/';
    const QString base = root + u"Base/"_s;

    // Reading and writing back: a journal that reads is the same journal written again.
    trv::RestoreJournal first;
    if (trv::parseRestoreJournal(bytes, base, first).isEmpty()) {
        trv::RestoreJournal second;
        if (!trv::parseRestoreJournal(trv::serialiseRestoreJournal(first), base, second).isEmpty() ||
            trv::serialiseRestoreJournal(second) != trv::serialiseRestoreJournal(first))
            std::abort();
    }

    QDir().mkpath(base + u"Архив"_s);
    QDir().mkpath(root + u"outside"_s);
    QDir().mkpath(root + u"Base.restore-abc123"_s);
    put(root + u"outside/victim.txt"_s, "victim");
    put(base + trv::Tables::fileName(trv::TableId::Sotr), "TRVT sotr");
    put(base + trv::Tables::fileName(trv::TableId::Kom), "TRVT kom");
    put(base + u"Архив/Командировки-2020.dbm"_s, "TRVT 2020");
    put(root + u"Base.restore-abc123/t0.dbm"_s, "TRVT fresh");
    put(root + u"Base.restore-abc123/prev0.dbm"_s, "TRVT sotr");
    put(base + trv::restoreJournalName(), bytes);

    const trv::RestoreRecovery r = trv::recoverInterruptedRestore(base);
    if (r.outcome != trv::RestoreRecovery::Outcome::Nothing && r.message.isEmpty())
        std::abort();

    if (get(root + u"outside/victim.txt"_s) != "victim" || entries(root + u"outside"_s).size() != 1)
        std::abort();
    for (const QString &name : entries(root)) {
        if (name != u"Base"_s && name != u"outside"_s && name != u"Base.restore-abc123"_s)
            std::abort();
    }
    QStringList allowed{u"Архив"_s, trv::restoreJournalName()};
    for (int i = 0; i < trv::kAllTableCount; ++i)
        allowed.append(trv::Tables::fileName(trv::TableId(i)));
    for (const QString &name : entries(base)) {
        if (!allowed.contains(name))
            std::abort();
    }
    for (const QString &name : entries(base + u"Архив"_s)) {
        if (!trv::isArchiveYearFileName(name))
            std::abort();
    }
    return 0;
}

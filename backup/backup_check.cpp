#include "backup/backup_check.h"

#include "backup/restore.h"

#include "platform/memtable.h"
#include "platform/numfmt.h"
#include "store/trip.h"
#include "store/trip_archive.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <map>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

constexpr TableId kAll[kTableCount] = {TableId::Sotr, TableId::Kom,  TableId::Punkt, TableId::Org, TableId::Tema,
                                       TableId::Cel,  TableId::Prof, TableId::Otdel, TableId::Rash};

QString archiveEntryName(int year)
{
    return tripArchiveFolderName() + u'\\' + tripArchiveFileName(year);
}

QString advanceArchiveEntryName(int year)
{
    return tripArchiveFolderName() + u'\\' + advanceArchiveFileName(year);
}

QString rowsText(int n)
{
    const int m10 = n % 10, m100 = n % 100;
    const QString word = (m10 == 1 && m100 != 11)                             ? u"запись"_s
                         : (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) ? u"записи"_s
                                                                              : u"записей"_s;
    return u"%1 %2"_s.arg(n).arg(word);
}

using Key = std::pair<qint64, QString>;
using Trips = std::map<Key, Tkom>;

Key keyOf(const Tkom &t)
{
    return {qint64(wholeDay(t.datn)), t.fiokr.str()};
}

// Adds the trips of `t` that `into` does not hold yet.
void addTrips(MemTable &t, Trips &into)
{
    for (t.first(); !t.eof(); t.next()) {
        Tkom trip = TripFromRow(t);
        into.emplace(keyOf(trip), std::move(trip));
    }
}

bool loadBytes(const QByteArray &bytes, const QString &name, MemTable &t)
{
    return bool(t.loadFromBytes(bytes, name));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

BackupCheck checkBackup(const QString &archivePath)
{
    BackupCheck c;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        c.error = u"Не удалось создать временную папку для проверки копии: %1."_s.arg(dir.errorString());
        return c;
    }
    const QString base = dir.path() + u"/Base/"_s;
    const RestoreResult r = restoreArchive(archivePath, base);
    c.skipped = r.skipped;
    if (!r) {
        // The restore's own reason, without its closing line about the base left as it was:
        // nothing was going to be restored here.
        c.error = r.error;
        const qsizetype cut = c.error.lastIndexOf(u"\nВосстановление не выполнено"_s);
        if (cut > 0)
            c.error.truncate(cut);
        return c;
    }
    for (TableId id : r.restored)
        c.entries.append({Tables::fileName(id), id, 0, fileBytes(base + Tables::fileName(id))});
    for (int y : r.restoredArchiveYears)
        c.entries.append({archiveEntryName(y), std::nullopt, y, fileBytes(tripArchivePath(base, y))});
    for (int y : r.restoredAdvanceArchiveYears)
        c.entries.append({advanceArchiveEntryName(y), std::nullopt, 0, fileBytes(advanceArchivePath(base, y)), y});
    c.tables = summarizeBackup(c.entries);
    c.ok = true;
    return c;
}

QList<TableSummary> summarizeBackup(const QList<BackupEntry> &entries)
{
    QList<TableSummary> out;
    auto summarize = [](const BackupEntry &e, bool trips) {
        TableSummary s;
        s.name = e.name;
        s.present = true;
        MemTable t;
        const LoadResult r = t.loadFromBytes(e.bytes, e.name);
        if (!r) {
            s.problem = r.error;
            return s;
        }
        s.rows = t.recordCount();
        const int datn = t.fieldIndex(u"datn");
        if (trips && datn >= 0) {
            for (t.first(); !t.eof(); t.next()) {
                const DayCount d = wholeDay(t.asDateTime(datn));
                if (s.firstTrip == 0 || d < s.firstTrip)
                    s.firstTrip = d;
                if (d > s.lastTrip)
                    s.lastTrip = d;
            }
        }
        return s;
    };
    for (TableId id : kAll) {
        const BackupEntry *found = nullptr;
        for (const BackupEntry &e : entries)
            if (e.table == id)
                found = &e;
        if (found) {
            out.append(summarize(*found, id == TableId::Kom));
            out.last().name = Tables::fileName(id);
        } else {
            TableSummary s;
            s.name = Tables::fileName(id);
            out.append(s);
        }
    }
    QList<const BackupEntry *> years;
    for (const BackupEntry &e : entries)
        if (!e.table && e.archiveYear != 0)
            years.append(&e);
    std::sort(years.begin(), years.end(),
              [](const BackupEntry *a, const BackupEntry *b) { return a->archiveYear < b->archiveYear; });
    for (const BackupEntry *e : years)
        out.append(summarize(*e, true));
    QList<const BackupEntry *> payments;
    for (const BackupEntry &e : entries)
        if (!e.table && e.advanceArchiveYear != 0)
            payments.append(&e);
    std::sort(payments.begin(), payments.end(),
              [](const BackupEntry *a, const BackupEntry *b) { return a->advanceArchiveYear < b->advanceArchiveYear; });
    for (const BackupEntry *e : payments)
        out.append(summarize(*e, false));
    return out;
}

QString summaryText(const TableSummary &s)
{
    if (!s.present)
        return u"нет в копии"_s;
    if (!s.problem.isEmpty())
        return s.problem;
    QString t = rowsText(s.rows);
    if (s.firstTrip != 0)
        t += u", командировки с %1 по %2"_s.arg(shortDate(dateFromDayCount(s.firstTrip)),
                                                shortDate(dateFromDayCount(s.lastTrip)));
    return t;
}

BaseComparison compareWithBase(const QList<BackupEntry> &entries, Tables &current)
{
    BaseComparison c;
    const QString baseDir = current.BaseDir();

    // The nine tables: the rows in memory now, the archive's after.
    Trips now, after;
    for (TableId id : kAll) {
        TableChange ch;
        ch.name = Tables::fileName(id);
        MemTable &t = current.table(id);
        ch.rowsNow = t.isOpen() ? t.recordCount() : -1;
        ch.rowsAfter = ch.rowsNow;
        for (const BackupEntry &e : entries) {
            if (e.table != id)
                continue;
            MemTable b;
            if (loadBytes(e.bytes, ch.name, b)) {
                ch.rowsAfter = b.recordCount();
                ch.replaced = true;
                if (id == TableId::Kom)
                    addTrips(b, after);
            }
        }
        c.tables.append(ch);
    }
    {
        MemTable &kom = current.kbm_kom;
        const int rec = kom.recNo();
        for (kom.first(); !kom.eof(); kom.next()) {
            Tkom trip = TripFromRow(kom);
            const Key k = keyOf(trip);
            now.emplace(k, trip);
            if (!c.tables[int(TableId::Kom)].replaced)
                after.emplace(k, std::move(trip));
        }
        if (rec > 0)
            kom.setRecNo(rec);
        else
            kom.first();
    }

    // The archive years of either side: the archive's replace the current ones, the others stay.
    QMap<int, const BackupEntry *> backupYears;
    for (const BackupEntry &e : entries)
        if (!e.table && e.archiveYear != 0)
            backupYears.insert(e.archiveYear, &e);
    QList<int> years = tripArchiveYears(baseDir);
    for (int y : backupYears.keys())
        if (!years.contains(y))
            years.append(y);
    std::sort(years.begin(), years.end());
    for (int y : years) {
        TableChange ch;
        ch.name = archiveEntryName(y);
        MemTable cur(u"kbm_kom"_s);
        const bool hasNow = tripArchiveYears(baseDir).contains(y);
        if (hasNow) {
            if (std::optional<QString> problem = loadTripArchive(baseDir, y, cur))
                c.problems.append(*problem);
            else
                ch.rowsNow = cur.recordCount();
            addTrips(cur, now);
        }
        if (const BackupEntry *e = backupYears.value(y)) {
            MemTable b;
            if (loadBytes(e->bytes, ch.name, b)) {
                ch.rowsAfter = b.recordCount();
                ch.replaced = true;
                addTrips(b, after);
            }
        } else {
            ch.rowsAfter = ch.rowsNow;
            addTrips(cur, after);
        }
        c.tables.append(ch);
    }

    // The archived payments of either side, as the archive years.
    QMap<int, const BackupEntry *> backupPayments;
    for (const BackupEntry &e : entries)
        if (!e.table && e.advanceArchiveYear != 0)
            backupPayments.insert(e.advanceArchiveYear, &e);
    const QList<int> paymentsNow = advanceArchiveYears(baseDir);
    QList<int> paymentYears = paymentsNow;
    for (int y : backupPayments.keys())
        if (!paymentYears.contains(y))
            paymentYears.append(y);
    std::sort(paymentYears.begin(), paymentYears.end());
    for (int y : paymentYears) {
        TableChange ch;
        ch.name = advanceArchiveEntryName(y);
        if (paymentsNow.contains(y)) {
            MemTable cur;
            if (std::optional<QString> problem = loadAdvanceArchive(baseDir, y, cur))
                c.problems.append(*problem);
            else
                ch.rowsNow = cur.recordCount();
        }
        ch.rowsAfter = ch.rowsNow;
        if (const BackupEntry *e = backupPayments.value(y)) {
            MemTable b;
            if (loadBytes(e->bytes, ch.name, b)) {
                ch.rowsAfter = b.recordCount();
                ch.replaced = true;
            }
        }
        c.tables.append(ch);
    }

    c.tripsNow = int(now.size());
    c.tripsAfter = int(after.size());
    for (const auto &[k, trip] : after) {
        const auto it = now.find(k);
        if (it == now.end())
            ++c.tripsAdded;
        else if (!(it->second == trip))
            ++c.tripsChanged;
    }
    for (const auto &[k, trip] : now)
        if (!after.count(k))
            ++c.tripsRemoved;
    return c;
}

QString comparisonText(const BaseComparison &c)
{
    QStringList lines;
    auto count = [](int n) { return n < 0 ? u"нет"_s : QString::number(n); };
    for (const TableChange &t : c.tables) {
        if (t.replaced)
            lines << u"%1: записей сейчас %2, после восстановления %3"_s.arg(t.name, count(t.rowsNow),
                                                                             count(t.rowsAfter));
        else
            lines << u"%1: нет в копии, останется как есть (%2)"_s.arg(t.name, count(t.rowsNow));
    }
    lines << QString();
    lines << u"Командировок сейчас %1, после восстановления %2: добавится %3, исчезнет %4, изменится %5."_s
                 .arg(c.tripsNow)
                 .arg(c.tripsAfter)
                 .arg(c.tripsAdded)
                 .arg(c.tripsRemoved)
                 .arg(c.tripsChanged);
    for (const QString &p : c.problems)
        lines << p;
    return lines.join(u'\n');
}

} // namespace trv

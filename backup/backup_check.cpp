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
#include <set>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// The kinds of files of the archive folder, each of the layout of one table.
struct ArchiveKind
{
    TableId layout;
    std::optional<int> (*yearOf)(const QString &fileName);
    QString (*fileName)(int year);
};
const ArchiveKind kArchiveKinds[] = {
    {TableId::Kom, tripArchiveYearOfName, tripArchiveFileName},
    {TableId::Avans, advanceArchiveYearOfName, advanceArchiveFileName},
};

QString archiveEntryName(const QString &fileName)
{
    return tripArchiveFolderName() + u'\\' + fileName;
}

QString rowsText(int n)
{
    return countText(n, u"запись"_s, u"записи"_s, u"записей"_s);
}

using Key = std::pair<qint64, QString>;
using Trips = std::map<Key, Tkom>;
using TripKeys = std::set<Key>;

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

// One advance payment: its trip's key.
using Advances = std::multiset<Key>;
void addAdvances(MemTable &t, Advances &into)
{
    const int fiokr = t.fieldIndex(u"fiokr"), datn = t.fieldIndex(u"datn");
    if (fiokr < 0 || datn < 0)
        return;
    for (t.first(); !t.eof(); t.next())
        into.insert({qint64(wholeDay(t.asDateTime(datn))), t.asString(fiokr)});
}

// Adds the rows of `t` by its layout: trips to `trips`, payments to `advances`.
void addRows(TableId layout, MemTable &t, Trips &trips, Advances &advances)
{
    if (layout == TableId::Kom)
        addTrips(t, trips);
    else if (layout == TableId::Avans)
        addAdvances(t, advances);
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

// The key of an entry of a reference book and the name it is shown by.
struct EntryKey
{
    QString key, shown;
};
// The tables compared by entry, and what keys their entries.
bool comparedByEntry(TableId id)
{
    return id != TableId::Kom && id != TableId::Avans;
}

EntryKey entryKey(TableId id, const MemTable &t)
{
    auto text = [&](const char16_t *name) { return t.asString(t.fieldIndex(QStringView(name))); };
    switch (id) {
    case TableId::Sotr:
        return {text(u"fiokr"), text(u"fiokr")};
    case TableId::Prof:
        return {text(u"dolgn"), text(u"dolgn")};
    case TableId::Otdel:
        return {text(u"otdel"), text(u"otdel")};
    case TableId::Norm: {
        const QString punkt = text(u"punkt");
        const QString zagr = text(u"zagr");
        // The norms book's settings are rows of their own: named by what they set.
        if (zagr == u"2"_s)
            return {u"2\x1f"_s, u"дата начала учета авансов"_s};
        if (zagr == u"10"_s)
            return {u"10\x1f"_s, u"суточные однодневной командировки за границу"_s};
        if (zagr == u"11"_s)
            return {u"11\x1f"_s, u"день возвращения в Россию по норме по России"_s};
        const bool abroad = zagr == u"1"_s;
        const QString where = punkt.isEmpty() ? u"общая норма"_s : punkt;
        return {punkt + u'\x1f' + zagr, where + (abroad ? u" (за рубежом)"_s : u" (по России)"_s)};
    }
    case TableId::Kalend: {
        const int data = t.fieldIndex(u"data");
        const DayCount d = wholeDay(t.asDateTime(data));
        return {u"%1"_s.arg(qint64(d), 10, 10, QChar(u'0')), shortDate(dateFromDayCount(d))};
    }
    case TableId::Rash:
        return {text(u"naim") + u'\x1f' + text(u"sum"), text(u"naim")};
    default:
        return {text(u"naim"), text(u"naim")};
    }
}

// Every entry of a reference book: its key, the name shown and the whole row as text (the fields
// by name, the automatic number of typical expenses left out).
struct Entry
{
    QString shown, row;
};
using Entries = std::multimap<QString, Entry>;
Entries entriesOf(TableId id, MemTable &t)
{
    Entries out;
    QStringList names;
    for (const FieldDef &f : t.fieldDefs())
        if (!(id == TableId::Rash && f.name == u"kod"_s))
            names.append(f.name);
    names.sort();
    const int rec = t.isOpen() ? t.recNo() : 0;
    for (t.first(); !t.eof(); t.next()) {
        const EntryKey k = entryKey(id, t);
        QStringList row;
        for (const QString &n : std::as_const(names))
            row << n + u'=' + t.asString(t.fieldIndex(n));
        out.emplace(k.key, Entry{k.shown, row.join(u'\x1f')});
    }
    if (rec > 0)
        t.setRecNo(rec);
    else
        t.first();
    return out;
}

void compareEntries(TableId id, MemTable &now, MemTable &after, TableChange &ch)
{
    ch.byEntry = true;
    const Entries a = entriesOf(id, now), b = entriesOf(id, after);
    auto note = [](QStringList &names, const QString &shown) {
        if (names.size() < kComparisonNamesShown)
            names.append(shown);
    };
    // Walks both sides in key order; entries of one key are matched in their order.
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() || ib != b.end()) {
        if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
            ++ch.removed;
            note(ch.removedNames, ia->second.shown);
            ++ia;
        } else if (ia == a.end() || ib->first < ia->first) {
            ++ch.added;
            note(ch.addedNames, ib->second.shown);
            ++ib;
        } else {
            if (ia->second.row != ib->second.row)
                ++ch.changed;
            ++ia;
            ++ib;
        }
    }
}

} // namespace

std::optional<ArchiveFile> archiveFileOfName(const QString &fileName)
{
    for (int k = 0; k < int(std::size(kArchiveKinds)); ++k) {
        if (const std::optional<int> year = kArchiveKinds[k].yearOf(fileName))
            return ArchiveFile{kArchiveKinds[k].layout, k, *year, kArchiveKinds[k].fileName(*year)};
    }
    return std::nullopt;
}

QList<ArchiveFile> archiveFilesOf(const QString &baseDir)
{
    QList<ArchiveFile> out;
    const QDir folder(tripArchiveFolder(baseDir));
    for (const QString &name : folder.entryList(QDir::Files | QDir::System)) {
        if (std::optional<ArchiveFile> f = archiveFileOfName(name))
            out.append(*f);
    }
    std::sort(out.begin(), out.end(), [](const ArchiveFile &a, const ArchiveFile &b) {
        return std::pair(a.kind, a.year) < std::pair(b.kind, b.year);
    });
    return out;
}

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
        c.entries.append({Tables::fileName(id), id, 0, id, fileBytes(base + Tables::fileName(id))});
    // Whatever the restore brought into the empty archive folder came from the copy.
    for (const ArchiveFile &f : archiveFilesOf(base))
        c.entries.append({archiveEntryName(f.fileName), std::nullopt, f.year, f.layout,
                          fileBytes(tripArchiveFolder(base) + f.fileName)});
    c.tables = summarizeBackup(c.entries);
    c.ok = true;
    return c;
}

QList<TableSummary> summarizeBackup(const QList<BackupEntry> &entries)
{
    QList<TableSummary> out;
    auto summarize = [](const BackupEntry &e) {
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
        if (e.layout == TableId::Kom && datn >= 0) {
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
    for (int i = 0; i < kAllTableCount; ++i) {
        const TableId id = TableId(i);
        const BackupEntry *found = nullptr;
        for (const BackupEntry &e : entries)
            if (e.table == id)
                found = &e;
        if (found) {
            out.append(summarize(*found));
            out.last().name = Tables::fileName(id);
        } else {
            TableSummary s;
            s.name = Tables::fileName(id);
            out.append(s);
        }
    }
    QList<std::pair<ArchiveFile, const BackupEntry *>> files;
    for (const BackupEntry &e : entries) {
        if (e.table || e.archiveYear == 0)
            continue;
        const qsizetype sep = e.name.lastIndexOf(u'\\');
        const std::optional<ArchiveFile> f = archiveFileOfName(e.name.mid(sep + 1));
        files.append({f.value_or(ArchiveFile{e.layout, int(std::size(kArchiveKinds)), e.archiveYear, e.name}), &e});
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.kind, a.first.year) < std::pair(b.first.kind, b.first.year);
    });
    for (const auto &[f, e] : files)
        out.append(summarize(*e));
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

QString checkedTablesText(const QList<TableSummary> &tables)
{
    int present = 0, files = 0;
    QStringList absent;
    for (int i = 0; i < tables.size(); ++i) {
        if (i >= kAllTableCount)
            ++files;
        else if (tables[i].present)
            ++present;
        else
            absent << u"\"%1\""_s.arg(tables[i].name);
    }
    if (absent.isEmpty()) {
        const QString filesText =
            files == 0 ? QString()
                       : u" и %1"_s.arg(countText(files, u"файл архива"_s, u"файла архива"_s, u"файлов архива"_s));
        return u"все %1 таблиц%2 прочитаны и проверены"_s.arg(kAllTableCount).arg(filesText);
    }
    const QString filesText = files == 0 ? QString() : u", файлов архива %1"_s.arg(files);
    return u"таблиц в копии %1 из %2%3, каждый файл прочитан и проверен; нет в копии: %4 (при восстановлении %5 как есть)"_s
        .arg(present)
        .arg(kAllTableCount)
        .arg(filesText, absent.join(u", "_s),
             absent.size() == 1 ? u"эта таблица останется"_s : u"эти таблицы останутся"_s);
}

BaseComparison compareWithBase(const QList<BackupEntry> &entries, Tables &current)
{
    BaseComparison c;
    const QString baseDir = current.BaseDir();

    // The twelve tables: the rows in memory now, the archive's after.
    Trips now, after;
    Advances advancesNow, advancesAfter;
    for (int i = 0; i < kAllTableCount; ++i) {
        const TableId id = TableId(i);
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
                addRows(id, b, after, advancesAfter);
                if (comparedByEntry(id))
                    compareEntries(id, t, b, ch);
            }
        }
        c.tables.append(ch);
    }
    for (TableId id : {TableId::Kom, TableId::Avans}) {
        MemTable &t = current.table(id);
        if (!t.isOpen())
            continue;
        const int rec = t.recNo();
        Trips trips;
        Advances advances;
        addRows(id, t, trips, advances);
        if (rec > 0)
            t.setRecNo(rec);
        else
            t.first();
        for (const auto &[k, trip] : trips) {
            now.emplace(k, trip);
            if (!c.tables[int(id)].replaced)
                after.emplace(k, trip);
        }
        advancesNow.insert(advances.begin(), advances.end());
        if (!c.tables[int(id)].replaced)
            advancesAfter.insert(advances.begin(), advances.end());
    }

    // The files of the archive folder of either side: the archive's replace the current ones,
    // the others stay. A trip's archived payments count only when the advances table has none of
    // its rows.
    Advances archivedNow, archivedAfter;
    QMap<QString, const BackupEntry *> backupFiles;
    QMap<QString, ArchiveFile> files; // by the name in the copy, of either side
    for (const BackupEntry &e : entries) {
        if (e.table || e.archiveYear == 0)
            continue;
        const std::optional<ArchiveFile> f = archiveFileOfName(e.name.mid(e.name.lastIndexOf(u'\\') + 1));
        if (!f)
            continue;
        backupFiles.insert(archiveEntryName(f->fileName), &e);
        files.insert(archiveEntryName(f->fileName), *f);
    }
    QSet<QString> currentFiles;
    for (const ArchiveFile &f : archiveFilesOf(baseDir)) {
        currentFiles.insert(archiveEntryName(f.fileName));
        files.insert(archiveEntryName(f.fileName), f);
    }
    QList<ArchiveFile> ordered = files.values();
    std::sort(ordered.begin(), ordered.end(), [](const ArchiveFile &a, const ArchiveFile &b) {
        return std::pair(a.kind, a.year) < std::pair(b.kind, b.year);
    });
    for (const ArchiveFile &f : std::as_const(ordered)) {
        TableChange ch;
        ch.name = archiveEntryName(f.fileName);
        MemTable cur;
        bool curRead = false;
        if (currentFiles.contains(ch.name)) {
            const QString path = tripArchiveFolder(baseDir) + f.fileName;
            const LoadResult r = cur.loadFromFile(path);
            const QString reason = r ? Tables::checkLayout(f.layout, cur) : QString();
            if (!r)
                c.problems.append(r.error);
            else if (!reason.isEmpty())
                c.problems.append(damagedTableFileMessage(QDir::toNativeSeparators(path), reason));
            else {
                curRead = true;
                ch.rowsNow = cur.recordCount();
                addRows(f.layout, cur, now, archivedNow);
            }
        }
        if (const BackupEntry *e = backupFiles.value(ch.name)) {
            MemTable b;
            if (loadBytes(e->bytes, ch.name, b)) {
                ch.rowsAfter = b.recordCount();
                ch.replaced = true;
                addRows(f.layout, b, after, archivedAfter);
            }
        } else {
            ch.rowsAfter = ch.rowsNow;
            if (curRead)
                addRows(f.layout, cur, after, archivedAfter);
        }
        c.tables.append(ch);
    }
    auto addArchived = [](const Advances &archived, Advances &advances) {
        const std::set<Key> live(advances.begin(), advances.end());
        for (const Key &k : archived)
            if (!live.count(k))
                advances.insert(k);
    };
    addArchived(archivedNow, advancesNow);
    addArchived(archivedAfter, advancesAfter);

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

    for (const Key &k : advancesNow)
        if (!now.count(k))
            ++c.advancesWithoutTripNow;
    std::set<Key> shown;
    for (const Key &k : advancesAfter) {
        if (after.count(k))
            continue;
        ++c.advancesWithoutTrip;
        if (shown.insert(k).second && c.advancesWithoutTripNames.size() < kComparisonNamesShown)
            c.advancesWithoutTripNames << u"%1, командировка с %2"_s.arg(
                k.second, shortDate(dateFromDayCount(DayCount(k.first))));
    }
    return c;
}

QString entryChangeText(const TableChange &t, int nameLimit)
{
    if (!t.byEntry)
        return QString();
    QStringList parts;
    auto part = [&](int n, const QString &one, const QString &many, QStringList names) {
        if (n == 0)
            return;
        if (nameLimit > 1) {
            for (QString &name : names)
                if (name.size() > nameLimit)
                    name = name.left(nameLimit - 1).trimmed() + u'…';
        }
        QString p = u"%1 %2"_s.arg(n == 1 ? one : many).arg(n);
        if (!names.isEmpty())
            p += u" (%1%2)"_s.arg(names.join(u", "_s), n > names.size() ? u" и другие"_s : QString());
        parts << p;
    };
    part(t.added, u"вернется"_s, u"вернутся"_s, t.addedNames);
    part(t.removed, u"исчезнет"_s, u"исчезнут"_s, t.removedNames);
    part(t.changed, u"изменится"_s, u"изменятся"_s, {});
    return parts.join(u", "_s);
}

QString advancesWithoutTripText(const BaseComparison &c)
{
    if (c.advancesWithoutTrip == 0)
        return QString();
    QString t =
        u"Платежей по авансам, у которых после восстановления не будет командировки: %1 (сейчас таких %2). Они останутся в базе без командировки: %3%4."_s
            .arg(c.advancesWithoutTrip)
            .arg(c.advancesWithoutTripNow)
            .arg(c.advancesWithoutTripNames.join(u"; "_s))
            .arg(c.advancesWithoutTripNames.size() >= kComparisonNamesShown ? u" и другие"_s : QString());
    return t;
}

QString comparisonText(const BaseComparison &c)
{
    QStringList lines;
    auto count = [](int n) { return n < 0 ? u"нет"_s : QString::number(n); };
    for (const TableChange &t : c.tables) {
        if (t.replaced) {
            QString line =
                u"%1: записей сейчас %2, после восстановления %3"_s.arg(t.name, count(t.rowsNow), count(t.rowsAfter));
            if (const QString entries = entryChangeText(t); !entries.isEmpty())
                line += u"; "_s + entries;
            lines << line;
        } else {
            lines << u"%1: нет в копии, останется как есть (%2)"_s.arg(t.name, count(t.rowsNow));
        }
    }
    lines << QString();
    lines << u"Командировок сейчас %1, после восстановления %2: добавится %3, исчезнет %4, изменится %5."_s
                 .arg(c.tripsNow)
                 .arg(c.tripsAfter)
                 .arg(c.tripsAdded)
                 .arg(c.tripsRemoved)
                 .arg(c.tripsChanged);
    if (const QString a = advancesWithoutTripText(c); !a.isEmpty())
        lines << a;
    for (const QString &p : c.problems)
        lines << p;
    return lines.join(u'\n');
}

} // namespace trv

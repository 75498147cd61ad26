#include "store/trip_archive.h"

#include "platform/atomic_file.h"
#include "store/tables.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QString kFirst = u"first"_s;

int yearOf(DayCount day)
{
    return dateFromDayCount(day).year();
}

void startEmptyArchive(MemTable &t)
{
    Tables::defineTable(TableId::Kom, t);
    t.createTable();
    t.setIndexName(kFirst);
}

QString notArchived(int year, const QString &reason)
{
    return u"Командировки, начатые в %1 году и старше срока хранения, не перенесены в архив: %2 Они остаются в таблице командировок."_s
        .arg(year)
        .arg(reason);
}

void startEmptyAdvanceArchive(MemTable &t)
{
    Tables::defineTable(TableId::Avans, t);
    t.createTable();
    t.setIndexName(kFirst);
}

QString advancesNotArchived(int year, const QString &reason)
{
    return u"Выплаты по командировкам, начатым в %1 году и старше срока хранения, не перенесены в архив: %2 Командировки этого года остаются в таблице командировок, выплаты по ним — в таблице авансов."_s
        .arg(year)
        .arg(reason);
}

using Key = std::pair<DayCount, QString>; // start date, short name

bool onPayments(const MemTable &a, const Key &k)
{
    return !a.eof() && a.asDateTime(u"datn") == k.first && a.asString(u"fiokr") == k.second;
}

// Positions the advances table `a` (index "first") on the first payment of the trip; false when
// it has none.
bool seekPayments(MemTable &a, const Key &k)
{
    if (!a.findNearest({QVariant(k.second), QVariant(k.first)}))
        return false;
    return onPayments(a, k);
}

} // namespace

QString tripArchiveFolderName()
{
    return u"Архив"_s;
}

QString tripArchiveFolder(const QString &baseDir)
{
    QString base = QDir::fromNativeSeparators(baseDir);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + tripArchiveFolderName() + u'/';
}

QString tripArchiveFileName(int year)
{
    return u"Командировки-%1.dbm"_s.arg(year, 4, 10, QChar(u'0'));
}

QString tripArchivePath(const QString &baseDir, int year)
{
    return tripArchiveFolder(baseDir) + tripArchiveFileName(year);
}

std::optional<int> tripArchiveYearOfName(const QString &fileName)
{
    static const QRegularExpression re(u"^Командировки-(\\d{4})\\.dbm$"_s);
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QList<int> tripArchiveYears(const QString &baseDir)
{
    QList<int> years;
    const QDir dir(tripArchiveFolder(baseDir));
    for (const QFileInfo &fi : dir.entryInfoList({u"Командировки-*.dbm"_s}, QDir::Files | QDir::System)) {
        if (const std::optional<int> y = tripArchiveYearOfName(fi.fileName()))
            years.append(*y);
    }
    std::sort(years.begin(), years.end());
    return years;
}

std::optional<QString> loadTripArchive(const QString &baseDir, int year, MemTable &t)
{
    const QString path = tripArchivePath(baseDir, year);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        startEmptyArchive(t);
        return std::nullopt;
    }
    const LoadResult r = t.loadFromFile(path);
    if (!r) {
        startEmptyArchive(t);
        return r.error;
    }
    const QString reason = Tables::checkLayout(TableId::Kom, t);
    if (!reason.isEmpty()) {
        startEmptyArchive(t);
        return damagedTableFileMessage(QDir::toNativeSeparators(path), reason);
    }
    t.setIndexName(kFirst);
    t.open();
    return std::nullopt;
}

void copyTripRow(const MemTable &from, MemTable &to)
{
    for (const FieldDef &f : to.fieldDefs()) {
        const int src = from.fieldIndex(f.name);
        const int dst = to.fieldIndex(f.name);
        if (src < 0 || from.isNull(src)) {
            to.setNull(dst);
            continue;
        }
        switch (f.type) {
        case FieldType::String:
            to.setString(dst, from.asString(src));
            break;
        case FieldType::DateTime:
            to.setDateTime(dst, from.asDateTime(src));
            break;
        case FieldType::Currency:
            to.setCurrency(dst, from.asCurrency(src));
            break;
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::AutoInc:
            to.setInteger(dst, from.asInteger(src));
            break;
        }
    }
}

TripArchiveOutcome archiveTripsBefore(MemTable &kom, DayCount cutoff, const QString &baseDir)
{
    TripArchiveOutcome out;
    const int datn = kom.fieldIndex(u"datn");
    const int fiokr = kom.fieldIndex(u"fiokr");
    if (datn < 0 || fiokr < 0 || !kom.isOpen())
        return out;
    const QString keep = kom.indexName();
    if (!kom.setIndexName(kFirst))
        return out;
    kom.first();
    if (kom.eof() || kom.asDateTime(datn) >= cutoff) {
        kom.setIndexName(keep);
        kom.first();
        return out;
    }
    const QString folder = tripArchiveFolder(baseDir);
    if (!makePrivateFolder(folder)) {
        const QString reason =
            u"не удалось создать папку архива \"%1\"."_s.arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
        for (; !kom.eof() && kom.asDateTime(datn) < cutoff; kom.next()) {
            const int y = yearOf(kom.asDateTime(datn));
            if (!out.failedYears.contains(y)) {
                out.failedYears.append(y);
                out.problems.append(notArchived(y, reason));
            }
        }
        kom.setIndexName(keep);
        kom.first();
        return out;
    }
    // The trips are in start-date order, so each year's trips come together.
    while (!kom.eof() && kom.asDateTime(datn) < cutoff) {
        const int year = yearOf(kom.asDateTime(datn));
        removeLeftoverTemporaryFiles(folder, tripArchiveFileName(year));
        MemTable arch(kom.componentName());
        std::optional<QString> problem = loadTripArchive(baseDir, year, arch);
        bool failed = problem.has_value();
        for (; !kom.eof() && kom.asDateTime(datn) < cutoff && yearOf(kom.asDateTime(datn)) == year; kom.next()) {
            if (failed)
                continue;
            if (arch.findKey({kom.asDateTime(datn), kom.asString(fiokr)}))
                arch.edit();
            else
                arch.append();
            copyTripRow(kom, arch);
            const PostResult p = arch.post();
            if (!p) {
                arch.cancel();
                problem = p.error;
                failed = true;
            }
        }
        if (!failed) {
            const SaveResult s = arch.saveToFile(tripArchivePath(baseDir, year), mtfSaveAll);
            // A file whose folder could not be synced may lose its rename in a power cut:
            // its trips stay in the table too.
            if (!s || s.notDurable) {
                problem = s.error;
                failed = true;
            }
        }
        if (failed) {
            out.failedYears.append(year);
            out.problems.append(notArchived(year, *problem));
        }
    }
    kom.setIndexName(keep);
    kom.first();
    return out;
}

QStringList removeArchivedDuplicates(MemTable &kom, const QString &baseDir, const QList<int> &skipYears)
{
    QStringList problems;
    const int datn = kom.fieldIndex(u"datn");
    const int fiokr = kom.fieldIndex(u"fiokr");
    if (datn < 0 || fiokr < 0 || !kom.isOpen() || kom.recordCount() == 0)
        return problems;
    const QList<int> years = tripArchiveYears(baseDir);
    if (years.isEmpty())
        return problems;
    const QString keep = kom.indexName();
    if (!kom.setIndexName(kFirst))
        return problems;
    kom.first();
    const int firstYear = yearOf(kom.asDateTime(datn));
    kom.setRecNo(kom.recordCount());
    const int lastYear = yearOf(kom.asDateTime(datn));
    for (int year : years) {
        if (year < firstYear || year > lastYear || skipYears.contains(year))
            continue;
        MemTable arch(kom.componentName());
        if (std::optional<QString> problem = loadTripArchive(baseDir, year, arch)) {
            problems.append(*problem);
            continue;
        }
        bool removed = false;
        arch.first();
        while (!arch.eof()) {
            if (kom.findKey({arch.asDateTime(u"datn"), arch.asString(u"fiokr")})) {
                arch.remove();
                removed = true;
            } else {
                arch.next();
            }
        }
        if (!removed)
            continue;
        arch.pack();
        const SaveResult s = arch.saveToFile(tripArchivePath(baseDir, year), mtfSaveAll);
        if (!s)
            problems.append(s.error);
    }
    kom.setIndexName(keep);
    kom.first();
    return problems;
}

ArchivedTrips readArchivedTrips(MemTable &kom, const QString &baseDir, int fromYear, int toYear)
{
    ArchivedTrips out;
    const QString keep = kom.indexName();
    const int oldRec = kom.recNo();
    const bool open = kom.isOpen() && kom.setIndexName(kFirst);
    for (int year : tripArchiveYears(baseDir)) {
        if (year < fromYear || year > toYear)
            continue;
        MemTable arch(u"kbm_kom"_s);
        if (std::optional<QString> problem = loadTripArchive(baseDir, year, arch)) {
            out.problems.append(*problem);
            continue;
        }
        for (arch.first(); !arch.eof(); arch.next()) {
            if (open && kom.findKey({arch.asDateTime(u"datn"), arch.asString(u"fiokr")}))
                continue;
            out.trips.append(TripFromRow(arch));
        }
    }
    if (open) {
        kom.setIndexName(keep);
        if (oldRec > 0)
            kom.setRecNo(oldRec);
        else
            kom.first();
    }
    return out;
}

QString advanceArchiveFileName(int year)
{
    return u"Авансы-%1.dbm"_s.arg(year, 4, 10, QChar(u'0'));
}

QString advanceArchivePath(const QString &baseDir, int year)
{
    return tripArchiveFolder(baseDir) + advanceArchiveFileName(year);
}

std::optional<int> advanceArchiveYearOfName(const QString &fileName)
{
    static const QRegularExpression re(u"^Авансы-(\\d{4})\\.dbm$"_s);
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QList<int> advanceArchiveYears(const QString &baseDir)
{
    QList<int> years;
    const QDir dir(tripArchiveFolder(baseDir));
    for (const QFileInfo &fi : dir.entryInfoList({u"Авансы-*.dbm"_s}, QDir::Files | QDir::System)) {
        if (const std::optional<int> y = advanceArchiveYearOfName(fi.fileName()))
            years.append(*y);
    }
    std::sort(years.begin(), years.end());
    return years;
}

bool isArchiveFileName(const QString &fileName)
{
    return tripArchiveYearOfName(fileName).has_value() || advanceArchiveYearOfName(fileName).has_value();
}

std::optional<QString> loadAdvanceArchive(const QString &baseDir, int year, MemTable &t)
{
    const QString path = advanceArchivePath(baseDir, year);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        startEmptyAdvanceArchive(t);
        return std::nullopt;
    }
    const LoadResult r = t.loadFromFile(path);
    if (!r) {
        startEmptyAdvanceArchive(t);
        return r.error;
    }
    const QString reason = Tables::checkLayout(TableId::Avans, t);
    if (!reason.isEmpty()) {
        startEmptyAdvanceArchive(t);
        return damagedTableFileMessage(QDir::toNativeSeparators(path), reason);
    }
    t.setIndexName(kFirst);
    t.open();
    return std::nullopt;
}

AdvanceArchiveOutcome archiveAdvancesBefore(MemTable &avans, MemTable &kom, DayCount cutoff, const QString &baseDir,
                                            const QList<int> &skipYears)
{
    AdvanceArchiveOutcome out;
    const int datn = kom.fieldIndex(u"datn"), fiokr = kom.fieldIndex(u"fiokr"), sum = kom.fieldIndex(u"sum"),
              datot = kom.fieldIndex(u"datot");
    const int adatn = avans.fieldIndex(u"datn"), afiokr = avans.fieldIndex(u"fiokr"), vid = avans.fieldIndex(u"vid"),
              asum = avans.fieldIndex(u"sum");
    if (datn < 0 || fiokr < 0 || adatn < 0 || afiokr < 0 || !kom.isOpen() || !avans.isOpen())
        return out;
    const QString keepKom = kom.indexName(), keepAvans = avans.indexName();
    if (!kom.setIndexName(kFirst) || !avans.setIndexName(kFirst))
        return out;
    // The trips that go now (with what their advance comes to) and those gone before whose
    // payments are still in the table, by year.
    struct Going
    {
        bool now = false;
        Money spent;
    };
    std::map<int, std::map<Key, Going>> byYear;
    for (kom.first(); !kom.eof() && kom.asDateTime(datn) < cutoff; kom.next()) {
        const int y = yearOf(kom.asDateTime(datn));
        if (!skipYears.contains(y))
            byYear[y][{kom.asDateTime(datn), kom.asString(fiokr)}] =
                Going{true, wholeDay(kom.asDateTime(datot)) != 0 ? kom.asCurrency(sum) : Money()};
    }
    for (avans.first(); !avans.eof(); avans.next()) {
        const DayCount d = avans.asDateTime(adatn);
        const int y = yearOf(d);
        if (d >= cutoff || skipYears.contains(y))
            continue;
        const Key k{d, avans.asString(afiokr)};
        if (!byYear[y].count(k) && !kom.findKey({QVariant(k.first), QVariant(k.second)}))
            byYear[y][k] = Going{};
    }
    const QString folder = tripArchiveFolder(baseDir);
    for (auto &[year, keys] : byYear) {
        if (keys.empty())
            continue;
        removeLeftoverTemporaryFiles(folder, advanceArchiveFileName(year));
        MemTable arch(avans.componentName());
        std::optional<QString> problem;
        if (!makePrivateFolder(folder))
            problem =
                u"не удалось создать папку архива \"%1\"."_s.arg(QDir::toNativeSeparators(QDir::cleanPath(folder)));
        else
            problem = loadAdvanceArchive(baseDir, year, arch);
        bool changed = false;
        int unsettled = 0;
        for (auto it = keys.begin(); it != keys.end() && !problem; ++it) {
            const Key &k = it->first;
            // The archive's rows of the trip give way to the table's, when it has any (a trip
            // without rows there keeps what the archive holds of it).
            const bool paid = seekPayments(avans, k);
            if (paid && seekPayments(arch, k)) {
                while (onPayments(arch, k))
                    arch.remove();
                changed = true;
            }
            Money balance;
            seekPayments(avans, k);
            for (; paid && onPayments(avans, k); avans.next()) {
                // Issued and paid out add to what the employee holds; a remainder paid back takes from it.
                const Money m = avans.asCurrency(asum);
                balance += avans.asInteger(vid) == 1 ? Money() - m : m;
                arch.append();
                copyTripRow(avans, arch);
                const PostResult p = arch.post();
                if (!p) {
                    arch.cancel();
                    problem = p.error;
                    break;
                }
                changed = true;
            }
            if (it->second.now && paid && !(balance - it->second.spent).isZero())
                ++unsettled;
        }
        if (!problem && changed) {
            arch.pack();
            const SaveResult s = arch.saveToFile(advanceArchivePath(baseDir, year), mtfSaveAll);
            if (!s || s.notDurable)
                problem = s.error;
        }
        if (problem) {
            out.failedYears.append(year);
            out.problems.append(advancesNotArchived(year, *problem));
            continue;
        }
        for (const auto &[k, going] : keys)
            out.archived.append({k.first, k.second});
        out.unsettled += unsettled;
    }
    kom.setIndexName(keepKom);
    kom.first();
    avans.setIndexName(keepAvans);
    avans.first();
    return out;
}

QStringList writeAdvanceArchive(MemTable &rows, const QString &baseDir)
{
    // The trips table's part is played by an empty one: every trip of the rows has gone.
    MemTable none(u"kbm_kom"_s);
    Tables::defineTable(TableId::Kom, none);
    none.createTable();
    none.setIndexName(kFirst);
    none.open();
    return archiveAdvancesBefore(rows, none, std::numeric_limits<DayCount>::max(), baseDir, {}).problems;
}

int unsettledTripsBefore(MemTable &kom, MemTable &avans, DayCount cutoff)
{
    const int datn = kom.fieldIndex(u"datn"), fiokr = kom.fieldIndex(u"fiokr"), sum = kom.fieldIndex(u"sum"),
              datot = kom.fieldIndex(u"datot");
    if (datn < 0 || fiokr < 0 || !kom.isOpen() || !avans.isOpen() || avans.fieldIndex(u"vid") < 0)
        return 0;
    const QString keepKom = kom.indexName(), keepAvans = avans.indexName();
    if (!kom.setIndexName(kFirst) || !avans.setIndexName(kFirst))
        return 0;
    int n = 0;
    for (kom.first(); !kom.eof() && kom.asDateTime(datn) < cutoff; kom.next()) {
        const Key k{kom.asDateTime(datn), kom.asString(fiokr)};
        if (!seekPayments(avans, k))
            continue;
        Money balance = wholeDay(kom.asDateTime(datot)) != 0 ? Money() - kom.asCurrency(sum) : Money();
        for (; onPayments(avans, k); avans.next()) {
            const Money m = avans.asCurrency(u"sum");
            balance += avans.asInteger(u"vid") == 1 ? Money() - m : m;
        }
        if (!balance.isZero())
            ++n;
    }
    kom.setIndexName(keepKom);
    kom.first();
    avans.setIndexName(keepAvans);
    avans.first();
    return n;
}

QString archivedUnsettledText(int n)
{
    return u"В архив перенесено командировок с непогашенным авансом: %1. Выплаты по ним сохранены в архиве и учитываются в расчетах с подотчетными лицами и в авансовых отчетах."_s
        .arg(n);
}

bool restoreArchivedAdvances(MemTable &avans, MemTable &kom, const QString &baseDir, const QList<int> &skipYears,
                             const std::function<bool()> &saveAvans, QStringList &problems)
{
    const int datn = kom.fieldIndex(u"datn");
    if (datn < 0 || !kom.isOpen() || !avans.isOpen() || kom.recordCount() == 0)
        return false;
    const QList<int> years = advanceArchiveYears(baseDir);
    if (years.isEmpty())
        return false;
    const QString keepKom = kom.indexName(), keepAvans = avans.indexName();
    if (!kom.setIndexName(kFirst) || !avans.setIndexName(kFirst))
        return false;
    kom.first();
    const int firstYear = yearOf(kom.asDateTime(datn));
    kom.setRecNo(kom.recordCount());
    const int lastYear = yearOf(kom.asDateTime(datn));
    struct Rewrite
    {
        int year;
        std::unique_ptr<MemTable> arch;
    };
    std::vector<Rewrite> rewrites;
    bool restored = false;
    for (int year : years) {
        if (year < firstYear || year > lastYear || skipYears.contains(year))
            continue;
        auto arch = std::make_unique<MemTable>(avans.componentName());
        if (std::optional<QString> problem = loadAdvanceArchive(baseDir, year, *arch)) {
            problems.append(*problem);
            continue;
        }
        // Per trip back in the table: whether the table has its own payments.
        std::map<Key, bool> own;
        bool removed = false;
        for (arch->first(); !arch->eof();) {
            const Key k{arch->asDateTime(u"datn"), arch->asString(u"fiokr")};
            if (!kom.findKey({QVariant(k.first), QVariant(k.second)})) {
                arch->next();
                continue;
            }
            auto o = own.find(k);
            if (o == own.end())
                o = own.emplace(k, seekPayments(avans, k)).first;
            if (!o->second) {
                avans.append();
                copyTripRow(*arch, avans);
                if (!avans.post()) {
                    avans.cancel();
                    arch->next(); // kept in the archive
                    continue;
                }
                restored = true;
            }
            arch->remove();
            removed = true;
        }
        if (removed)
            rewrites.push_back({year, std::move(arch)});
    }
    kom.setIndexName(keepKom);
    kom.first();
    avans.setIndexName(keepAvans);
    avans.first();
    // The payments are in the advances table's file before they leave the archive.
    if (restored && !saveAvans())
        return restored;
    for (Rewrite &r : rewrites) {
        r.arch->pack();
        const SaveResult s = r.arch->saveToFile(advanceArchivePath(baseDir, r.year), mtfSaveAll);
        if (!s)
            problems.append(s.error);
    }
    return restored;
}

} // namespace trv

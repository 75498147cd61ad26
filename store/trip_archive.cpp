#include "store/trip_archive.h"

#include "platform/atomic_file.h"
#include "store/tables.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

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

} // namespace trv

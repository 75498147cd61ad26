#include "exchange/trip_search.h"

#include "platform/money.h"
#include "platform/text.h"
#include "store/trip_archive.h"

#include <QDate>

#include <cstring>

using namespace Qt::StringLiterals;

namespace trv {

bool TripFilter::isEmpty() const
{
    return employee.isEmpty() && place.isEmpty() && from == 0 && to == 0 && status == SumStatus::All &&
           nomk.trimmed().isEmpty();
}

namespace {

struct Fields
{
    int fiokr, punktorgp, punktorgk, punkts, orgs, datn, sum, nomk;
    explicit Fields(const MemTable &t)
        : fiokr(t.fieldIndex(u"fiokr"))
        , punktorgp(t.fieldIndex(u"punktorgp"))
        , punktorgk(t.fieldIndex(u"punktorgk"))
        , punkts(t.fieldIndex(u"punkts"))
        , orgs(t.fieldIndex(u"orgs"))
        , datn(t.fieldIndex(u"datn"))
        , sum(t.fieldIndex(u"sum"))
        , nomk(t.fieldIndex(u"nomk"))
    {
    }
};

// A part of a text looked for in the stored code page 1251 bytes, both sides folded to small
// letters by one table, so no row is decoded.
class Needle
{
public:
    explicit Needle(const QString &part)
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString small = fromCp1251(QByteArrayView(&c, 1)).toLower();
            const int code = small.size() == 1 ? cp1251Code(small[0]) : -1;
            fold_[b] = quint8(code >= 0 ? code : b);
        }
        possible_ = isCp1251Representable(part);
        for (char c : toCp1251(part))
            bytes_.append(char(fold_[quint8(c)]));
        if (!bytes_.isEmpty())
            for (int b = 0; b < 256; ++b)
                if (fold_[b] == quint8(bytes_[0]))
                    firsts_.append(char(b));
    }
    bool empty() const { return bytes_.isEmpty(); }
    bool in(QByteArrayView text) const
    {
        if (!possible_)
            return false;
        const qsizetype n = bytes_.size();
        if (n > text.size())
            return false;
        // The first letter in either case is found with memchr; only there is the rest compared.
        const char *begin = text.data();
        const char *last = begin + (text.size() - n); // the last place a match can start
        for (char first : firsts_) {
            for (const char *p = begin; p <= last;) {
                p = static_cast<const char *>(std::memchr(p, first, size_t(last - p + 1)));
                if (!p)
                    break;
                qsizetype k = 1;
                while (k < n && char(fold_[quint8(p[k])]) == bytes_[k])
                    ++k;
                if (k == n)
                    return true;
                ++p;
            }
        }
        return false;
    }

private:
    quint8 fold_[256];
    QByteArray bytes_;
    QByteArray firsts_; // every byte that folds to the first one
    bool possible_ = true;
};

} // namespace

QList<Tkom> findTrips(MemTable &kbm_kom, const TripFilter &filter)
{
    QList<Tkom> found;
    if (!kbm_kom.isOpen())
        return found;
    const QString oldIndex = kbm_kom.indexName();
    const int oldRec = kbm_kom.recNo();
    kbm_kom.setIndexName(u"first"_s);
    const Fields f(kbm_kom);
    const QString nomk = filter.nomk.trimmed();
    const QByteArray nomkBytes = toCp1251(nomk);
    const bool nomkPossible = isCp1251Representable(nomk);
    const Needle employee(filter.employee);
    const Needle place(filter.place);
    const DayCount from = filter.from != 0 ? wholeDay(filter.from) : 0;
    const DayCount to = filter.to != 0 ? wholeDay(filter.to) : 0;

    // The index starts with the start date: the period's first day is found, not walked to.
    if (from != 0)
        kbm_kom.findNearest({QVariant(from)});
    else
        kbm_kom.first();
    for (; !kbm_kom.eof(); kbm_kom.next()) {
        if (to != 0 && wholeDay(kbm_kom.asDateTime(f.datn)) > to)
            break;
        if (filter.status != SumStatus::All) {
            const bool hasSum = kbm_kom.asCurrency(f.sum) != Money();
            if (hasSum != (filter.status == SumStatus::WithSum))
                continue;
        }
        if (!nomk.isEmpty() && (!nomkPossible || kbm_kom.rawText(f.nomk).trimmed() != nomkBytes))
            continue;
        if (!employee.empty() && !employee.in(kbm_kom.rawText(f.fiokr)))
            continue;
        if (!place.empty() && !place.in(kbm_kom.rawText(f.punktorgp)) && !place.in(kbm_kom.rawText(f.punktorgk)) &&
            !place.in(kbm_kom.rawText(f.punkts)) && !place.in(kbm_kom.rawText(f.orgs)))
            continue;
        found.append(TripFromRow(kbm_kom));
    }
    kbm_kom.setIndexName(oldIndex);
    if (oldRec > 0)
        kbm_kom.setRecNo(oldRec);
    else
        kbm_kom.first();
    return found;
}

QList<Tkom> findArchivedTrips(MemTable &kbm_kom, const QString &baseDir, const TripFilter &filter,
                              QStringList *problems)
{
    QList<Tkom> found;
    const int fromYear = filter.from != 0 ? dateFromDayCount(filter.from).year() : 0;
    const int toYear = filter.to != 0 ? dateFromDayCount(filter.to).year() : 9999;
    const QString oldIndex = kbm_kom.indexName();
    const int oldRec = kbm_kom.recNo();
    const bool table = kbm_kom.isOpen() && kbm_kom.setIndexName(u"first"_s);
    for (int year : tripArchiveYears(baseDir)) {
        if (year < fromYear || year > toYear)
            continue;
        MemTable arch(u"kbm_kom"_s);
        if (std::optional<QString> problem = loadTripArchive(baseDir, year, arch)) {
            if (problems)
                problems->append(*problem);
            continue;
        }
        for (Tkom &t : findTrips(arch, filter)) {
            // A trip left in both by an interrupted save: the table's version is the one.
            if (table && kbm_kom.findKey({t.datn, t.fiokr.str()}))
                continue;
            found.append(std::move(t));
        }
    }
    if (table) {
        kbm_kom.setIndexName(oldIndex);
        if (oldRec > 0)
            kbm_kom.setRecNo(oldRec);
        else
            kbm_kom.first();
    }
    return found;
}

namespace {

QList<ExportColumn> tripColumns(bool withStart)
{
    QList<ExportColumn> c{{u"Фамилия, И.О."_s, CellKind::Text}};
    if (withStart)
        c.append({u"Дата начала"_s, CellKind::Date});
    c.append({{u"Дата окончания"_s, CellKind::Date},
              {u"Место командирования"_s, CellKind::Text},
              {u"Сумма"_s, CellKind::Money},
              {u"Дата отч."_s, CellKind::Date},
              {u"№ командир."_s, CellKind::Text}});
    return c;
}

QList<QVariant> tripRow(const Tkom &t, bool withStart)
{
    QList<QVariant> r{QString(t.fiokr)};
    if (withStart)
        r.append(t.datn);
    r.append(t.datk);
    r.append(QString(t.punktorgp));
    r.append(t.sum == Money() ? QVariant() : QVariant(t.sum.toDouble()));
    r.append(wholeDay(t.datot));
    r.append(QString(t.nomk));
    return r;
}

} // namespace

ExportTable foundTripsTable(const QList<Tkom> &trips, const QString &title)
{
    ExportTable t;
    t.title = title;
    t.sheetName = u"Командировки"_s;
    t.columns = tripColumns(true);
    t.rows.reserve(trips.size());
    for (const Tkom &k : trips)
        t.rows.append(tripRow(k, true));
    return t;
}

ExportTable tripListTable(const QList<Tkom> &trips, DayCount day)
{
    ExportTable t =
        foundTripsTable(trips, u"Командировки, начинающиеся %1"_s.arg(dateFromDayCount(day).toString(u"dd.MM.yyyy"_s)));
    return t;
}

} // namespace trv

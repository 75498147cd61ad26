#include "exchange/trip_search.h"

#include "platform/money.h"

#include <QDate>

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

bool holds(const MemTable &t, int field, const QString &part)
{
    return field >= 0 && t.asString(field).contains(part, Qt::CaseInsensitive);
}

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
    const DayCount from = filter.from != 0 ? wholeDay(filter.from) : 0;
    const DayCount to = filter.to != 0 ? wholeDay(filter.to) : 0;

    // The index starts with the start date: the period's first day is found, not walked to.
    if (from != 0)
        kbm_kom.findNearest({QVariant(from)});
    else
        kbm_kom.first();
    for (; !kbm_kom.eof(); kbm_kom.next()) {
        const DayCount day = wholeDay(kbm_kom.asDateTime(f.datn));
        if (to != 0 && day > to)
            break;
        if (filter.status != SumStatus::All) {
            const bool hasSum = kbm_kom.asCurrency(f.sum) != Money();
            if (hasSum != (filter.status == SumStatus::WithSum))
                continue;
        }
        if (!nomk.isEmpty() && kbm_kom.asString(f.nomk).trimmed() != nomk)
            continue;
        if (!filter.employee.isEmpty() && !holds(kbm_kom, f.fiokr, filter.employee))
            continue;
        if (!filter.place.isEmpty() && !holds(kbm_kom, f.punktorgp, filter.place) &&
            !holds(kbm_kom, f.punktorgk, filter.place) && !holds(kbm_kom, f.punkts, filter.place) &&
            !holds(kbm_kom, f.orgs, filter.place))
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
    ExportTable t = foundTripsTable(trips, u"Командировки, начинающиеся %1"_s.arg(
                                               dateFromDayCount(day).toString(u"dd.MM.yyyy"_s)));
    return t;
}

} // namespace trv

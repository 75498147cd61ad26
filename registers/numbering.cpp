#include "registers/numbering.h"

#include "store/trip_archive.h"
#include "templates/templates.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

int yearOfTrip(const Tkom &t)
{
    return dateFromDayCount(wholeDay(t.dat_kom) != 0 ? t.dat_kom : t.datn).year();
}

// The value of a number made of digits only ("000123" is 123); nullopt for anything else and
// for numbers too long to be a certificate number.
std::optional<qint64> numberOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

bool byDate(const NumberingRow &a, const NumberingRow &b)
{
    if (a.datn != b.datn)
        return a.datn < b.datn;
    return a.fiokr < b.fiokr;
}

} // namespace

QString numberingKindText(NumberingRow::Kind kind)
{
    switch (kind) {
    case NumberingRow::Gap:
        return u"Пропущен номер"_s;
    case NumberingRow::Twice:
        return u"Номер выдан дважды"_s;
    case NumberingRow::NotNumber:
        return u"Номер не является числом"_s;
    case NumberingRow::NoNumber:
        break;
    }
    return u"Нет номера при дате удостоверения"_s;
}

NumberingCheck checkNumbering(const QList<NumberedTrip> &trips, int year)
{
    NumberingCheck c;
    c.year = year;
    QMap<qint64, QList<const NumberedTrip *>> byNumber;
    QList<NumberingRow> others;
    auto rowOf = [](NumberingRow::Kind kind, const NumberedTrip &t) {
        NumberingRow r;
        r.kind = kind;
        r.nomk = t.trip.nomk.str();
        r.fiokr = t.trip.fiokr.str();
        r.datn = t.trip.datn;
        r.dat_kom = t.trip.dat_kom;
        r.archived = t.archived;
        return r;
    };
    for (const NumberedTrip &t : trips) {
        if (yearOfTrip(t.trip) != year)
            continue;
        ++c.trips;
        const QString nomk = t.trip.nomk.str().trimmed();
        if (nomk.isEmpty()) {
            if (wholeDay(t.trip.dat_kom) != 0) {
                ++c.noNumber;
                others.append(rowOf(NumberingRow::NoNumber, t));
            }
            continue;
        }
        ++c.numbered;
        if (const std::optional<qint64> n = numberOf(nomk)) {
            byNumber[*n].append(&t);
        } else {
            ++c.notNumbers;
            others.append(rowOf(NumberingRow::NotNumber, t));
        }
    }
    if (!byNumber.isEmpty()) {
        c.lowest = byNumber.firstKey();
        c.highest = byNumber.lastKey();
    }
    // Numbers skipped between the lowest and the highest, one row per run of them.
    qint64 prev = -1;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        if (prev >= 0 && it.key() > prev + 1) {
            NumberingRow r;
            r.kind = NumberingRow::Gap;
            const qint64 a = prev + 1, b = it.key() - 1;
            r.nomk = a == b ? QString::number(a) : u"%1–%2"_s.arg(a).arg(b);
            c.gaps += int(std::min<qint64>(b - a + 1, 1'000'000'000));
            c.rows.append(r);
        }
        prev = it.key();
    }
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        ++c.twice;
        QList<NumberingRow> same;
        for (const NumberedTrip *t : it.value())
            same.append(rowOf(NumberingRow::Twice, *t));
        std::sort(same.begin(), same.end(), byDate);
        c.rows += same;
    }
    std::stable_sort(others.begin(), others.end(), [](const NumberingRow &a, const NumberingRow &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return byDate(a, b);
    });
    c.rows += others;
    return c;
}

NumberingCheck checkNumbering(Tables &tables, int year)
{
    QList<NumberedTrip> trips;
    MemTable &kom = tables.kbm_kom;
    const int oldRec = kom.recNo();
    for (kom.first(); !kom.eof(); kom.next())
        trips.append({TripFromRow(kom), false});
    if (oldRec > 0)
        kom.setRecNo(oldRec);
    else
        kom.first();
    QString unread;
    const QString archiveDir = tables.archiveBaseDir(&unread);
    ArchivedTrips archived = readArchivedTrips(kom, archiveDir, year - 1, year + 1);
    for (Tkom &t : archived.trips)
        trips.append({std::move(t), true});
    NumberingCheck c = checkNumbering(trips, year);
    if (!unread.isEmpty())
        c.problems << unread;
    c.problems += archived.problems;
    return c;
}

QString numberingTotalsText(const NumberingCheck &c)
{
    QString t = u"Командировок за год: %1, из них с номером: %2."_s.arg(c.trips).arg(c.numbered);
    if (c.highest > 0 || c.lowest > 0)
        t += u" Номера с %1 по %2."_s.arg(c.lowest).arg(c.highest);
    return t;
}

QString numberingFindingsText(const NumberingCheck &c)
{
    QStringList parts;
    if (c.gaps)
        parts << u"пропущено номеров: %1"_s.arg(c.gaps);
    if (c.twice)
        parts << u"номеров, выданных дважды: %1"_s.arg(c.twice);
    if (c.notNumbers)
        parts << u"номеров не числом: %1"_s.arg(c.notNumbers);
    if (c.noNumber)
        parts << u"удостоверений с датой без номера: %1"_s.arg(c.noNumber);
    QString t = parts.isEmpty() ? u"Замечаний нет."_s : u"Замечания: "_s + parts.join(u"; "_s) + u'.';
    for (const QString &p : c.problems)
        t += u"\n"_s + p;
    return t;
}

NumberingReport::NumberingReport()
    : rep_nomer(u"rep_nomer"_s, templates::resourcePath(u"rep_nomer"_s))
{
    rep_nomer.setValueProvider([this](const QString &n) { return rep_nomerGetValue(n); });
    rep_nomer.setDataset(u"frUserDatasetNomer"_s, {[this] { cursor_ = 0; }, [this] { ++cursor_; },
                                                   [this] { return cursor_ >= check_.rows.size(); }});
}

void NumberingReport::setCheck(NumberingCheck check)
{
    check_ = std::move(check);
    cursor_ = 0;
}

std::optional<report::Value> NumberingReport::rep_nomerGetValue(const QString &name) const
{
    auto date = [](DayCount d) { return wholeDay(d) == 0 ? QString() : dateFromDayCount(d).toString(u"dd.MM.yyyy"_s); };
    if (name == u"god"_s)
        return QString::number(check_.year);
    if (name == u"itogi"_s)
        return numberingTotalsText(check_);
    if (name == u"zamech"_s)
        return numberingFindingsText(check_);
    if (cursor_ < 0 || cursor_ >= check_.rows.size())
        return std::nullopt;
    const NumberingRow &r = check_.rows[cursor_];
    if (name == u"n_pp"_s)
        return qint64(cursor_ + 1);
    if (name == u"vid"_s)
        return numberingKindText(r.kind);
    if (name == u"nomk"_s)
        return r.nomk;
    if (name == u"fio"_s)
        return r.fiokr;
    if (name == u"datn"_s)
        return date(r.datn);
    if (name == u"dat_kom"_s)
        return date(r.dat_kom);
    if (name == u"gde"_s)
        return r.kind == NumberingRow::Gap ? QString() : r.archived ? u"архив"_s : u"таблица"_s;
    return std::nullopt;
}

} // namespace trv

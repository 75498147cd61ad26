#include "store/advances.h"

#include "platform/numfmt.h"
#include "store/tables.h"
#include "store/trip_archive.h"

#include <QMap>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QString kFirst = u"first"_s;

void useFirst(MemTable &t)
{
    if (t.indexName() != kFirst)
        t.setIndexName(kFirst);
}

struct Fields
{
    int fiokr, datn, npl, vid, sum, datv, nomko;
    explicit Fields(const MemTable &t)
        : fiokr(t.fieldIndex(u"fiokr"))
        , datn(t.fieldIndex(u"datn"))
        , npl(t.fieldIndex(u"npl"))
        , vid(t.fieldIndex(u"vid"))
        , sum(t.fieldIndex(u"sum"))
        , datv(t.fieldIndex(u"datv"))
        , nomko(t.fieldIndex(u"nomko"))
    {
    }
};

// Adds one payment row; a row the table refuses (it cannot, with the key free) is dropped.
void appendPayment(MemTable &t, const Fields &f, const Tavans &a)
{
    t.append();
    t.setString(f.fiokr, a.fiokr.str());
    t.setDateTime(f.datn, a.datn);
    t.setInteger(f.npl, a.npl);
    t.setInteger(f.vid, qint64(a.vid));
    t.setCurrency(f.sum, a.sum);
    t.setDateTime(f.datv, a.datv);
    t.setString(f.nomko, a.nomko.str());
    if (!t.post())
        t.cancel();
}

AdvanceKind kindOf(qint64 v)
{
    switch (v) {
    case 1:
        return AdvanceKind::Returned;
    case 2:
        return AdvanceKind::PaidOut;
    default:
        return AdvanceKind::Issued;
    }
}

Tavans rowOf(const MemTable &t, const Fields &f)
{
    Tavans a;
    a.fiokr = t.asString(f.fiokr);
    a.datn = t.asDateTime(f.datn);
    a.npl = quint16(t.asInteger(f.npl));
    a.vid = kindOf(t.asInteger(f.vid));
    a.sum = t.asCurrency(f.sum);
    a.datv = t.asDateTime(f.datv);
    a.nomko = t.asString(f.nomko);
    return a;
}

// Positions the table on the first payment of the trip; false when it has none.
bool seekTrip(MemTable &t, const Fields &f, const QString &fiokr, DayCount datn)
{
    useFirst(t);
    if (!t.findNearest({QVariant(fiokr), QVariant(datn)}))
        return false;
    return !t.eof() && t.asString(f.fiokr) == fiokr && t.asDateTime(f.datn) == datn;
}

bool onTrip(const MemTable &t, const Fields &f, const QString &fiokr, DayCount datn)
{
    return !t.eof() && t.asString(f.fiokr) == fiokr && t.asDateTime(f.datn) == datn;
}

qint64 dayKey(DayCount d)
{
    return qint64(wholeDay(d));
}

} // namespace

QString advanceKindName(AdvanceKind kind)
{
    switch (kind) {
    case AdvanceKind::Returned:
        return u"Остаток внесен"_s;
    case AdvanceKind::PaidOut:
        return u"Перерасход выдан"_s;
    case AdvanceKind::Issued:
        break;
    }
    return u"Выдан аванс"_s;
}

ParsedAmount parseAmount(const QString &text, const QString &what, bool emptyIsZero)
{
    ParsedAmount r;
    QString t = text.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00a0));
    t.remove(QChar(0x202f));
    auto refuse = [&](const QString &why) {
        r.error = what + u": «"_s + text.trimmed() + u"» — "_s + why;
        return r;
    };
    if (t.isEmpty()) {
        if (emptyIsZero) {
            r.value = Money();
            return r;
        }
        r.error = what + u": сумма не указана."_s;
        return r;
    }
    if (t.startsWith(u'-'))
        return refuse(u"сумма не может быть отрицательной."_s);
    qsizetype mark = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u',' || c == u'.') {
            if (mark >= 0)
                return refuse(u"не число."_s);
            mark = i;
        } else if (c < u'0' || c > u'9') {
            return refuse(u"не число."_s);
        }
    }
    const QString whole = mark < 0 ? t : t.left(mark);
    const QString frac = mark < 0 ? QString() : t.mid(mark + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return refuse(u"не число."_s);
    if (frac.size() > 2)
        return refuse(u"больше двух знаков после запятой; укажите сумму в рублях и копейках."_s);
    QString digits = whole;
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.size() > 9)
        return refuse(u"слишком большая сумма, наибольшая 999 999 999,99."_s);
    const qint64 rubles = digits.isEmpty() ? 0 : digits.toLongLong();
    const qint64 kopecks = frac.isEmpty() ? 0 : (frac.size() == 1 ? frac.toLongLong() * 10 : frac.toLongLong());
    r.value = Money::fromUnits(rubles * Money::kScale + kopecks * 100);
    return r;
}

QList<Tavans> tripAdvances(Tables &tables, const QString &fiokr, DayCount datn)
{
    QList<Tavans> out;
    MemTable &t = tables.kbm_avans;
    if (!t.isOpen())
        return out;
    const Fields f(t);
    if (!seekTrip(t, f, fiokr, datn))
        return out;
    for (; onTrip(t, f, fiokr, datn); t.next())
        out.append(rowOf(t, f));
    return out;
}

namespace {

// The rows of one trip's payments removed, not yet marked changed.
int removeRows(MemTable &t, const QString &fiokr, DayCount datn)
{
    if (!t.isOpen())
        return 0;
    const Fields f(t);
    int n = 0;
    if (seekTrip(t, f, fiokr, datn)) {
        while (onTrip(t, f, fiokr, datn)) {
            t.remove();
            ++n;
        }
    }
    return n;
}

} // namespace

bool setTripAdvances(Tables &tables, const QString &fiokr, DayCount datn, const QList<Tavans> &payments)
{
    QList<Tavans> wanted;
    for (qsizetype i = 0; i < payments.size(); ++i) {
        Tavans a = payments[i];
        a.fiokr = fiokr;
        a.datn = datn;
        a.npl = quint16(i + 1);
        wanted.append(a);
    }
    if (tripAdvances(tables, fiokr, datn) == wanted)
        return true;
    MemTable &t = tables.kbm_avans;
    if (!t.isOpen())
        return true;
    // The old payments go and the new come in one change (one commit on a shared base).
    removeRows(t, fiokr, datn);
    const Fields f(t);
    for (const Tavans &a : wanted)
        appendPayment(t, f, a);
    return tables.MarkTableChanged(TableId::Avans);
}

bool removeTripAdvanceRows(Tables &tables, const QString &fiokr, DayCount datn)
{
    return removeRows(tables.kbm_avans, fiokr, datn) > 0;
}

bool moveTripAdvanceRows(Tables &tables, const QString &fiokr, DayCount oldDatn, DayCount newDatn)
{
    if (oldDatn == newDatn)
        return false;
    const QList<Tavans> rows = tripAdvances(tables, fiokr, oldDatn);
    if (rows.isEmpty())
        return false;
    MemTable &t = tables.kbm_avans;
    removeRows(t, fiokr, oldDatn);
    // Payments the new start date already had give way to the moved ones.
    removeRows(t, fiokr, newDatn);
    const Fields f(t);
    quint16 npl = 0;
    for (Tavans a : rows) {
        a.datn = newDatn;
        a.npl = ++npl;
        appendPayment(t, f, a);
    }
    return true;
}

void TripAdvance::add(const Tavans &row)
{
    any = true;
    switch (row.vid) {
    case AdvanceKind::Issued:
        issued += row.sum;
        break;
    case AdvanceKind::Returned:
        returned += row.sum;
        break;
    case AdvanceKind::PaidOut:
        paidOut += row.sum;
        break;
    }
}

TripAdvance summarize(const QList<Tavans> &payments)
{
    TripAdvance a;
    for (const Tavans &p : payments)
        a.add(p);
    return a;
}

Money tripBalance(const TripAdvance &advance, Money spent)
{
    return advance.issued - spent - advance.returned + advance.paidOut;
}

QList<AccountStep> advanceAccount(const QList<AccountTrip> &trips, const QList<Tavans> &payments,
                                  std::optional<DayCount> recordedFrom)
{
    // Every start date once, with the report of the trip and the money of its payments.
    QMap<qint64, AccountStep> byDay;
    for (const AccountTrip &t : trips) {
        AccountStep &s = byDay[dayKey(t.datn)];
        s.spent += t.spent;
    }
    for (const Tavans &p : payments)
        byDay[dayKey(p.datn)].advance.add(p);
    // Without a date nothing counts: the first day lies after every trip.
    const qint64 from = recordedFrom ? dayKey(*recordedFrom) : std::numeric_limits<qint64>::max();
    QList<AccountStep> out;
    out.reserve(byDay.size());
    Money balance;
    for (auto it = byDay.begin(); it != byDay.end(); ++it) {
        AccountStep s = it.value();
        s.datn = DayCount(it.key());
        s.counted = it.key() >= from;
        s.before = balance;
        if (s.counted)
            balance += tripBalance(s.advance, s.spent);
        s.after = balance;
        out.append(s);
    }
    return out;
}

Money balanceBefore(const QList<AccountStep> &account, DayCount datn)
{
    const qint64 day = dayKey(datn);
    const auto it = std::lower_bound(account.begin(), account.end(), day,
                                     [](const AccountStep &s, qint64 d) { return dayKey(s.datn) < d; });
    return it == account.begin() ? Money() : std::prev(it)->after;
}

QString advancesFromText(DayCount day)
{
    return dateFromDayCount(day).toString(u"yyyy-MM-dd"_s);
}

std::optional<DayCount> advancesFromOfText(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
    if (!d.isValid() || d.year() < 1900 || d.year() > 2999)
        return std::nullopt;
    return toDayCount(d);
}

StoredAdvancesFrom storedAdvancesFrom(Tables &tables)
{
    StoredAdvancesFrom r;
    MemTable &t = tables.kbm_norm;
    if (!t.isOpen())
        return r;
    const int punkt = t.fieldIndex(u"punkt"), zagr = t.fieldIndex(u"zagr");
    if (punkt < 0 || zagr < 0)
        return r;
    for (t.first(); !t.eof(); t.next()) {
        if (t.asInteger(zagr) != kNormRowAdvancesFrom)
            continue;
        const QString text = t.asString(punkt);
        r.day = advancesFromOfText(text);
        if (!r.day)
            r.problem = u"В нормах командировочных расходов дата начала учета авансов записана неверно («%1»); "
                        u"пока она не задана заново, авансы учитываются с первого выданного аванса."_s.arg(text);
        return r;
    }
    return r;
}

std::optional<DayCount> firstAdvanceDay(Tables &tables)
{
    MemTable &t = tables.kbm_avans;
    if (!t.isOpen())
        return std::nullopt;
    const int datn = t.fieldIndex(u"datn");
    std::optional<DayCount> first;
    auto see = [&first](DayCount d) {
        if (!first || d < *first)
            first = d;
    };
    for (t.first(); !t.eof(); t.next())
        see(wholeDay(t.asDateTime(datn)));
    // The payments of archived trips count too: a payments file holds the trips of its year, so
    // the earliest year with a row has the earliest of them. A file that cannot be read is
    // named by the readers of the payments.
    const QString archiveDir = tables.archiveBaseDir();
    for (int year : advanceArchiveYears(archiveDir)) {
        if (first && year > dateFromDayCount(*first).year())
            break;
        MemTable arch(t.componentName());
        if (loadAdvanceArchive(archiveDir, year, arch))
            continue;
        const int adatn = arch.fieldIndex(u"datn");
        bool any = false;
        for (arch.first(); !arch.eof(); arch.next()) {
            see(wholeDay(arch.asDateTime(adatn)));
            any = true;
        }
        if (any)
            break;
    }
    return first;
}

std::optional<DayCount> advancesRecordedFrom(Tables &tables)
{
    const StoredAdvancesFrom stored = storedAdvancesFrom(tables);
    return stored.day ? stored.day : firstAdvanceDay(tables);
}

namespace {

constexpr int kFirstYear = 1, kLastYear = 9999;

// The employee's trips of `all` (an allAdvanceRows with its archived trips) and of the trips
// table starting from `from` and before `before`.
QList<AccountTrip> tripsOf(Tables &tables, const AdvanceRows &all, const QString &fiokr, DayCount from, DayCount before)
{
    QList<AccountTrip> out;
    MemTable &kom = tables.kbm_kom;
    if (!kom.isOpen())
        return out;
    for (const Tkom &trip : all.archivedTrips) {
        const DayCount d = trip.datn;
        if (trip.fiokr.str() == fiokr && d >= wholeDay(from) && d < before)
            out.append({d, trip.sum});
    }
    useFirst(kom);
    const int name = kom.fieldIndex(u"fiokr"), datn = kom.fieldIndex(u"datn"), sum = kom.fieldIndex(u"sum");
    // The trips are in start-date order.
    kom.findNearest({QVariant(wholeDay(from))});
    for (; !kom.eof(); kom.next()) {
        const DayCount d = kom.asDateTime(datn);
        if (d >= before)
            break;
        if (kom.asString(name) == fiokr)
            out.append({d, kom.asCurrency(sum)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const AccountTrip &a, const AccountTrip &b) { return a.datn < b.datn; });
    return out;
}

int yearOf(DayCount d)
{
    return dateFromDayCount(d).year();
}

} // namespace

QList<Tavans> employeeAdvances(Tables &tables, const QString &fiokr, QStringList *problems)
{
    if (fiokr.isEmpty())
        return {};
    AdvanceRows all = allAdvanceRows(tables, fiokr, kFirstYear, kLastYear, false);
    if (problems)
        *problems += all.problems;
    return all.rows;
}

QList<AccountTrip> employeeTrips(Tables &tables, const QString &fiokr, DayCount from, DayCount before,
                                 QStringList *problems)
{
    if (fiokr.isEmpty() || before <= from)
        return {};
    // The archived trips of the years the span reaches (the payments read with them are not used).
    const AdvanceRows all = allAdvanceRows(tables, fiokr, yearOf(from), yearOf(before), true);
    if (problems)
        *problems += all.problems;
    return tripsOf(tables, all, fiokr, from, before);
}

Money previousBalance(Tables &tables, const QString &fiokr, DayCount datn)
{
    const std::optional<DayCount> from = advancesRecordedFrom(tables);
    if (!from || wholeDay(datn) <= *from || fiokr.isEmpty())
        return Money();
    // The trips and payments of the tables and of the archive of old trips, from the first day
    // that counts to the trip: one reading of the archive for both.
    const AdvanceRows all = allAdvanceRows(tables, fiokr, yearOf(*from), yearOf(datn), true);
    QList<Tavans> payments = all.rows;
    payments.removeIf([datn](const Tavans &p) { return p.datn >= datn; });
    return balanceBefore(advanceAccount(tripsOf(tables, all, fiokr, *from, datn), payments, from), datn);
}

const Tkom *AdvanceRows::archivedTrip(const QString &fiokr, DayCount datn) const
{
    for (const Tkom &t : archivedTrips)
        if (t.datn == datn && t.fiokr.str() == fiokr)
            return &t;
    return nullptr;
}

AdvanceRows allAdvanceRows(Tables &tables, const QString &fiokr, int fromYear, int toYear, bool withTrips)
{
    AdvanceRows out;
    MemTable &t = tables.kbm_avans;
    if (!t.isOpen())
        return out;
    const Fields f(t);
    useFirst(t);
    auto inYears = [&](DayCount d) {
        const int y = dateFromDayCount(d).year();
        return y >= fromYear && y <= toYear;
    };
    QSet<std::pair<QString, qint64>> live; // the trips the table has payments of
    if (fiokr.isEmpty())
        t.first();
    else
        t.findNearest({QVariant(fiokr)});
    for (; !t.eof() && (fiokr.isEmpty() || t.asString(f.fiokr) == fiokr); t.next()) {
        const Tavans a = rowOf(t, f);
        live.insert({a.fiokr.str(), qint64(dayKey(a.datn))});
        if (inYears(a.datn))
            out.rows.append(a);
    }
    QString unread;
    const QString archiveDir = tables.archiveBaseDir(&unread);
    if (!unread.isEmpty())
        out.problems << unread;
    for (int year : advanceArchiveYears(archiveDir)) {
        if (year < fromYear || year > toYear)
            continue;
        MemTable arch(t.componentName());
        if (std::optional<QString> problem = loadAdvanceArchive(archiveDir, year, arch)) {
            out.problems << *problem;
            continue;
        }
        const Fields af(arch);
        if (fiokr.isEmpty())
            arch.first();
        else
            arch.findNearest({QVariant(fiokr)});
        for (; !arch.eof() && (fiokr.isEmpty() || arch.asString(af.fiokr) == fiokr); arch.next()) {
            const Tavans a = rowOf(arch, af);
            if (!live.contains({a.fiokr.str(), qint64(dayKey(a.datn))}))
                out.rows.append(a);
        }
    }
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const Tavans &a, const Tavans &b) {
        const int c = a.fiokr.str().compare(b.fiokr.str());
        if (c != 0)
            return c < 0;
        return a.datn != b.datn ? a.datn < b.datn : a.npl < b.npl;
    });
    if (withTrips) {
        ArchivedTrips a = readArchivedTrips(tables.kbm_kom, archiveDir, fromYear, toYear);
        out.problems += a.problems;
        for (Tkom &trip : a.trips)
            if (fiokr.isEmpty() || trip.fiokr.str() == fiokr)
                out.archivedTrips.append(std::move(trip));
    }
    return out;
}

QList<Tavans> tripAdvancesWithArchive(Tables &tables, const QString &fiokr, DayCount datn)
{
    QList<Tavans> out = tripAdvances(tables, fiokr, datn);
    if (!out.isEmpty())
        return out;
    const int year = dateFromDayCount(datn).year();
    for (const Tavans &a : allAdvanceRows(tables, fiokr, year, year, false).rows)
        if (a.datn == datn)
            out.append(a);
    return out;
}

AdvanceIndex::AdvanceIndex(Tables &tables)
{
    MemTable &t = tables.kbm_avans;
    if (!t.isOpen())
        return;
    const Fields f(t);
    useFirst(t);
    for (t.first(); !t.eof(); t.next()) {
        const Tavans row = rowOf(t, f);
        byEmployee_[row.fiokr.str()][dayKey(row.datn)].add(row);
        rows_[row.fiokr.str()].append(row);
    }
}

AdvanceIndex::AdvanceIndex(const QList<Tavans> &rows)
{
    for (const Tavans &a : rows) {
        byEmployee_[a.fiokr.str()][dayKey(a.datn)].add(a);
        rows_[a.fiokr.str()].append(a);
    }
    // Each employee's rows in start-date order, whatever order they came in.
    for (QList<Tavans> &list : rows_)
        std::stable_sort(list.begin(), list.end(), [](const Tavans &a, const Tavans &b) { return a.datn < b.datn; });
}

const TripAdvance *AdvanceIndex::find(const QString &fiokr, DayCount datn) const
{
    const auto e = byEmployee_.constFind(fiokr);
    if (e == byEmployee_.constEnd())
        return nullptr;
    const auto d = e->constFind(dayKey(datn));
    return d == e->constEnd() ? nullptr : &*d;
}

QString deleteTripQuestion(const TripAdvance &advance)
{
    if (!advance.any)
        return u"Удаляется запись. Вы уверены?"_s;
    return u"Удаляется запись. По командировке выдан аванс %1 руб.; сведения об авансе будут удалены вместе с командировкой. Вы уверены?"_s
        .arg(moneyText(advance.issued));
}

Settlement settle(Money previous, const TripAdvance &advance, Money spent)
{
    Settlement s;
    s.filled = advance.any || !previous.isZero();
    if (!s.filled)
        return s;
    if (previous.units > 0)
        s.prevRemainder = previous;
    else
        s.prevOverspend = Money() - previous;
    s.received = advance.issued;
    s.spent = spent;
    const Money left = s.prevRemainder + s.received - s.prevOverspend - s.spent;
    if (left.units > 0)
        s.remainder = left;
    else
        s.overspend = Money() - left;
    return s;
}

} // namespace trv

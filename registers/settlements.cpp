#include "registers/settlements.h"

#include "platform/numfmt.h"
#include "platform/text.h"
#include "store/advances.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QHash>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

using report::Value;

Value money(Money m, bool empty = false)
{
    return empty ? Value(QString()) : Value(moneyText(m));
}

Value date(DayCount d)
{
    return d != 0 ? Value(formatDate(dateFromDayCount(d), u"dd.mm.yyyy")) : Value(QString());
}

void addTo(SettlementLine &total, const SettlementLine &l)
{
    total.issued += l.issued;
    total.settled += l.settled;
    total.spent += l.spent;
}

// Splits a balance into the two columns.
void sides(SettlementLine &l)
{
    l.remainder = l.balance.units > 0 ? l.balance : Money();
    l.overspend = l.balance.units < 0 ? Money() - l.balance : Money();
}

qint64 dayKey(DayCount d)
{
    return qint64(wholeDay(d));
}

const AccountStep *stepOf(const QList<AccountStep> &account, DayCount datn)
{
    const qint64 day = dayKey(datn);
    const auto it = std::lower_bound(account.begin(), account.end(), day,
                                     [](const AccountStep &s, qint64 d) { return dayKey(s.datn) < d; });
    return it != account.end() && dayKey(it->datn) == day ? &*it : nullptr;
}

} // namespace

QString lateText(int days)
{
    return days > 0 ? u"просрочен на %1 раб. дн."_s.arg(days) : QString();
}

QString carriedLabel(const QString &fiokr, QDate from)
{
    return fiokr + u" на "_s + formatDate(from, u"dd.mm.yyyy");
}

QString settlementsNote(std::optional<DayCount> recordedFrom)
{
    if (!recordedFrom)
        return u"Авансы не выдавались: ни остатков, ни перерасходов нет."_s;
    return u"Командировки сотрудника — один расчет: остаток одной покрывает перерасход другой. В строке командировки "
           u"— остаток или перерасход сотрудника после нее с учетом прежних командировок начиная с %1 (начало учета "
           u"авансов; более ранние командировки долгом не считаются); в строке «Фамилия И.О. на дату» — до начала "
           u"периода; «Итого по» — на конец периода; «Итого за период» — отдельно сумма остатков и сумма "
           u"перерасходов сотрудников."_s.arg(formatDate(dateFromDayCount(*recordedFrom), u"dd.mm.yyyy"));
}

QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today, QString *calendarNote,
                                       QStringList *archiveProblems)
{
    return buildSettlements(tables, from, to, today, advancesRecordedFrom(tables), calendarNote, archiveProblems);
}

QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today,
                                       std::optional<DayCount> recordedFrom, QString *calendarNote,
                                       QStringList *archiveProblems)
{
    QList<int> unknownYears;
    QList<SettlementLine> trips;
    const WorkCalendar base(calendarDays(tables.kbm_kalend));
    WorkCalendar calendar = base;
    // The due dates lie a few weeks after the trips; the reports up to today.
    calendar.cover(from.addDays(-7), std::max(to, today).addDays(60));
    MemTable &t = tables.kbm_kom;
    if (!t.isOpen())
        return {};
    const DayCount lo = toDayCount(from), hi = toDayCount(to);
    // The employees' accounts start where advances are recorded; the lines, at the period.
    const DayCount start = recordedFrom ? std::min(lo, wholeDay(*recordedFrom)) : lo;
    // The trips and payments of the archive of old trips count as the tables' do.
    AdvanceRows archive = allAdvanceRows(tables, QString(), dateFromDayCount(start).year(), to.year(), true);
    const AdvanceIndex advances(archive.rows);
    for (const QString &p : std::as_const(archive.problems))
        if (archiveProblems && !archiveProblems->contains(p))
            *archiveProblems << p;
    QList<Tkom> all = std::move(archive.archivedTrips);
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    // The trips are in start-date order: the walk stops after the period.
    t.findNearest({QVariant(start)});
    for (; !t.eof() && wholeDay(t.asDateTime(u"datn")) <= hi; t.next())
        all.append(TripFromRow(t));
    QHash<QString, QList<AccountTrip>> accountTrips;
    for (const Tkom &trip : std::as_const(all)) {
        const DayCount d = wholeDay(trip.datn);
        if (d > hi || d < start)
            continue;
        const QString name = trip.fiokr.str();
        accountTrips[name].append({d, trip.sum});
        if (d < lo)
            continue;
        SettlementLine l;
        l.fiokr = name;
        l.datn = d;
        l.datk = wholeDay(trip.datk);
        l.spent = trip.sum;
        l.reported = trip.datot;
        l.hasReport = wholeDay(l.reported) != 0;
        if (const TripAdvance *a = advances.find(l.fiokr, d)) {
            l.issued = a->issued;
            l.settled = a->returned - a->paidOut;
        }
        const QDate end = dateFromDayCount(l.datk);
        const QDate handedIn = l.hasReport ? dateFromDayCount(l.reported) : today;
        l.lateDays = overdueWorkingDays(calendar, end, handedIn);
        if (calendarNote)
            addUnknownYears(unknownYears, base, end, handedIn);
        trips.append(l);
    }
    if (calendarNote)
        *calendarNote = unknownCalendarNote(unknownYears);
    std::stable_sort(trips.begin(), trips.end(), [](const SettlementLine &a, const SettlementLine &b) {
        const int c = compareCp1251(a.fiokr, b.fiokr);
        return c != 0 ? c < 0 : a.datn < b.datn;
    });
    QList<SettlementLine> out;
    out.reserve(trips.size() * 2 + 1);
    SettlementLine grand;
    grand.kind = SettlementLine::GrandTotal;
    for (qsizetype i = 0; i < trips.size();) {
        const QString name = trips[i].fiokr;
        QList<Tavans> payments = advances.rows(name);
        payments.removeIf([hi](const Tavans &p) { return wholeDay(p.datn) > hi; });
        const QList<AccountStep> account = advanceAccount(accountTrips.value(name), payments, recordedFrom);
        SettlementLine carried;
        carried.kind = SettlementLine::Carried;
        carried.fiokr = name;
        carried.balance = balanceBefore(account, lo);
        sides(carried);
        if (!carried.balance.isZero())
            out.append(carried);
        SettlementLine total;
        total.kind = SettlementLine::EmployeeTotal;
        total.fiokr = name;
        total.balance = account.isEmpty() ? Money() : account.last().after;
        sides(total);
        qsizetype j = i;
        for (; j < trips.size() && trips[j].fiokr == name; ++j) {
            SettlementLine &l = trips[j];
            const AccountStep *step = stepOf(account, l.datn);
            l.counted = step && step->counted;
            l.balance = l.counted ? step->after : Money();
            sides(l);
            out.append(l);
            addTo(total, l);
            total.lateDays = std::max(total.lateDays, l.lateDays);
        }
        out.append(total);
        addTo(grand, total);
        grand.remainder += total.remainder;
        grand.overspend += total.overspend;
        i = j;
    }
    grand.balance = grand.remainder - grand.overspend;
    out.append(grand);
    return out;
}

SettlementRegister::SettlementRegister(QList<SettlementLine> lines, QDate from, QDate to,
                                       std::optional<DayCount> recordedFrom, QString calendarNote)
    : lines_(std::move(lines))
    , from_(from)
    , to_(to)
    , recordedFrom_(recordedFrom)
    , calendarNote_(std::move(calendarNote))
{
}

SettlementRegister::SettlementRegister(Tables &tables, QDate from, QDate to, QDate today)
    : from_(from)
    , to_(to)
    , recordedFrom_(advancesRecordedFrom(tables))
{
    lines_ = buildSettlements(tables, from, to, today, recordedFrom_, &calendarNote_, &archiveProblems_);
}

QString SettlementRegister::datasetName()
{
    return u"frUserDatasetPodotch"_s;
}

const SettlementLine *SettlementRegister::current() const
{
    return cursor_ >= 0 && cursor_ < lines_.size() ? &lines_[cursor_] : nullptr;
}

std::optional<report::Value> SettlementRegister::rep_podotchGetValue(const QString &name) const
{
    using Getter = std::function<Value(const SettlementRegister &, const SettlementLine &)>;
    static const QHash<QString, Getter> table = {
        {u"fio_p"_s,
         [](const SettlementRegister &r, const SettlementLine &l) {
             switch (l.kind) {
             case SettlementLine::EmployeeTotal:
                 return Value(u"Итого по "_s + l.fiokr);
             case SettlementLine::GrandTotal:
                 return Value(u"Итого за период"_s);
             case SettlementLine::Carried:
                 return Value(carriedLabel(l.fiokr, r.from()));
             case SettlementLine::Trip:
                 break;
             }
             return Value(l.fiokr);
         }},
        {u"datn_p"_s, [](const SettlementRegister &, const SettlementLine &l) { return date(l.datn); }},
        {u"datk_p"_s, [](const SettlementRegister &, const SettlementLine &l) { return date(l.datk); }},
        {u"avans_p"_s, [](const SettlementRegister &,
                          const SettlementLine &l) { return money(l.issued, l.kind == SettlementLine::Carried); }},
        {u"izr_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) {
             return money(l.spent,
                          l.kind == SettlementLine::Carried || (l.kind == SettlementLine::Trip && !l.hasReport));
         }},
        {u"ost_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) { return money(l.remainder, l.remainder.isZero()); }},
        {u"per_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) { return money(l.overspend, l.overspend.isZero()); }},
        {u"datot_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) {
             return l.kind == SettlementLine::Trip && l.hasReport ? date(wholeDay(l.reported)) : Value(QString());
         }},
        {u"pros_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) {
             return l.kind == SettlementLine::Trip ? Value(lateText(l.lateDays)) : Value(QString());
         }},
    };
    if (name == u"datn"_s)
        return Value(formatDate(from_, u"dd.mm.yyyy"));
    if (name == u"datk"_s)
        return Value(formatDate(to_, u"dd.mm.yyyy"));
    if (name == u"kalend_p"_s)
        return Value(calendarNote_);
    if (name == u"prim"_s)
        return Value(settlementsNote(recordedFrom_));
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return std::nullopt;
    const SettlementLine *l = current();
    if (!l)
        return Value(QString());
    return (*it)(*this, *l);
}

QStringList SettlementRegister::valueNames()
{
    return {u"datn"_s,  u"datk"_s,  u"prim"_s,  u"fio_p"_s,   u"datn_p"_s, u"datk_p"_s,  u"avans_p"_s,
            u"izr_p"_s, u"ost_p"_s, u"per_p"_s, u"datot_p"_s, u"pros_p"_s, u"kalend_p"_s};
}

report::ValueProvider SettlementRegister::valueProvider()
{
    return [this](const QString &name) { return rep_podotchGetValue(name); };
}

report::UserDataset SettlementRegister::dataset()
{
    return {[this] { cursor_ = 0; }, [this] { ++cursor_; }, [this] { return cursor_ >= lines_.size(); }};
}

} // namespace trv

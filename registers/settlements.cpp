#include "registers/settlements.h"

#include "platform/numfmt.h"
#include "platform/text.h"
#include "store/advances.h"
#include "store/tables.h"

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
    total.balance += l.balance;
}

} // namespace

QString lateText(int days)
{
    return days > 0 ? u"просрочен на %1 раб. дн."_s.arg(days) : QString();
}

QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today, QString *calendarNote)
{
    QList<int> unknownYears;
    QList<SettlementLine> trips;
    const WorkCalendar base(calendarDays(tables.kbm_kalend));
    WorkCalendar calendar = base;
    // The due dates lie a few weeks after the trips; the reports up to today.
    calendar.cover(from.addDays(-7), std::max(to, today).addDays(60));
    const AdvanceIndex advances(tables);
    MemTable &t = tables.kbm_kom;
    if (!t.isOpen())
        return {};
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    const int fiokr = t.fieldIndex(u"fiokr"), datn = t.fieldIndex(u"datn"), datk = t.fieldIndex(u"datk"),
              sum = t.fieldIndex(u"sum"), datot = t.fieldIndex(u"datot");
    const DayCount lo = toDayCount(from), hi = toDayCount(to);
    // The trips are in start-date order: the walk starts at the period and stops after it.
    t.findNearest({QVariant(lo)});
    for (; !t.eof(); t.next()) {
        const DayCount d = wholeDay(t.asDateTime(datn));
        if (d > hi)
            break;
        if (d < lo)
            continue;
        SettlementLine l;
        l.fiokr = t.asString(fiokr);
        l.datn = d;
        l.datk = wholeDay(t.asDateTime(datk));
        l.spent = t.asCurrency(sum);
        l.reported = t.asDateTime(datot);
        l.hasReport = wholeDay(l.reported) != 0;
        if (const TripAdvance *a = advances.find(l.fiokr, d)) {
            l.issued = a->issued;
            l.settled = a->returned - a->paidOut;
        }
        TripAdvance sumUp;
        sumUp.issued = l.issued;
        sumUp.returned = l.settled.units > 0 ? l.settled : Money();
        sumUp.paidOut = l.settled.units < 0 ? Money() - l.settled : Money();
        l.balance = tripBalance(sumUp, l.hasReport ? l.spent : Money());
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
        SettlementLine total;
        total.kind = SettlementLine::EmployeeTotal;
        total.fiokr = trips[i].fiokr;
        qsizetype j = i;
        for (; j < trips.size() && trips[j].fiokr == total.fiokr; ++j) {
            out.append(trips[j]);
            addTo(total, trips[j]);
            total.lateDays = std::max(total.lateDays, trips[j].lateDays);
        }
        out.append(total);
        addTo(grand, total);
        i = j;
    }
    out.append(grand);
    return out;
}

SettlementRegister::SettlementRegister(QList<SettlementLine> lines, QDate from, QDate to, QString calendarNote)
    : lines_(std::move(lines))
    , from_(from)
    , to_(to)
    , calendarNote_(std::move(calendarNote))
{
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
         [](const SettlementRegister &, const SettlementLine &l) {
             switch (l.kind) {
             case SettlementLine::EmployeeTotal:
                 return Value(u"Итого по "_s + l.fiokr);
             case SettlementLine::GrandTotal:
                 return Value(u"Итого за период"_s);
             case SettlementLine::Trip:
                 break;
             }
             return Value(l.fiokr);
         }},
        {u"datn_p"_s, [](const SettlementRegister &, const SettlementLine &l) { return date(l.datn); }},
        {u"datk_p"_s, [](const SettlementRegister &, const SettlementLine &l) { return date(l.datk); }},
        {u"avans_p"_s, [](const SettlementRegister &, const SettlementLine &l) { return money(l.issued); }},
        {u"izr_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) {
             return money(l.spent, l.kind == SettlementLine::Trip && !l.hasReport);
         }},
        {u"ost_p"_s, [](const SettlementRegister &,
                        const SettlementLine &l) { return l.balance.units > 0 ? money(l.balance) : Value(QString()); }},
        {u"per_p"_s,
         [](const SettlementRegister &, const SettlementLine &l) {
             return l.balance.units < 0 ? money(Money() - l.balance) : Value(QString());
         }},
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
    return {u"datn"_s,  u"datk"_s,  u"fio_p"_s, u"datn_p"_s,  u"datk_p"_s, u"avans_p"_s,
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

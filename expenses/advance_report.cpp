#include "expenses/advance_report.h"

#include "expenses/amount_in_words.h"
#include "platform/daycount.h"
#include "platform/numfmt.h"
#include "refbooks/employee.h"
#include "store/tables.h"

#include <QHash>
#include <QVariant>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

using report::Value;
using Getter = std::function<Value(const AdvanceReport &)>;

// Amounts on the reverse side: two decimals after a "." and the system's group separator.
Value amount(Money m)
{
    NumberSeparators sep = NumberSeparators::system();
    sep.decimal = u'.';
    return Value(formatMoney(m, u"#,##0.00", sep));
}

// The total as the form states it: to whole kopecks (halves to even) before it is split into
// rubles and kopecks, so a total of 1264.9960 prints 1265 rubles 00 kopecks, never 1264 and 100.
Money statedTotal(const AdvanceReport &r)
{
    const qint64 u = r.expenses().ExpenseTotal().units;
    qint64 q = u / 100;
    const qint64 rest = u % 100;
    if (rest > 50 || (rest == 50 && q % 2 != 0))
        ++q;
    else if (rest < -50 || (rest == -50 && q % 2 != 0))
        --q;
    return Money::fromUnits(q * 100);
}

// An amount to whole kopecks, halves to even.
Money toKopecks(Money m)
{
    qint64 q = m.units / 100;
    const qint64 rest = m.units % 100;
    if (rest > 50 || (rest == 50 && q % 2 != 0))
        ++q;
    return Money::fromUnits(q * 100);
}

// The settlement cells on the face: rubles and kopecks as the money side writes them
// ("1 234,50"), never split across lines.
Value settled(const AdvanceReport &r, Money m, bool evenZero = false)
{
    if (!r.settlement().filled || (m.isZero() && !evenZero))
        return Value(QString());
    return Value(rublesText(toKopecks(m)).replace(u' ', QChar(0x00A0)));
}

// «Остаток внесен / Перерасход выдан в сумме»: the difference, whichever it is.
Money settlementAmount(const AdvanceReport &r)
{
    const Settlement &s = r.settlement();
    return s.filled ? s.remainder + s.overspend : Money();
}

Value countOrEmpty(quint16 n)
{
    return n != 0 ? Value(qint64(n)) : Value(QString());
}

const QHash<QString, Getter> &getters()
{
    static const QHash<QString, Getter> table = {
        {u"naim_org"_s, [](const AdvanceReport &r) { return Value(r.settings().pname); }},
        {u"ruk_dol"_s, [](const AdvanceReport &r) { return Value(r.settings().dolgn); }},
        {u"ruk_fio"_s, [](const AdvanceReport &r) { return Value(r.settings().fio); }},
        {u"fio_kr"_s, [](const AdvanceReport &r) { return Value(r.trip().fiokr.str()); }},
        {u"podr"_s, [](const AdvanceReport &r) { return Value(r.trip().otdel.str()); }},
        {u"tabn"_s, [](const AdvanceReport &r) { return Value(r.tabn()); }},
        {u"dolgn"_s, [](const AdvanceReport &r) { return Value(r.dolgn()); }},
        {u"sum"_s, [](const AdvanceReport &r) { return Value(statedTotal(r).wholeRubles()); }},
        {u"sum_kop"_s, [](const AdvanceReport &r) { return Value(formatInteger(statedTotal(r).kopecks(), u"00")); }},
        {u"sump"_s, [](const AdvanceReport &r) { return Value(capitalisedAmountInWords(statedTotal(r))); }},
        {u"kol_dok"_s, [](const AdvanceReport &r) { return countOrEmpty(r.expenses().DocCount); }},
        {u"kol_list"_s, [](const AdvanceReport &r) { return countOrEmpty(r.expenses().SheetCount); }},
        {u"nompp"_s, [](const AdvanceReport &r) { return Value(QString::number(r.cursor() + 1) + u'.'); }},
        {u"datd"_s,
         [](const AdvanceReport &r) {
             const Tpos *p = r.current();
             return p && p->datd != 0 ? Value(dateFromDayCount(p->datd)) : Value(QString());
         }},
        {u"nomd"_s,
         [](const AdvanceReport &r) {
             const Tpos *p = r.current();
             return Value(p ? p->nomd : QString());
         }},
        {u"naimd"_s,
         [](const AdvanceReport &r) {
             const Tpos *p = r.current();
             return Value(p ? p->naimd : QString());
         }},
        {u"sumdr"_s,
         [](const AdvanceReport &r) {
             const Tpos *p = r.current();
             return amount(p ? p->sumd : Money());
         }},
        {u"it_sumr"_s, [](const AdvanceReport &r) { return amount(statedTotal(r)); }},
        // The settlement block; every cell is empty while it is not filled, and an amount of 0
        // is left for the pen.
        {u"ost_pred"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().prevRemainder); }},
        {u"per_pred"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().prevOverspend); }},
        {u"pol_kassa"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().received, true); }},
        {u"itog_pol"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().received, true); }},
        {u"izrash"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().spent, true); }},
        {u"ostatok"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().remainder); }},
        {u"pererash"_s, [](const AdvanceReport &r) { return settled(r, r.settlement().overspend); }},
        {u"vnes_rub"_s,
         [](const AdvanceReport &r) {
             const Money m = toKopecks(settlementAmount(r));
             return m.isZero() ? Value(QString()) : Value(QString::number(m.wholeRubles()));
         }},
        {u"vnes_kop"_s,
         [](const AdvanceReport &r) {
             const Money m = toKopecks(settlementAmount(r));
             return m.isZero() ? Value(QString()) : Value(formatInteger(m.kopecks(), u"00"));
         }},
    };
    return table;
}

} // namespace

QString advanceReportDatasetName()
{
    return u"frUserDataset8"_s;
}

QString rublesText(Money m)
{
    return formatMoney(m, u"#,##0.00", NumberSeparators{u',', u' '});
}

QString capitalisedAmountInWords(Money total)
{
    QString words = AmountInWords(total.wholeRubles());
    if (!words.isEmpty())
        words = words.left(1).toUpper() + words.mid(1);
    return words;
}

AdvanceReport::AdvanceReport(const ExpenseList &expenses, const Tkom &trip, Tables &tables, const Settings &settings)
    : expenses_(expenses)
    , trip_(trip)
    , settings_(settings)
{
    MemTable &sotr = tables.kbm_sotr;
    if (sotr.indexName() != u"first")
        sotr.setIndexName(u"first"_s);
    if (sotr.findKey({QVariant(trip.fiokr.str())}))
        tabn_ = sotr.asString(u"tabn");
    // The position comes through the employee lookup; a record of its own keeps the main
    // window's current employee as the user chose it.
    Tsotr found;
    if (find_sotr(tables, found, trip.fiokr))
        dolgn_ = found.dolgn;
    settlement_ = settle(previousBalance(tables, trip.fiokr, trip.datn),
                         summarize(tripAdvancesWithArchive(tables, trip.fiokr, trip.datn)), statedTotal(*this));
}

std::optional<report::Value> AdvanceReport::fr_avansvarGetValue(const QString &name) const
{
    const auto &table = getters();
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return std::nullopt;
    return (*it)(*this);
}

QStringList AdvanceReport::valueNames()
{
    return getters().keys();
}

void AdvanceReport::first()
{
    cursor_ = 0;
    current_ = expenses_.count() > 0 ? &expenses_.at(0) : nullptr;
}

void AdvanceReport::next()
{
    ++cursor_;
    if (cursor_ < expenses_.count())
        current_ = &expenses_.at(cursor_);
}

bool AdvanceReport::eof() const
{
    return cursor_ >= expenses_.count();
}

report::ValueProvider AdvanceReport::valueProvider()
{
    return [this](const QString &name) { return fr_avansvarGetValue(name); };
}

report::UserDataset AdvanceReport::dataset()
{
    return {[this] { first(); }, [this] { next(); }, [this] { return eof(); }};
}

CountField readCountField(const QString &text, const QString &what, quint16 &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool digits = true;
    for (QChar c : t)
        digits = digits && c >= u'0' && c <= u'9';
    bool ok = false;
    const qulonglong n = digits && t.size() <= 18 ? t.toULongLong(&ok) : 0;
    if (!ok)
        return {false, what + u": «"_s + t + u"» — не целое число."_s};
    if (n > 65535)
        return {false, what + u": «"_s + t + u"» — слишком много, наибольшее число 65535."_s};
    value = quint16(n);
    return {};
}

} // namespace trv

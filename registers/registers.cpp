#include "registers/registers.h"

#include "documents/report_host.h"
#include "platform/numfmt.h"

using namespace Qt::StringLiterals;

namespace trv {

namespace {

using report::Value;

QString shortDateOf(DayCount d)
{
    return d == 0 ? QString() : shortDate(dateFromDayCount(d));
}

template<typename Row, typename Getter>
std::optional<Value> lookUp(const QHash<QString, Getter> &names, const QString &name, const Registers &r,
                            const Row *row, bool *known)
{
    const auto it = names.constFind(name);
    *known = it != names.constEnd();
    if (!*known)
        return std::nullopt;
    return (*it)(r, row);
}

} // namespace

Registers::Registers(Tables &tables)
    : tables_(tables)
{
    journalRows_.reset(JournalList, compareJournal);
    reestrRows_.reset(registerList, compareReestr);
}

void Registers::attach(TF_fr &host)
{
    host_list_ = &host.host_list;
    host.rep_gur.setValueProvider([this](const QString &n) { return rep_gurGetValue(n); });
    host.rep_gur.setDataset(u"frUserDataset7"_s, frUserDataset7());
    host.rep_reestr.setValueProvider([this](const QString &n) { return rep_reestrGetValue(n); });
    host.rep_reestr.setDataset(u"frUserDataset1"_s, frUserDataset1());
    host.rep_reestr.setDataset(u"frUserDataset2"_s, frUserDataset2());
    host.rep_itog.setValueProvider([this](const QString &n) { return rep_reestrGetValue(n); });
    host.rep_itog.setDataset(u"frUserDataset6"_s, frUserDataset2());
    host.rep_spis.setValueProvider([this](const QString &n) { return rep_spisGetValue(n); });
    host.rep_spis.setDataset(u"frUserDataset3"_s, frUserDataset3());
    // The names a clerk reads in the print queue, the PDF viewer and the save dialog.
    host.rep_gur.setTitle([this]() -> QString {
        return u"Журнал командировок за "_s + journalYearText(params) +
               (params.JournalYearTo > params.JournalYear ? u" годы"_s : u" год"_s);
    });
    const auto period = [this]() -> QString {
        return u" с "_s + shortDateOf(params.PeriodFrom) + u" по "_s + shortDateOf(params.PeriodTo);
    };
    host.rep_reestr.setTitle(
        [period]() -> QString { return u"Отчетные данные по командировочным расходам"_s + period(); });
    host.rep_itog.setTitle(
        [period]() -> QString { return u"Сводные данные по командировочным расходам"_s + period(); });
    host.rep_spis.setTitle([period]() -> QString { return u"Командировки без отчета"_s + period(); });
}

void Registers::BuildJournal()
{
    current7_ = nullptr;
    trv::BuildJournal(tables_, lookup_, params, journalRows_, JournalList);
}

void Registers::BuildSummary()
{
    Q_ASSERT(host_list_);
    spisRows_ = {};
    trv::BuildSummary(tables_, lookup_, params, reestrRows_, registerList, totals_, *host_list_);
}

void Registers::BuildUnreported()
{
    reestrRows_ = {};
    trv::BuildUnreported(tables_, lookup_, params, spisRows_, registerList);
}

// ---- datasets

report::UserDataset Registers::frUserDataset7()
{
    return {[this] {
                cursor7_ = 0;
                current7_ = JournalList.count() > 0 ? JournalList.item<Tgur>(0) : nullptr;
            },
            [this] {
                ++cursor7_;
                current7_ = cursor7_ < JournalList.count() ? JournalList.item<Tgur>(cursor7_) : nullptr;
            },
            [this] { return cursor7_ >= JournalList.count(); }};
}

report::UserDataset Registers::frUserDataset1()
{
    return {[this] { cursor1_ = 0; }, [this] { ++cursor1_; }, [this] { return cursor1_ >= registerList.count(); }};
}

report::UserDataset Registers::frUserDataset2()
{
    return {[this] { cursor2_ = 0; }, [this] { ++cursor2_; },
            [this] { return !host_list_ || cursor2_ >= host_list_->count(); }};
}

report::UserDataset Registers::frUserDataset3()
{
    return {[this] { cursor3_ = 0; }, [this] { ++cursor3_; }, [this] { return cursor3_ >= registerList.count(); }};
}

const Treestr *Registers::reestrRow() const
{
    if (cursor1_ < 0 || cursor1_ >= registerList.count() || !reestrRows_.owns(registerList.at(cursor1_)))
        return nullptr;
    return registerList.item<Treestr>(cursor1_);
}

const Tit *Registers::totalsRow() const
{
    if (!host_list_ || cursor2_ < 0 || cursor2_ >= host_list_->count() || !totals_.owns(host_list_->at(cursor2_)))
        return nullptr;
    return host_list_->item<Tit>(cursor2_);
}

const Tspis *Registers::spisRow() const
{
    if (cursor3_ < 0 || cursor3_ >= registerList.count() || !spisRows_.owns(registerList.at(cursor3_)))
        return nullptr;
    return registerList.item<Tspis>(cursor3_);
}

namespace {

template<typename Row, typename Owner> QList<const Row *> rowsOf(const TSortList *list, const Owner &owner)
{
    QList<const Row *> out;
    if (!list)
        return out;
    for (int i = 0; i < list->count(); ++i)
        if (owner.owns(list->at(i)))
            out.append(list->item<Row>(i));
    return out;
}

} // namespace

QList<const Tgur *> Registers::journalRows() const
{
    return rowsOf<Tgur>(&JournalList, journalRows_);
}

QList<const Treestr *> Registers::reestrRows() const
{
    return rowsOf<Treestr>(&registerList, reestrRows_);
}

QList<const Tit *> Registers::totalsRows() const
{
    return rowsOf<Tit>(host_list_, totals_);
}

QList<const Tspis *> Registers::spisRows() const
{
    return rowsOf<Tspis>(&registerList, spisRows_);
}

// ---- value providers

const QHash<QString, Registers::Getter<Tgur>> &Registers::gurNames()
{
    using R = const Registers &;
    using G = const Tgur *;
    static const QHash<QString, Getter<Tgur>> names{
        {u"год"_s,
         [](R r, G) {
             if (r.params.JournalYearTo > r.params.JournalYear)
                 return Value(journalYearText(r.params));
             return Value(qint64(r.params.JournalYear));
         }},
        // The word after the year: "год", or "годы" for a period over several years.
        {u"годы"_s, [](R r, G) { return Value(r.params.JournalYearTo > r.params.JournalYear ? u"годы"_s : u"год"_s); }},
        {u"номер"_s, [](R, G g) { return g ? Value(qint64(g->nomk)) : Value(QString()); }},
        {u"фио"_s, [](R, G g) { return Value(g ? g->fiokr : QString()); }},
        {u"табн"_s, [](R, G g) { return Value(g ? g->tabn : QString()); }},
        {u"подразделение"_s, [](R, G g) { return Value(g ? g->otdel : QString()); }},
        {u"место"_s, [](R, G g) { return Value(g ? g->punktorgp : QString()); }},
        {u"дней"_s, [](R, G g) { return g ? Value(qint64(g->srok)) : Value(QString()); }},
        {u"тема"_s, [](R, G g) { return Value(g ? g->tema : QString()); }},
        {u"начало"_s, [](R, G g) { return Value(g ? shortDateOf(g->datn) : QString()); }},
        {u"конец"_s, [](R, G g) { return Value(g ? shortDateOf(g->datk) : QString()); }},
    };
    return names;
}

std::optional<Value> Registers::rep_gurGetValue(const QString &name) const
{
    bool known = false;
    return lookUp(gurNames(), name, *this, current7_, &known);
}

const QHash<QString, Registers::Getter<Treestr>> &Registers::reestrNames()
{
    using R = const Registers &;
    using G = const Treestr *;
    static const QHash<QString, Getter<Treestr>> names{
        {u"datn"_s, [](R r, G) { return Value(shortDateOf(r.params.PeriodFrom)); }},
        {u"datk"_s,
         [](R r, G) {
             QString s = shortDateOf(r.params.PeriodTo);
             if (r.params.OnlyMonth != 0)
                 s += u" ("_s + monthText(r.params.OnlyMonth) + u')';
             return Value(s);
         }},
        {u"nom"_s, [](R r, G) { return Value(qint64(r.cursor1_) + 1); }},
        {u"tabn"_s, [](R, G d) { return Value(d ? d->tabn : QString()); }},
        {u"fio"_s, [](R, G d) { return Value(d ? u' ' + d->fio : QString()); }},
        {u"otdel"_s, [](R, G d) { return Value(d ? d->otdel : QString()); }},
        {u"sum"_s, [](R, G d) { return d ? Value(d->sum) : Value(QString()); }},
        {u"nomkom"_s, [](R, G d) { return Value(d ? d->nomkom : QString()); }},
    };
    return names;
}

const QHash<QString, Registers::Getter<Tit>> &Registers::itogNames()
{
    using R = const Registers &;
    using G = const Tit *;
    static const QHash<QString, Getter<Tit>> names{
        {u"naimit"_s, [](R, G t) { return Value(t ? t->naimit : QString()); }},
        {u"otdelit"_s, [](R, G t) { return Value(t ? t->otdel : QString()); }},
        {u"sumit"_s, [](R, G t) { return t ? Value(t->sum) : Value(QString()); }},
    };
    return names;
}

std::optional<Value> Registers::rep_reestrGetValue(const QString &name) const
{
    bool known = false;
    std::optional<Value> v = lookUp(reestrNames(), name, *this, reestrRow(), &known);
    if (known)
        return v;
    return lookUp(itogNames(), name, *this, totalsRow(), &known);
}

const QHash<QString, Registers::Getter<Tspis>> &Registers::spisNames()
{
    using R = const Registers &;
    using G = const Tspis *;
    static const QHash<QString, Getter<Tspis>> names{
        {u"nom_s"_s, [](R r, G) { return Value(qint64(r.cursor3_) + 1); }},
        {u"tabn_s"_s, [](R, G s) { return Value(s ? s->tabn : QString()); }},
        {u"fio_s"_s, [](R, G s) { return Value(s ? u"  "_s + s->fiokr : QString()); }},
        {u"otdel_s"_s, [](R, G s) { return Value(s ? s->otdel : QString()); }},
        {u"datn_s"_s, [](R, G s) { return Value(s ? shortDateOf(s->datn) : QString()); }},
        {u"datk_s"_s, [](R, G s) { return Value(s ? shortDateOf(s->datk) : QString()); }},
        {u"datn"_s, [](R r, G) { return Value(shortDateOf(r.params.PeriodFrom)); }},
        {u"datk"_s, [](R r, G) { return Value(shortDateOf(r.params.PeriodTo)); }},
    };
    return names;
}

std::optional<Value> Registers::rep_spisGetValue(const QString &name) const
{
    bool known = false;
    return lookUp(spisNames(), name, *this, spisRow(), &known);
}

} // namespace trv

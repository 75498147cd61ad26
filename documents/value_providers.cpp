#include "documents/value_providers.h"

#include "platform/clock.h"
#include "platform/daycount.h"
#include "platform/numfmt.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

using report::Value;

Value text(const QString &s)
{
    return Value(s);
}

Value integer(qint64 v)
{
    return Value(v);
}

// ---- certificate and order

struct KomArgs
{
    const Tdatkp &d;
    const Settings &s;
    bool forCertificate;
};
using KomGetter = Value (*)(const KomArgs &);

const QHash<QString, KomGetter> &komTable()
{
    static const QHash<QString, KomGetter> table = {
        {u"fio"_s, [](const KomArgs &a) { return text(a.d.fio); }},
        {u"tabn"_s, [](const KomArgs &a) { return text(a.d.tabn); }},
        {u"dolg"_s, [](const KomArgs &a) { return text(a.d.dolg); }},
        {u"otdel"_s, [](const KomArgs &a) { return text(a.d.otdel); }},
        {u"tema"_s,
         [](const KomArgs &a) {
             const QString topic = a.d.tema.isEmpty() ? a.d.tema_naim : a.d.tema;
             return text(a.s.param_tema ? u"темы "_s + topic : topic);
         }},
        {u"zadanie"_s, [](const KomArgs &) { return text(u"служебное задание"_s); }},
        {u"nomer_kom"_s, [](const KomArgs &a) { return text(a.d.nomer_kom); }},
        {u"date_kom"_s,
         [](const KomArgs &a) {
             if (a.d.date_kom != 0)
                 return Value(dateFromDayCount(a.d.date_kom));
             return a.s.cur_date ? Value(today()) : text(QString());
         }},
        {u"punkt"_s, [](const KomArgs &a) { return text(a.forCertificate ? a.d.punktorgk : a.d.punktorgp); }},
        {u"cel"_s, [](const KomArgs &a) { return text(a.d.cel); }},
        {u"srok"_s, [](const KomArgs &a) { return integer(a.d.srok); }},
        {u"s_d"_s, [](const KomArgs &a) { return integer(a.d.s_d); }},
        {u"s_m"_s, [](const KomArgs &a) { return text(a.d.s_m); }},
        {u"s_y"_s, [](const KomArgs &a) { return text(a.d.s_y); }},
        {u"po_d"_s, [](const KomArgs &a) { return integer(a.d.po_d); }},
        {u"po_m"_s, [](const KomArgs &a) { return text(a.d.po_m); }},
        {u"po_y"_s, [](const KomArgs &a) { return text(a.d.po_y); }},
        {u"param_pname"_s, [](const KomArgs &a) { return text(a.s.pname); }},
        {u"param_dolgn"_s, [](const KomArgs &a) { return text(a.s.dolgn); }},
        {u"param_fio"_s, [](const KomArgs &a) { return text(a.s.fio); }},
        // The first departure mark: place and date only when it is filled automatically, the
        // signatory always.
        {u"vibis"_s, [](const KomArgs &a) { return text(a.s.auto_vib ? a.s.vib_is : QString()); }},
        {u"s_dv"_s, [](const KomArgs &a) { return a.s.auto_vib ? integer(a.d.s_d) : text(QString()); }},
        {u"s_mv"_s, [](const KomArgs &a) { return text(a.s.auto_vib ? a.d.s_m : QString()); }},
        {u"s_yv"_s, [](const KomArgs &a) { return text(a.s.auto_vib ? a.d.s_y : QString()); }},
        {u"v_dolgn"_s, [](const KomArgs &a) { return text(a.s.vib_dolgn); }},
        {u"v_fio"_s, [](const KomArgs &a) { return text(a.s.vib_fio); }},
    };
    return table;
}

// ---- group order

using GroupGetter = Value (*)(const Settings &);
const QHash<QString, GroupGetter> &pr9aFormTable()
{
    static const QHash<QString, GroupGetter> table = {
        {u"param_pname"_s, [](const Settings &s) { return text(s.pname); }},
        {u"param_dolgn"_s, [](const Settings &s) { return text(s.dolgn); }},
        {u"param_fio"_s, [](const Settings &s) { return text(s.fio); }},
        {u"zadanie"_s, [](const Settings &) { return text(u"служебное задание"_s); }},
    };
    return table;
}

// The destinations and organisations of the form: those of the trip at the cursor.
using KeyGetter = Value (*)(const Tdatgr &);
const QHash<QString, KeyGetter> &pr9aKeyTable()
{
    static const QHash<QString, KeyGetter> table = {
        {u"gorod"_s, [](const Tdatgr &g) { return text(g.gorod); }},
        {u"org"_s, [](const Tdatgr &g) { return text(g.org); }},
    };
    return table;
}

// Names that end in the trip's number on the form, 1 to 3.
using TripGetter = Value (*)(const Tdatkp &);
const QHash<QString, TripGetter> &pr9aTripTable()
{
    static const QHash<QString, TripGetter> table = {
        {u"fio"_s, [](const Tdatkp &d) { return text(d.fio); }},
        {u"tabn"_s, [](const Tdatkp &d) { return text(d.tabn); }},
        {u"otdel"_s, [](const Tdatkp &d) { return text(d.otdel); }},
        {u"prof"_s, [](const Tdatkp &d) { return text(d.dolg); }},
        {u"datn"_s, [](const Tdatkp &d) { return text(shortDate(dateFromDayCount(d.datn))); }},
        {u"datk"_s, [](const Tdatkp &d) { return text(shortDate(dateFromDayCount(d.datk))); }},
        {u"srok"_s, [](const Tdatkp &d) { return text(QString::number(d.srok)); }},
        {u"cel"_s, [](const Tdatkp &d) { return text(d.cel); }},
        // As stored in the trip: no "темы " and no topic name.
        {u"tema"_s, [](const Tdatkp &d) { return text(d.tema); }},
    };
    return table;
}

// ---- service assignment

struct SzArgs
{
    const Tdatkp &d;
    const Settings &s;
};
using SzGetter = Value (*)(const SzArgs &);

// "5.03.05": the day without a leading zero, the month and year as filled.
QString shortTripDate(quint16 day, const QString &month, const QString &year)
{
    return QString::number(day) + u'.' + month + u'.' + year;
}

const QHash<QString, SzGetter> &szvarTable()
{
    static const QHash<QString, SzGetter> table = {
        {u"org"_s, [](const SzArgs &a) { return text(a.s.pname); }},
        {u"fio"_s, [](const SzArgs &a) { return text(a.d.fio); }},
        {u"now"_s, [](const SzArgs &) { return Value(today()); }},
        {u"tabn"_s, [](const SzArgs &a) { return text(a.d.tabn); }},
        {u"otdel"_s, [](const SzArgs &a) { return text(a.d.otdel); }},
        {u"dolgn"_s, [](const SzArgs &a) { return text(a.d.dolg); }},
        {u"gorod"_s, [](const SzArgs &a) { return text(a.d.punkts); }},
        {u"predpr"_s, [](const SzArgs &a) { return text(a.d.orgs); }},
        {u"datn"_s, [](const SzArgs &a) { return text(shortTripDate(a.d.s_d, a.d.s_m, a.d.s_y)); }},
        {u"datk"_s, [](const SzArgs &a) { return text(shortTripDate(a.d.po_d, a.d.po_m, a.d.po_y)); }},
        {u"srok"_s, [](const SzArgs &a) { return integer(a.d.srok); }},
        {u"cel"_s,
         [](const SzArgs &a) {
             return text(a.d.tema_naim.isEmpty() ? a.d.cel : a.d.cel + u" ("_s + a.d.tema_naim + u')');
         }},
        {u"param_dolgn"_s, [](const SzArgs &a) { return text(a.s.dolgn); }},
        {u"param_fio"_s, [](const SzArgs &a) { return text(a.s.fio); }},
        {u"rsp_dolg"_s, [](const SzArgs &a) { return text(a.s.rsp_is ? a.s.rsp_dolg : QString()); }},
        {u"rsp_fio"_s, [](const SzArgs &a) { return text(a.s.rsp_is ? a.s.rsp_fio : QString()); }},
        {u"osn"_s, [](const SzArgs &a) { return text(a.s.osn); }},
    };
    return table;
}

template<class Table> QStringList namesOf(const Table &t)
{
    QStringList names = t.keys();
    names.sort();
    return names;
}

} // namespace

std::optional<Value> komValue(const QString &name, const Tdatkp &d, const Settings &s, bool forCertificate)
{
    const auto it = komTable().constFind(name);
    if (it == komTable().cend())
        return std::nullopt;
    return (*it)(KomArgs{d, s, forCertificate});
}

std::optional<Value> pr9aValue(const QString &name, const Settings &s, const TSortList &group, int cursor,
                               int *formCount)
{
    if (const auto f = pr9aFormTable().constFind(name); f != pr9aFormTable().cend())
        return (*f)(s);
    if (const auto k = pr9aKeyTable().constFind(name); k != pr9aKeyTable().cend()) {
        if (cursor < 0 || cursor >= group.count())
            return text(QString());
        return (*k)(*group.item<Tdatgr>(cursor));
    }
    if (name.size() < 2)
        return std::nullopt;
    const int n = name.back().unicode() - u'0';
    if (n < 1 || n > 3)
        return std::nullopt;
    const auto t = pr9aTripTable().constFind(name.chopped(1));
    if (t == pr9aTripTable().cend())
        return std::nullopt;
    const int index = cursor + n - 1;
    if (cursor < 0 || index >= group.count())
        return text(QString());
    if (formCount && name.startsWith(u"fio"))
        *formCount = n;
    return (*t)(group.item<Tdatgr>(index)->vals);
}

std::optional<Value> szvarValue(const QString &name, const Tdatkp &d, const Settings &s)
{
    const auto it = szvarTable().constFind(name);
    if (it == szvarTable().cend())
        return std::nullopt;
    return (*it)(SzArgs{d, s});
}

QStringList komNames()
{
    return namesOf(komTable());
}

QStringList pr9aNames()
{
    QStringList names = namesOf(pr9aFormTable()) + namesOf(pr9aKeyTable());
    for (const QString &base : pr9aTripTable().keys())
        for (int n = 1; n <= 3; ++n)
            names << base + QString::number(n);
    names.sort();
    return names;
}

QStringList szvarNames()
{
    return namesOf(szvarTable());
}

} // namespace trv

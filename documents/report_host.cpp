#include "documents/report_host.h"

#include "platform/clock.h"
#include "platform/numfmt.h"

#include <array>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

using report::Value;

// Clears a flag when it leaves scope, whatever way showing ended.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &flag_;
};

// "fio2" -> ("fio", 2) for the numbered names of the group order; n is 0 for other names.
std::pair<QStringView, int> splitNumbered(const QString &name)
{
    if (name.size() < 2)
        return {name, 0};
    const QChar last = name.back();
    if (last < u'1' || last > u'3')
        return {name, 0};
    return {QStringView(name).chopped(1), last.unicode() - u'0'};
}

} // namespace

QString genitiveMonth(int month)
{
    static const std::array<QString, 12> names = {u"января"_s,   u"февраля"_s, u"марта"_s,  u"апреля"_s,
                                                  u"мая"_s,      u"июня"_s,    u"июля"_s,   u"августа"_s,
                                                  u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s};
    if (month < 1 || month > 12)
        return {};
    return names[size_t(month - 1)];
}

QString twoDigitYear(int year)
{
    QString s = QString::number(year - 2000);
    if (year < 2010)
        s.prepend(u'0');
    return s.left(2);
}

TF_fr::TF_fr(const Settings &settings, Messages &messages, QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , settings_(settings)
    , messages_(messages)
    , mainWindow_(mainWindow)
{
    setObjectName(u"TF_fr"_s);
    rep_kom.setValueProvider([this](const QString &n) { return rep_komGetValue(n); });
    rep_pr.setValueProvider([this](const QString &n) { return rep_komGetValue(n); });
    rep_pr9a.setValueProvider([this](const QString &n) { return rep_pr9aGetValue(n); });
    rep_sz.setValueProvider([this](const QString &n) { return rep_szGetValue(n); });
    rep_avans.setValueProvider([this](const QString &n) { return rep_avansGetValue(n); });
    // The registers show a progress window while they are prepared.
    rep_gur.setShowProgress(true);
    rep_reestr.setShowProgress(true);
    rep_spis.setShowProgress(true);
}

TF_fr::~TF_fr()
{
    host_list.clear();
}

std::optional<Value> TF_fr::rep_komGetValue(const QString &name) const
{
    if (blank_form)
        return Value(QString());
    const Tdatkp &d = datkp;
    const Settings &s = settings_;
    const bool vib = s.auto_vib;

    if (name == u"fio")
        return Value(d.fio);
    if (name == u"tabn")
        return Value(d.tabn);
    if (name == u"dolg")
        return Value(d.dolg);
    if (name == u"otdel")
        return Value(d.otdel);
    if (name == u"tema") {
        const QString topic = d.tema.isEmpty() ? d.tema_naim : d.tema;
        return Value(s.param_tema ? u"темы "_s + topic : topic);
    }
    if (name == u"zadanie")
        return Value(u"служебное задание"_s);
    if (name == u"nomer_kom")
        return Value(d.nomer_kom);
    if (name == u"date_kom") {
        if (d.date_kom != 0)
            return Value(dateFromDayCount(d.date_kom));
        if (s.cur_date)
            return Value(today());
        return Value(QString());
    }
    if (name == u"punkt")
        return Value(for_certificate ? d.punktorgk : d.punktorgp);
    if (name == u"cel")
        return Value(d.cel);
    if (name == u"srok")
        return Value(qint64(d.srok));
    if (name == u"s_d")
        return Value(qint64(d.s_d));
    if (name == u"s_m")
        return Value(d.s_m);
    if (name == u"s_y")
        return Value(d.s_y);
    if (name == u"po_d")
        return Value(qint64(d.po_d));
    if (name == u"po_m")
        return Value(d.po_m);
    if (name == u"po_y")
        return Value(d.po_y);
    if (name == u"param_pname")
        return Value(s.pname);
    if (name == u"param_dolgn")
        return Value(s.dolgn);
    if (name == u"param_fio")
        return Value(s.fio);
    if (name == u"vibis")
        return Value(vib ? s.vib_is : QString());
    if (name == u"s_dv")
        return vib ? Value(qint64(d.s_d)) : Value(QString());
    if (name == u"s_mv")
        return Value(vib ? d.s_m : QString());
    if (name == u"s_yv")
        return Value(vib ? d.s_y : QString());
    if (name == u"v_dolgn")
        return Value(s.vib_dolgn);
    if (name == u"v_fio")
        return Value(s.vib_fio);
    return std::nullopt;
}

std::optional<Value> TF_fr::rep_pr9aGetValue(const QString &name)
{
    if (blank_form)
        return Value(QString());
    const Settings &s = settings_;
    if (name == u"param_pname")
        return Value(s.pname);
    if (name == u"param_dolgn")
        return Value(s.dolgn);
    if (name == u"param_fio")
        return Value(s.fio);
    if (name == u"zadanie")
        return Value(u"служебное задание"_s);
    if (name == u"gorod" || name == u"org") {
        if (group_cursor < 0 || group_cursor >= host_list.count())
            return Value(QString());
        const Tdatgr *g = host_list.item<Tdatgr>(group_cursor);
        return Value(name == u"gorod" ? g->gorod : g->org);
    }

    const auto [base, n] = splitNumbered(name);
    static const QStringList perTrip = {u"fio"_s,  u"tabn"_s, u"otdel"_s, u"prof"_s, u"datn"_s,
                                        u"datk"_s, u"srok"_s, u"cel"_s,   u"tema"_s};
    if (n == 0 || !perTrip.contains(base))
        return std::nullopt;

    const int index = group_cursor + n - 1;
    if (group_cursor < 0 || index >= host_list.count())
        return Value(QString());
    const Tdatkp &d = host_list.item<Tdatgr>(index)->vals;
    if (base == u"fio") {
        group_count = n;
        return Value(d.fio);
    }
    if (base == u"tabn")
        return Value(d.tabn);
    if (base == u"otdel")
        return Value(d.otdel);
    if (base == u"prof")
        return Value(d.dolg);
    if (base == u"datn")
        return Value(shortDate(dateFromDayCount(d.datn)));
    if (base == u"datk")
        return Value(shortDate(dateFromDayCount(d.datk)));
    if (base == u"srok")
        return Value(QString::number(d.srok));
    if (base == u"cel")
        return Value(d.cel);
    return Value(d.tema); // "tema": as stored, no "темы " and no topic name
}

std::optional<Value> TF_fr::rep_szGetValue(const QString &) const
{
    if (blank_form)
        return Value(QString());
    return std::nullopt;
}

std::optional<Value> TF_fr::rep_avansGetValue(const QString &) const
{
    if (blank_form)
        return Value(QString());
    return std::nullopt;
}

bool TF_fr::showBlank(report::Report &component)
{
    FlagGuard guard(blank_form);
    return component.show(messages_, mainWindow_);
}

} // namespace trv

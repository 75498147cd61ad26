#include "documents/report_host.h"

#include "documents/value_providers.h"

#include <array>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

using report::Value;

// The text a provider gives for a name, empty when it gives none.
QString answer(const report::ValueProvider &provider, const QString &name)
{
    if (!provider)
        return {};
    const std::optional<Value> v = provider(name);
    return v ? report::formatValue(*v, QString(), false).trimmed() : QString();
}

// "Служебное задание — Иванов Иван Иванович"; the document's name alone when nobody is named.
QString titled(const QString &document, const QString &who)
{
    return who.isEmpty() ? document : document + u" — "_s + who;
}

} // namespace

QString TF_fr::documentTitle(const report::Report &component) const
{
    const QString &name = component.templateName();
    const report::ValueProvider &values = component.valueProvider();
    struct Names
    {
        const char16_t *component;
        const char16_t *document;
    };
    static const Names documents[] = {
        {u"rep_kom", u"Командировочное удостоверение"},
        {u"rep_pr", u"Приказ о направлении работника в командировку"},
        {u"rep_pr9a", u"Приказ о направлении работников в командировку"},
        {u"rep_szvar", u"Служебное задание"},
        {u"rep_sz", u"Служебное задание"},
        {u"fr_avansvar", u"Авансовый отчет"},
        {u"rep_avans", u"Авансовый отчет"},
    };
    QString document;
    for (const Names &n : documents)
        if (name == QStringView(n.component))
            document = QString::fromUtf16(n.document);
    if (document.isEmpty())
        return {};
    if (blank_form || name == u"rep_sz" || name == u"rep_avans")
        return document + u" (бланк)"_s;
    if (name == u"rep_kom") {
        const QString number = answer(values, u"nomer_kom"_s);
        return titled(number.isEmpty() ? document : document + u" № "_s + number, datkp.fio);
    }
    if (name == u"rep_pr9a") {
        // The trips the form just held.
        QStringList who;
        for (int i = group_cursor; i < group_cursor + group_count && i < host_list.count(); ++i)
            who << host_list.item<Tdatgr>(i)->vals.fio;
        return titled(document, who.join(u", "_s));
    }
    if (name == u"fr_avansvar")
        return titled(document, answer(values, u"fio_kr"_s));
    return titled(document, datkp.fio);
}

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

TF_fr::TF_fr(const Settings &settings, Messages &messages, QObject *parent)
    : QObject(parent)
    , settings_(settings)
    , messages_(messages)
{
    setObjectName(u"TF_fr"_s);
    rep_kom.setValueProvider([this](const QString &n) { return rep_komGetValue(n); });
    rep_pr.setValueProvider([this](const QString &n) { return rep_komGetValue(n); });
    rep_pr9a.setValueProvider([this](const QString &n) { return rep_pr9aGetValue(n); });
    rep_szvar.setValueProvider([this](const QString &n) { return rep_szvarGetValue(n); });
    rep_sz.setValueProvider([this](const QString &n) { return rep_szGetValue(n); });
    rep_avans.setValueProvider([this](const QString &n) { return rep_avansGetValue(n); });
    // What a clerk reads in the print queue, the PDF viewer and the save dialog.
    for (report::Report *r : {&rep_kom, &rep_pr, &rep_pr9a, &rep_szvar, &rep_sz, &fr_avansvar, &rep_avans})
        r->setTitle([this, r] { return documentTitle(*r); });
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
    return komValue(name, datkp, settings_, for_certificate);
}

std::optional<Value> TF_fr::rep_pr9aGetValue(const QString &name)
{
    if (blank_form)
        return Value(QString());
    return pr9aValue(name, settings_, host_list, group_cursor, &group_count);
}

std::optional<Value> TF_fr::rep_szvarGetValue(const QString &name) const
{
    return szvarValue(name, datkp, settings_);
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

} // namespace trv

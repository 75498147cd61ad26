// Renders every document template to PDF for looking at: each form filled with fixed sample
// values (<component>.pdf) and as the blank form prints it (<component>-blank.pdf).
// Usage: render_gallery OUTDIR
#include "documents/report_host.h"
#include "platform/daycount.h"
#include "platform/report/loader.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "tools/error_output.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

trv::Settings sampleSettings()
{
    trv::Settings s;
    s.pname = u"Открытое акционерное общество «Северный машиностроительный завод»"_s;
    s.dolgn = u"Генеральный директор"_s;
    s.fio = u"П.П. Петров"_s;
    s.param_tema = true;
    s.auto_vib = true;
    s.vib_is = u"Северодвинск"_s;
    s.vib_dolgn = u"Начальник отдела кадров"_s;
    s.vib_fio = u"С.С. Сидорова"_s;
    return s;
}

trv::Tdatkp sampleTrip(const QString &fio, const QString &tabn)
{
    trv::Tdatkp d;
    d.fio = fio;
    d.tabn = tabn;
    d.dolg = u"Инженер-технолог 1 категории"_s;
    d.otdel = u"Отдел главного механика"_s;
    d.cel = u"Наладка и пуск котельного оборудования, обучение персонала заказчика"_s;
    d.tema = u"12"_s;
    d.tema_naim = u"Ремонт котельной"_s;
    d.punktorgp = u"Россия, г. Архангельск, ОАО «Архангельский морской торговый порт»"_s;
    d.punktorgk = u"Россия, г. Архангельск, ОАО «Архангельский морской торговый порт»"_s;
    d.punkts = u"Россия, г. Архангельск"_s;
    d.orgs = u"ОАО «Архангельский морской торговый порт»"_s;
    d.datn = trv::toDayCount(QDate(2005, 3, 5));
    d.datk = trv::toDayCount(QDate(2005, 3, 14));
    d.srok = 10;
    d.nomer_kom = u"117"_s;
    d.date_kom = trv::toDayCount(QDate(2005, 3, 3));
    d.s_d = 5;
    d.s_m = trv::genitiveMonth(3);
    d.s_y = trv::twoDigitYear(2005);
    d.po_d = 14;
    d.po_m = trv::genitiveMonth(3);
    d.po_y = trv::twoDigitYear(2005);
    return d;
}

bool save(const trv::report::PreparedReport &r, const QString &path)
{
    QString error;
    if (r.isEmpty() || !trv::report::exportPdf(r, path, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool render(trv::report::Report &component, trv::TF_fr &host, const QDir &out)
{
    bool ok = true;
    host.blank_form = false;
    ok = component.prepare() && ok;
    ok = save(component.prepared(), out.filePath(component.templateName() + u".pdf"_s)) && ok;
    host.blank_form = true;
    ok = component.prepare() && ok;
    ok = save(component.prepared(), out.filePath(component.templateName() + u"-blank.pdf"_s)) && ok;
    host.blank_form = false;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_gallery OUTDIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const trv::Settings settings = sampleSettings();
    trv::tools::ErrorOutput messages;
    trv::TF_fr host(settings, messages);
    host.datkp = sampleTrip(u"Иванов Иван Иванович"_s, u"1234"_s);
    bool ok = true;

    host.for_certificate = true;
    ok = render(host.rep_kom, host, out) && ok;
    host.for_certificate = false;
    ok = render(host.rep_pr, host, out) && ok;

    // A group of three going to the same place.
    trv::Tdatgr group[3] = {
        {host.datkp.punkts, host.datkp.orgs, sampleTrip(u"Иванов Иван Иванович"_s, u"1234"_s)},
        {host.datkp.punkts, host.datkp.orgs, sampleTrip(u"Смирнова Анна Петровна"_s, u"1310"_s)},
        {host.datkp.punkts, host.datkp.orgs, sampleTrip(u"Кузнецов Константин Константинович"_s, u"877"_s)},
    };
    for (auto &g : group)
        host.host_list.append(&g);
    host.group_cursor = 0;
    ok = render(host.rep_pr9a, host, out) && ok;
    host.host_list.clear();

    // The service assignment and the advance report are shown blank only; their "filled"
    // pictures carry the two names they hold.
    const auto twoNames = [&](const QString &name) -> std::optional<trv::report::Value> {
        if (name == u"naimorg")
            return trv::report::Value(settings.pname);
        if (name == u"fio")
            return trv::report::Value(host.datkp.fio);
        return std::nullopt;
    };
    for (trv::report::Report *r : {&host.rep_sz, &host.rep_avans}) {
        QString error;
        const auto t = trv::report::loadTemplate(r->templatePath(), r->templateName(), &error);
        if (!t) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            ok = false;
            continue;
        }
        ok = save(trv::report::prepare(*t, twoNames), out.filePath(r->templateName() + u".pdf"_s)) && ok;
        host.blank_form = true;
        ok = r->prepare() && ok;
        ok = save(r->prepared(), out.filePath(r->templateName() + u"-blank.pdf"_s)) && ok;
        host.blank_form = false;
    }
    return ok ? 0 : 1;
}

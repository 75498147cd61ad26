// Shows one dialog of the money side filled with the longest realistic values, or writes one of
// its printed pages to PDF, to look at them.
//   advance_gallery norm|raschet|vydacha|kalend [OUT.png]
//   advance_gallery pdf-raschet|pdf-podotch|pdf-ao1 OUT.pdf
#include "documents/report_host.h"
#include "expenses/advance_dialogs.h"
#include "expenses/advance_report.h"
#include "platform/report/output.h"
#include "platform/widgets/message_box.h"
#include "registers/calendar_dialog.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "templates/templates.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

const QString kFiokr = u"Засядько-Белозерцев В.Ю. мл."_s;

Tkom sampleTrip(Tables &tables)
{
    for (int i = 0; i < kAllTableCount; ++i) {
        MemTable &t = tables.table(TableId(i));
        Tables::defineTable(TableId(i), t);
        t.createTable();
        t.setIndexName(u"first"_s);
    }
    MemTable &s = tables.kbm_sotr;
    s.append();
    s.setString(u"fiokr", kFiokr);
    s.setString(u"fio", u"Константинопольская-Преображенская Александра Вячеславовна"_s);
    s.setString(u"tabn", u"1234567890"_s);
    s.setString(u"dolgn", u"Ведущий инженер-конструктор отдела главного конструктора по спецтехнике"_s);
    s.setString(u"otdel", u"Управление материально-технического снабжения, склад № 12"_s);
    s.post();
    const QString punkt =
        u"Российская Федерация, Ханты-Мансийский автономный округ — Югра, г. Нижневартовск, ул. Индустриальная"_s;
    for (const QString &p : {punkt, u"Казахстан, Астана"_s, u"г. Москва"_s}) {
        tables.kbm_punkt.append();
        tables.kbm_punkt.setString(u"naim", p);
        tables.kbm_punkt.post();
    }
    Tkom k;
    k.fiokr = kFiokr;
    k.otdel = u"Управление материально-технического снабжения, склад № 12"_s;
    k.punkts = punkt + u", г. Москва"_s;
    k.punktorgk = (punkt + u", Федеральное государственное унитарное предприятие «Научно-производственное "
                           u"объединение «Техномаш», г. Москва, АО «Звезда»"_s);
    k.cel = u"Участие в совещании по вопросам внедрения автоматизированной системы управления технологическими "_s
            u"процессами на предприятиях отрасли и согласование технического задания на разработку программ"_s;
    k.srok = 31;
    k.datn = toDayCount(QDate(2024, 12, 2));
    k.datk = toDayCount(QDate(2025, 1, 1));
    k.sum = Money::fromUnits(9999999999900);
    k.datot = toDayCount(QDate(2025, 1, 20));
    MemTable &kom = tables.kbm_kom;
    kom.append();
    kom.setString(u"fiokr", k.fiokr.str());
    kom.setDateTime(u"datn", k.datn);
    kom.setDateTime(u"datk", k.datk);
    kom.setInteger(u"srok", k.srok);
    kom.setCurrency(u"sum", k.sum);
    kom.setDateTime(u"datot", k.datot);
    kom.post();
    Norms n;
    n.dailyRussia = Money::fromUnits(9999999999900);
    n.lodgingRussia = Money::fromRubles(12500);
    n.exceptions = {{punkt, false, Money::fromRubles(3500), Money::fromRubles(9999)},
                    {u"Казахстан, Астана"_s, true, Money::fromRubles(4000), Money::fromRubles(15000)}};
    if (!writeNorms(tables, n))
        std::fputs("advance_gallery: the sample norms were not written\n", stderr);
    Tavans a;
    a.sum = Money::fromUnits(9999999999900);
    a.datv = toDayCount(QDate(2024, 11, 29));
    a.nomko = u"1234567890"_s;
    Tavans b = a;
    b.vid = AdvanceKind::PaidOut;
    if (!setTripAdvances(tables, k.fiokr, k.datn, {a, b, a}))
        std::fputs("advance_gallery: the sample payments were not written\n", stderr);
    setCalendarDays(tables.kbm_kalend, {{QDate(2024, 12, 28), true, u"рабочая суббота, перенос с 30 декабря"_s},
                                        {QDate(2024, 12, 30), false, u"перенос с 28 декабря"_s},
                                        {QDate(2024, 12, 31), false, u"перенос с 7 января"_s}});
    return k;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program shows them: Russian dates and separators.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: advance_gallery norm|raschet|vydacha|kalend [OUT.png] | pdf-* OUT.pdf\n");
        return 2;
    }
    QTemporaryDir dir;
    Tables tables(dir.path());
    const Tkom trip = sampleTrip(tables);
    WidgetMessages messages;
    Settings settings;
    settings.pname = u"Федеральное государственное унитарное предприятие «Научно-производственное объединение "
                     u"«Техномаш» имени академика С. П. Королева»"_s;
    settings.dolgn = u"Заместитель генерального директора по экономике и финансам"_s;
    settings.fio = u"А.В. Константинопольский"_s;
    TF_fr host(settings, messages);
    const QString which = args[1];
    if (which.startsWith(u"pdf-"_s) && args.size() > 2) {
        std::unique_ptr<report::Report> rep;
        std::unique_ptr<AdvanceEstimateReport> est;
        std::unique_ptr<SettlementRegister> reg;
        ExpenseList expenses;
        std::unique_ptr<AdvanceReport> ao;
        if (which == u"pdf-raschet"_s) {
            AdvanceEstimate e = estimateAdvance(readNorms(tables), trip);
            e.travel = Money::fromUnits(9999999999900);
            e.other = Money::fromUnits(9999999999900);
            est = std::make_unique<AdvanceEstimateReport>(e, trip, tables, settings);
            rep = std::make_unique<report::Report>(u"rep_raschet"_s, templates::resourcePath(u"rep_raschet"_s));
            rep->setValueProvider(est->valueProvider());
        } else if (which == u"pdf-podotch"_s) {
            reg =
                std::make_unique<SettlementRegister>(tables, QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2025, 2, 1));
            rep = std::make_unique<report::Report>(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s));
            rep->setValueProvider(reg->valueProvider());
            rep->setDataset(SettlementRegister::datasetName(), reg->dataset());
        } else {
            Tpos p;
            p.naimd = u"Проживание"_s;
            p.sumd = Money::fromUnits(9999999999900);
            expenses.append(p);
            ao = std::make_unique<AdvanceReport>(expenses, trip, tables, settings);
            host.fr_avansvar.setValueProvider(ao->valueProvider());
            host.fr_avansvar.setDataset(advanceReportDatasetName(), ao->dataset());
            if (!host.fr_avansvar.prepare())
                return 1;
            QString error;
            return report::exportPdf(host.fr_avansvar.prepared(), args[2], &error) ? 0 : 1;
        }
        if (!rep->prepare()) {
            std::fprintf(stderr, "%s\n", qPrintable(rep->lastError()));
            return 1;
        }
        QString error;
        return report::exportPdf(rep->prepared(), args[2], &error) ? 0 : 1;
    }
    std::unique_ptr<QDialog> dlg;
    if (which == u"norm"_s)
        dlg = std::make_unique<TF_norm>(tables, messages);
    else if (which == u"raschet"_s)
        dlg = std::make_unique<TF_raschet>(tables, messages, trip, &host);
    else if (which == u"vydacha"_s)
        dlg = std::make_unique<TF_vydacha>(tables, messages, trip, Money::fromUnits(9999999999900));
    else if (which == u"kalend"_s)
        dlg = std::make_unique<TF_kalend>(tables, messages);
    else
        return 2;
    dlg->show();
    if (args.size() > 2 && args[2].endsWith(u".png"_s)) {
        QTimer::singleShot(200, [&] {
            dlg->grab().save(args[2]);
            app.quit();
        });
    }
    return app.exec();
}

// Renders every document template to PDF for looking at: each form filled with fixed sample
// values (<component>.pdf; the group order also with two employees, rep_pr9a-2.pdf) and as the
// blank form prints it (<component>-blank.pdf); the registers over a small base of trips with
// the longest values their fields hold, several pages each. The trip documents with the
// longest values are rendered by the golden test (TRV_GOLDEN_PDF=DIR).
// Usage: render_gallery OUTDIR [--values FILE]
// FILE is JSON: for each component name an object of the template's bracketed names to the text
// they carry instead of the sample's ({"fr_avansvar": {"naim_org": "…", "sump": "…"}}).
#include "documents/report_host.h"
#include "expenses/advance_report.h"
#include "expenses/expense_list.h"
#include "platform/daycount.h"
#include "platform/report/loader.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "registers/registers.h"
#include "store/tables.h"
#include "tools/error_output.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The texts of --values: component name -> bracketed name -> text.
QHash<QString, QHash<QString, QString>> &givenValues()
{
    static QHash<QString, QHash<QString, QString>> values;
    return values;
}

// Reads the values file; false with the reason on stderr.
bool readValues(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (!doc.isObject()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path),
                     error.error != QJsonParseError::NoError ? qPrintable(error.errorString())
                                                             : "not a JSON object of components");
        return false;
    }
    const QJsonObject root = doc.object();
    for (auto c = root.begin(); c != root.end(); ++c) {
        if (!c.value().isObject()) {
            std::fprintf(stderr, "%s: \"%s\" is not an object of names\n", qPrintable(path), qPrintable(c.key()));
            return false;
        }
        const QJsonObject names = c.value().toObject();
        for (auto n = names.begin(); n != names.end(); ++n) {
            if (!n.value().isString() && !n.value().isDouble()) {
                std::fprintf(stderr, "%s: %s.%s is not a text\n", qPrintable(path), qPrintable(c.key()),
                             qPrintable(n.key()));
                return false;
            }
            givenValues()[c.key()][n.key()] =
                n.value().isString() ? n.value().toString() : QString::number(n.value().toDouble(), 'g', 17);
        }
    }
    return true;
}

// The provider with the given texts of the component in front of it. `blank`, when set, is
// the host's blank flag: a blank form stays blank.
trv::report::ValueProvider withGivenValues(const QString &component, trv::report::ValueProvider base,
                                           const bool *blank = nullptr)
{
    const auto it = givenValues().constFind(component);
    if (it == givenValues().cend())
        return base;
    return [names = *it, base = std::move(base), blank](const QString &name) -> std::optional<trv::report::Value> {
        if (!(blank && *blank))
            if (const auto v = names.constFind(name); v != names.cend())
                return trv::report::Value(*v);
        return base ? base(name) : std::nullopt;
    };
}

void giveValues(trv::report::Report &r, const bool *blank = nullptr)
{
    r.setValueProvider(withGivenValues(r.templateName(), r.valueProvider(), blank));
}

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
    s.rsp_is = true;
    s.rsp_dolg = u"Начальник цеха № 3"_s;
    s.rsp_fio = u"К.К. Кузнецов"_s;
    s.osn = u"Договор № 17 от 01.02.2005"_s;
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

// A base in memory: employees with the longest names, numbers and departments their fields
// hold, and `n` trips over one year, most of them reported.
void sampleBase(trv::Tables &tables, int n)
{
    using trv::TableId;
    for (TableId id : {TableId::Sotr, TableId::Kom}) {
        trv::MemTable &t = tables.table(id);
        trv::Tables::defineTable(id, t);
        t.createTable();
        t.setIndexName(u"first"_s);
    }
    const QStringList names = {u"Константинопольский-Мельник К.К"_s, u"Иванов И.И."_s, u"Смирнова А.П."_s,
                               u"Кузнецов-Задунайский В.В."_s,       u"Ли Ю."_s,       u"Петров П.П."_s};
    const QStringList tabns = {u"1234567890"_s, u"17"_s, u"9"_s, u"10"_s, QString(), u"0875"_s};
    const QStringList departments = {u"Отдел главного механика и энергетика по ремонту обо"_s,
                                     u"Бухгалтерия"_s,
                                     u"Цех № 3"_s,
                                     u"Служба технического контроля и метрологического обес"_s,
                                     u"Отдел кадров"_s,
                                     u"Цех № 12"_s,
                                     u"Конструкторское бюро"_s,
                                     u"Отдел материально-технического снабжения"_s};
    const QStringList topics = {
        u"12"_s, u"Ремонт и наладка котельного оборудования заказчика"_s, u"7-А"_s, u"301"_s, u"Авторский надзор"_s,
        u"44"_s, u"Пусконаладочные работы на объектах заказчика"_s};
    const QStringList places = {
        u"Россия, Архангельская обл., г. Северодвинск, ОАО «Производственное объединение «Северное машиностроительное "
        u"предприятие», ФГУП «Центральное конструкторское бюро морской техники «Рубин», ЗАО «Северодвинский "
        u"судоремонтный завод «Звездочка-Инжиниринг»"_s,
        u"г. Киров, ООО «Вятка»"_s, u"г. Москва, Министерство промышленности и торговли Российской Федерации"_s,
        u"г. Шахты"_s, u"г. Котельнич, ОАО «Котельничский механический завод»"_s};
    trv::MemTable &sotr = tables.kbm_sotr;
    for (int i = 0; i < names.size(); ++i) {
        if (i == 4)
            continue; // this one left the enterprise: the registers show no number for him
        sotr.append();
        sotr.setString(u"fiokr", names[i]);
        sotr.setString(u"fio", names[i]);
        sotr.setString(u"tabn", tabns[i]);
        sotr.setString(u"otdel", departments[i % departments.size()]);
        sotr.post();
    }
    trv::MemTable &kom = tables.kbm_kom;
    const QDate start(2005, 1, 10);
    for (int i = 0; i < n; ++i) {
        const QDate datn = start.addDays(i * 3);
        const int srok = 1 + (i * 7) % 30;
        kom.append();
        kom.setString(u"fiokr", names[i % names.size()]);
        kom.setString(u"otdel", departments[i % departments.size()]);
        kom.setString(u"punktorgp", places[i % places.size()]);
        kom.setString(u"punktorgk", places[i % places.size()]);
        kom.setInteger(u"srok", srok);
        kom.setDateTime(u"datn", trv::toDayCount(datn));
        kom.setDateTime(u"datk", trv::toDayCount(datn.addDays(srok - 1)));
        kom.setString(u"cel", u"Наладка оборудования"_s);
        kom.setString(u"tema", topics[i % topics.size()]);
        if (i % 5 != 4) {
            kom.setCurrency(u"sum", trv::Money::fromDouble(150.5 + (i * 7919) % 99800));
            kom.setDateTime(u"datot", trv::toDayCount(datn.addDays(srok + 2)) + 0.5);
        }
        kom.setString(u"nomk", i % 9 == 0 ? QString() : QString::number(100000 - i * 37));
        kom.setDateTime(u"dat_kom", trv::toDayCount(datn.addDays(-2)));
        kom.post();
    }
}

bool renderRegisters(trv::TF_fr &host, const QDir &out)
{
    trv::Tables tables(out.filePath(u"base-not-written"_s));
    sampleBase(tables, 400);
    trv::Registers reg(tables);
    reg.attach(host);
    for (trv::report::Report *r : {&host.rep_gur, &host.rep_reestr, &host.rep_itog, &host.rep_spis})
        giveValues(*r);
    const auto at = [](int y, int m, int d) { return trv::toDayCount(QDate(y, m, d)); };
    bool ok = true;

    reg.params.RegisterKind = trv::RegisterId::Journal;
    trv::confirmParams(reg.params, QDate(2005, 1, 1), QDate(2005, 12, 31), false, 1, false);
    reg.BuildJournal();
    ok = host.rep_gur.prepare() && save(host.rep_gur.prepared(), out.filePath(u"rep_gur.pdf"_s)) && ok;

    reg.params.RegisterKind = trv::RegisterId::Summary;
    reg.params.PeriodFrom = at(2005, 1, 1);
    reg.params.PeriodTo = at(2006, 6, 30);
    reg.params.OnlyMonth = 0;
    reg.BuildSummary();
    ok = host.rep_reestr.prepare() && save(host.rep_reestr.prepared(), out.filePath(u"rep_reestr.pdf"_s)) && ok;
    reg.params.PeriodTo = at(2008, 12, 31);
    reg.params.OnlyMonth = 9;
    reg.BuildSummary();
    ok = host.rep_itog.prepare() && save(host.rep_itog.prepared(), out.filePath(u"rep_itog.pdf"_s)) && ok;

    reg.params.RegisterKind = trv::RegisterId::Unreported;
    reg.params.PeriodFrom = at(2005, 1, 1);
    reg.params.PeriodTo = at(2008, 12, 31);
    reg.BuildUnreported();
    ok = host.rep_spis.prepare() && save(host.rep_spis.prepared(), out.filePath(u"rep_spis.pdf"_s)) && ok;
    host.host_list.clear();
    return ok;
}

trv::Tpos position(QDate date, const QString &nomd, const QString &naimd, qint64 units, bool counted)
{
    return {trv::toDayCount(date), nomd, naimd, trv::Money::fromUnits(units), counted};
}

// The filled advance report: three positions (1000.00 and 265.25 counted, 50.00 not), and the
// same form with the longest values its fields take (fr_avansvar-long.pdf).
bool renderAdvanceReport(const trv::Settings &settings, const QDir &out)
{
    QTemporaryDir dir;
    trv::Tables tables(dir.path());
    for (int i = 0; i < trv::kTableCount; ++i) {
        const auto id = trv::TableId(i);
        trv::Tables::defineTable(id, tables.table(id));
        tables.table(id).createTable();
        tables.table(id).setIndexName(u"first"_s);
    }
    const auto employee = [&](const QString &fiokr, const QString &tabn, const QString &dolgn) {
        trv::MemTable &t = tables.kbm_sotr;
        t.append();
        t.setString(u"fiokr", fiokr);
        t.setString(u"tabn", tabn);
        t.setString(u"dolgn", dolgn);
        t.post();
    };
    employee(u"Иванов И.И."_s, u"1234"_s, u"Инженер-технолог 1 категории"_s);
    employee(u"Константинопольский К.К."_s, u"0012345678"_s,
             u"Ведущий инженер-конструктор по проектированию технологического оборудования"_s);

    trv::tools::ErrorOutput messages;
    trv::TF_fr host(settings, messages);
    bool ok = true;
    const auto renderOne = [&](const trv::ExpenseList &list, const trv::Tkom &trip, const QString &file) {
        trv::AdvanceReport values(list, trip, tables, host.settings());
        host.fr_avansvar.setValueProvider(withGivenValues(u"fr_avansvar"_s, values.valueProvider()));
        host.fr_avansvar.setDataset(trv::advanceReportDatasetName(), values.dataset());
        ok = host.fr_avansvar.prepare() && ok;
        ok = save(host.fr_avansvar.prepared(), out.filePath(file)) && ok;
    };

    trv::Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    trip.otdel = u"Отдел главного механика"_s;
    trv::ExpenseList list;
    list.append(position(QDate(2005, 3, 5), u"17"_s, u"Железнодорожный билет Москва — Архангельск"_s, 10000000, true));
    list.append(position(QDate(2005, 3, 14), u"А-215"_s, u"Счет гостиницы «Двина»"_s, 2652500, true));
    list.append(position(QDate(), u""_s, u"Суточные сверх нормы"_s, 500000, false));
    list.setCounted(2, false);
    list.DocCount = 3;
    list.SheetCount = 4;
    renderOne(list, trip, u"fr_avansvar.pdf"_s);

    trv::Settings longSettings = settings;
    longSettings.pname = u"Открытое акционерное общество «Северодвинский ордена Трудового Красного Знамени "
                         u"машиностроительный завод имени В.И. Ленина» (ОАО «СМЗ»), г. Северодвинск"_s;
    longSettings.dolgn = u"Заместитель генерального директора по персоналу"_s;
    longSettings.fio = u"К.К. Константинопольский"_s;
    trv::TF_fr longHost(longSettings, messages);
    trv::Tkom longTrip;
    longTrip.fiokr = u"Константинопольский К.К."_s;
    longTrip.otdel = u"Отдел главного механика и энергетика (ОГМиЭ)"_s;
    trv::ExpenseList longList;
    for (int i = 0; i < 40; ++i)
        longList.append(position(QDate(2005, 3, 5).addDays(i % 20), u"ПКО-2005/0345"_s,
                                 i % 3 == 0 ? QString(200, u'ж').replace(7, 1, u" "_s)
                                            : u"Проживание в гостинице «Пур-Наволок Отель» с 5 по 14 марта, "
                                              u"счет № 1234 с приложением кассового чека"_s,
                                 99999999900, true));
    longList.append(position(QDate(2005, 3, 14), u"1"_s, u"Такси"_s, 250000, true));
    longList.DocCount = 65535;
    longList.SheetCount = 65535;
    {
        trv::AdvanceReport values(longList, longTrip, tables, longSettings);
        longHost.fr_avansvar.setValueProvider(withGivenValues(u"fr_avansvar"_s, values.valueProvider()));
        longHost.fr_avansvar.setDataset(trv::advanceReportDatasetName(), values.dataset());
        ok = longHost.fr_avansvar.prepare() && ok;
        ok = save(longHost.fr_avansvar.prepared(), out.filePath(u"fr_avansvar-long.pdf"_s)) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QGuiApplication app(argc, argv);
    const bool withValues = argc == 4 && qstrcmp(argv[2], "--values") == 0;
    if (argc != 2 && !withValues) {
        std::fprintf(stderr, "usage: render_gallery OUTDIR [--values FILE]\n");
        return 2;
    }
    if (withValues && !readValues(QString::fromLocal8Bit(argv[3])))
        return 2;
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(u"."_s)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const trv::Settings settings = sampleSettings();
    trv::tools::ErrorOutput messages;
    trv::TF_fr host(settings, messages);
    host.datkp = sampleTrip(u"Иванов Иван Иванович"_s, u"1234"_s);
    for (trv::report::Report *r : {&host.rep_kom, &host.rep_pr, &host.rep_pr9a, &host.rep_szvar})
        giveValues(*r, &host.blank_form);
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
    // The same group of two: the third column stays empty.
    host.host_list.removeAt(2);
    ok = host.rep_pr9a.prepare() && ok;
    ok = save(host.rep_pr9a.prepared(), out.filePath(u"rep_pr9a-2.pdf"_s)) && ok;
    host.host_list.clear();

    // The filled service assignment: months as two digits.
    host.datkp.s_m = host.datkp.po_m = u"03"_s;
    ok = host.rep_szvar.prepare() && ok;
    ok = save(host.rep_szvar.prepared(), out.filePath(u"rep_szvar.pdf"_s)) && ok;

    // The blank-only service assignment and advance report: their "filled" pictures carry the
    // two names they hold.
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
        ok = save(trv::report::prepare(*t, withGivenValues(r->templateName(), twoNames)),
                  out.filePath(r->templateName() + u".pdf"_s)) &&
             ok;
        host.blank_form = true;
        ok = r->prepare() && ok;
        ok = save(r->prepared(), out.filePath(r->templateName() + u"-blank.pdf"_s)) && ok;
        host.blank_form = false;
    }
    ok = renderRegisters(host, out) && ok;
    ok = renderAdvanceReport(settings, out) && ok;
    return ok ? 0 : 1;
}

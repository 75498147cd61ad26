// The five unified-form templates: they load, every object lies on the page inside the margins,
// every bracketed name is one their provider answers, the corrected form texts are in place,
// and the blank forms print exactly their fixed texts, none of them cut.
#include "documents/report_host.h"
#include "platform/report/loader.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "templates/templates.h"
#include "tests/documents/document_samples.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

struct FormCase
{
    const char *name;
    bool landscape;
    int pages;
    QStringList names;  // every bracketed name the template must hold
    QStringList fixed;  // texts that must stand on the form exactly like this
    QStringList absent; // texts of the printed originals that were corrected
};

const QList<FormCase> &forms()
{
    static const QList<FormCase> cases = {
        {"rep_kom",
         false,
         1,
         {u"param_pname"_s, u"nomer_kom"_s, u"date_kom"_s, u"fio"_s,  u"tabn"_s, u"dolg"_s, u"otdel"_s,   u"punkt"_s,
          u"cel"_s,         u"srok"_s,      u"s_d"_s,      u"s_m"_s,  u"s_y"_s,  u"po_d"_s, u"po_m"_s,    u"po_y"_s,
          u"param_dolgn"_s, u"param_fio"_s, u"vibis"_s,    u"s_dv"_s, u"s_mv"_s, u"s_yv"_s, u"v_dolgn"_s, u"v_fio"_s},
         {u"Унифицированная  форма №  Т-10"_s, u"от 06.04.01 № 26"_s, u"0301024"_s, u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s,
          u"наименование предприятия"_s, u"дней    (не считая времени нахождения в пути)"_s,
          u"Действительно по предъявлении паспорта"_s, u"место постоянной работы:"_s, u"М.П."_s, u"«"_s, u"»"_s},
         {u"Т- 10"_s, u"\""_s}},
        {"rep_pr",
         false,
         1,
         {u"param_pname"_s, u"fio"_s, u"tabn"_s, u"dolg"_s, u"otdel"_s, u"punkt"_s, u"srok"_s, u"s_d"_s, u"s_m"_s,
          u"s_y"_s, u"po_d"_s, u"po_m"_s, u"po_y"_s, u"cel"_s, u"tema"_s, u"zadanie"_s, u"param_dolgn"_s,
          u"param_fio"_s},
         {u"Унифицированная  форма №  Т-9"_s, u"0301022"_s, u"ПРИКАЗ"_s, u"наименование  организации"_s,
          u"о направлении работника в командировку"_s, u"Командировка за счет средств"_s,
          u"С приказом (распоряжением) ознакомлен"_s, u"20        года"_s, u"«"_s, u"»"_s},
         {u"\""_s}},
        {"rep_pr9a",
         false,
         1,
         {u"param_pname"_s, u"fio1"_s,   u"fio2"_s,    u"fio3"_s,        u"tabn1"_s,    u"tabn2"_s, u"tabn3"_s,
          u"otdel1"_s,      u"otdel2"_s, u"otdel3"_s,  u"prof1"_s,       u"prof2"_s,    u"prof3"_s, u"gorod"_s,
          u"org"_s,         u"datn1"_s,  u"datn2"_s,   u"datn3"_s,       u"datk1"_s,    u"datk2"_s, u"datk3"_s,
          u"srok1"_s,       u"srok2"_s,  u"srok3"_s,   u"cel1"_s,        u"cel2"_s,     u"cel3"_s,  u"tema1"_s,
          u"tema2"_s,       u"tema3"_s,  u"zadanie"_s, u"param_dolgn"_s, u"param_fio"_s},
         {u"Унифицированная  форма №  Т-9а"_s, u"0301023"_s, u"о направлении работников в командировку"_s,
          u"   Фамилия, имя, отчество"_s, u"   Табельный   номер"_s, u"место\nназначения"_s,
          u"  срок (календарные дни)"_s, u"   Командировка за счет средств"_s},
         {u"0301022"_s, u"назаначения"_s}},
        {"rep_sz",
         true,
         1,
         {u"naimorg"_s, u"fio"_s},
         {u"Унифицированная форма № Т-10а"_s,
          u"Утверждена постановлением Государственного комитета по статистике  РФ"_s, u"от 06.04.01 № 26"_s,
          u"0301025"_s, u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s, u"для направления в командировку и отчет о его выполнении"_s,
          u"Содержание задания(цель)"_s, u"Краткий отчет о выполнении задания"_s, u"«              »"_s,
          u"20       года"_s},
         {u"03010125"_s, u"от 06.04.2002 г. № 26"_s, u"Т10а"_s, u"<<"_s}},
        {"rep_szvar",
         true,
         1,
         {u"org"_s, u"now"_s, u"fio"_s, u"tabn"_s, u"otdel"_s, u"dolgn"_s, u"gorod"_s, u"predpr"_s, u"datn"_s,
          u"datk"_s, u"srok"_s, u"osn"_s, u"cel"_s, u"rsp_dolg"_s, u"rsp_fio"_s, u"param_dolgn"_s, u"param_fio"_s},
         {u"Унифицированная форма № Т-10а"_s, u"от 06.04.01 № 26"_s, u"0301025"_s, u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s,
          u"Заключение о выполнении задания"_s, u"«              »"_s, u"организация -\nплательщик"_s},
         {u"03010125"_s, u"от 06.04.2002 г. № 26"_s, u"Т10а"_s, u"<<"_s}},
        {"rep_avans",
         false,
         2,
         {u"naimorg"_s, u"fio"_s},
         {u"Унифицированная форма № АО-1"_s, u"Утверждена постановлением Госкомстата России от 01.08.01 № 55"_s,
          u"0302001"_s, u"УТВЕРЖДАЮ"_s, u"АВАНСОВЫЙ ОТЧЕТ"_s, u"     Получен аванс 1. из кассы"_s, u"Итого получено"_s,
          u"линия отреза"_s, u"Итого:"_s, u"Сумма расхода"_s, u"принятая к учету"_s},
         {u"командировочные расходы"_s, u"фамилия, инициалы"_s}},
    };
    return cases;
}

std::shared_ptr<const report::Template> load(const FormCase &c)
{
    QString error;
    const QString name = QString::fromLatin1(c.name);
    auto t = report::loadTemplate(templates::resourcePath(name), name, &error);
    EXPECT_TRUE(t) << c.name << ": " << error.toStdString();
    return t;
}

// The fixed text of a text object: its literals, with every name printed empty.
QString fixedText(const report::TextObject &o)
{
    QString s;
    for (const report::Segment &seg : o.segments)
        if (!seg.isName)
            s += seg.text;
    return s;
}

class DocumentTemplates : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(DocumentTemplates, LoadsWithItsPageAndNames)
{
    const FormCase &c = GetParam();
    const auto t = load(c);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, QString::fromLatin1(c.name));
    EXPECT_EQ(t->landscape, c.landscape);
    EXPECT_EQ(t->pages.size(), c.pages);
    const QStringList used = report::variableNames(*t);
    EXPECT_EQ(QSet<QString>(used.begin(), used.end()), QSet<QString>(c.names.begin(), c.names.end()));

    // Every name is one the component's provider answers: the filled forms with values, the two
    // blank-only forms while the blank flag is set.
    const Settings settings = test::sampleSettings();
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    host.datkp = test::sampleTrip();
    Tdatgr g{u"Архангельск"_s, u"ОАО «Порт»"_s, test::sampleTrip()};
    host.host_list.append(&g);
    const QString component = QString::fromLatin1(c.name);
    host.blank_form = component == u"rep_sz" || component == u"rep_avans";
    for (const QString &n : used) {
        std::optional<report::Value> v;
        if (component == u"rep_kom" || component == u"rep_pr")
            v = host.rep_komGetValue(n);
        else if (component == u"rep_pr9a")
            v = host.rep_pr9aGetValue(n);
        else if (component == u"rep_sz")
            v = host.rep_szGetValue(n);
        else if (component == u"rep_szvar")
            v = host.rep_szvarGetValue(n);
        else
            v = host.rep_avansGetValue(n);
        EXPECT_TRUE(v.has_value()) << c.name << ": [" << n.toStdString() << "] is not answered";
    }
    host.host_list.clear();
}

TEST_P(DocumentTemplates, EveryObjectLiesInsideTheMargins)
{
    const FormCase &c = GetParam();
    const auto t = load(c);
    ASSERT_TRUE(t);
    const QSizeF paper = t->paperSize();
    const QRectF inside(t->margins.left(), t->margins.top(), paper.width() - t->margins.left() - t->margins.right(),
                        paper.height() - t->margins.top() - t->margins.bottom());
    const QRectF area = inside.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    for (int p = 0; p < t->pages.size(); ++p) {
        const report::ObjectList &o = t->pages[p].objects;
        EXPECT_TRUE(t->pages[p].bands.isEmpty()) << c.name << ": the forms are fixed pages";
        for (const report::TextObject &x : o.texts)
            EXPECT_TRUE(area.contains(x.rect)) << c.name << " page " << p + 1 << ": " << fixedText(x).toStdString();
        for (const report::LineObject &l : o.lines)
            EXPECT_TRUE(area.contains(l.p1) && area.contains(l.p2))
                << c.name << " page " << p + 1 << ": line at " << l.p1.x() << "," << l.p1.y();
        for (const report::RectObject &r : o.rects)
            EXPECT_TRUE(area.contains(r.rect)) << c.name << " page " << p + 1;
    }
}

TEST_P(DocumentTemplates, HoldsItsFixedTextsWithTheCorrections)
{
    const FormCase &c = GetParam();
    const auto t = load(c);
    ASSERT_TRUE(t);
    QStringList texts;
    for (const report::PageTemplate &p : t->pages)
        for (const report::TextObject &o : p.objects.texts)
            texts << fixedText(o);
    for (const QString &f : c.fixed)
        EXPECT_TRUE(texts.contains(f)) << c.name << " lacks \"" << f.toStdString() << '"';
    for (const QString &a : c.absent)
        for (const QString &s : texts)
            EXPECT_FALSE(s.contains(a)) << c.name << " holds \"" << a.toStdString() << '"';
}

// The blank form prints every object's fixed text, nothing else, and no line of it falls
// outside its object.
TEST_P(DocumentTemplates, BlankFormPrintsExactlyItsFixedTextsUncut)
{
    const FormCase &c = GetParam();
    const auto t = load(c);
    ASSERT_TRUE(t);
    const Settings settings = test::sampleSettings();
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    host.datkp = test::sampleTrip();
    host.blank_form = true;
    const report::PreparedReport r = report::prepare(*t, [&](const QString &n) { return host.rep_komGetValue(n); });
    ASSERT_EQ(r.pages.size(), c.pages);
    for (int p = 0; p < c.pages; ++p) {
        QStringList expected;
        for (const report::TextObject &o : t->pages[p].objects.texts)
            expected << fixedText(o);
        QStringList printed;
        for (const report::TextOp &op : r.pages[p].texts) {
            printed << op.text;
            for (const report::TextLine &l : op.lines)
                EXPECT_TRUE(l.baseline.y() <= op.rect.bottom() + 1e-6 && l.baseline.y() > op.rect.top())
                    << c.name << " page " << p + 1 << ": \"" << l.text.toStdString() << "\" is cut";
            if (!op.wrap && !op.text.trimmed().isEmpty()) {
                EXPECT_EQ(op.lines.size(), op.text.count(u'\n') + 1)
                    << c.name << " page " << p + 1 << ": \"" << op.text.toStdString() << '"';
            }
        }
        expected.removeAll(QString());
        printed.removeAll(QString());
        expected.sort();
        printed.sort();
        EXPECT_EQ(printed, expected) << c.name << " page " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DocumentTemplates, ::testing::ValuesIn(forms()),
                         [](const auto &tc) { return std::string(tc.param.name); });

// Filled with the sample values, the certificate and the orders hold each value once, on
// their one page, and the group order's third column stays empty for a group of two.
TEST(FilledForms, ValuesStandOnTheirForms)
{
    Settings settings = test::sampleSettings();
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    host.datkp = test::sampleTrip();
    host.for_certificate = true;
    ASSERT_TRUE(host.rep_kom.prepare());
    const QStringList kom = test::pageTexts(host.rep_kom.prepared());
    for (const QString &v : {u"Иванов Иван Иванович"_s, u"1234"_s, u"Инженер-технолог"_s, u"N77"_s, u"03.03.2005"_s,
                             u"Генеральный директор"_s, u"П.П. Петров"_s, u"С.С. Сидорова"_s})
        EXPECT_TRUE(kom.contains(v)) << "rep_kom lacks " << v.toStdString();
    EXPECT_EQ(kom.count(u"марта"_s), 3) << "start, end and departure months";

    host.for_certificate = false;
    ASSERT_TRUE(host.rep_pr.prepare());
    const report::PreparedReport &pr = host.rep_pr.prepared();
    ASSERT_EQ(pr.pages.size(), 1);
    EXPECT_TRUE(test::pageTexts(pr).contains(u"темы 12"_s));
    EXPECT_TRUE(test::pageTexts(pr).contains(u"служебное задание"_s));
    EXPECT_TRUE(test::anyTextContains(pr, u"Архангельск, ОАО «Порт»"_s));
    EXPECT_FALSE(test::anyTextContains(pr, u"г. Архангельск"_s));

    Tdatgr a{u"Архангельск"_s, u"ОАО «Порт»"_s, test::sampleTrip()};
    Tdatgr b = a;
    b.vals.fio = u"Смирнова Анна Петровна"_s;
    host.host_list.append(&a);
    host.host_list.append(&b);
    host.group_cursor = 0;
    ASSERT_TRUE(host.rep_pr9a.prepare());
    EXPECT_EQ(host.group_count, 2);
    const QStringList g = test::pageTexts(host.rep_pr9a.prepared());
    EXPECT_TRUE(g.contains(u"Иванов Иван Иванович"_s));
    EXPECT_TRUE(g.contains(u"Смирнова Анна Петровна"_s));
    EXPECT_EQ(g.count(u"12"_s), 2) << "the stored topic, once per trip";
    host.host_list.clear();
}

} // namespace
} // namespace trv

// End to end: each blank form exported to PDF and read back with pdftotext, pdffonts and
// pdfinfo shows its fixed texts and no variable text, on its paper, with embedded fonts.
#include "documents/blank_forms.h"
#include "documents/report_host.h"
#include "expenses/advance_report.h"
#include "expenses/expense_list.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/documents/document_samples.h"
#include "tests/support/memory_tables.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One text per page, with the runs of blanks pdftotext puts between positioned words squeezed.
QStringList pdfPages(const QString &pdf, int pages)
{
    QStringList out;
    for (int i = 1; i <= pages; ++i) {
        QString t =
            run(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(i), u"-l"_s, QString::number(i), pdf, u"-"_s});
        out << t.simplified();
    }
    return out;
}

struct PdfCase
{
    const char *component;
    bool (BlankForms::*command)();
    QString pageSize;
    QString title;            // the PDF's title: the document's name, not the component's
    QList<QStringList> texts; // per page, texts that must be read back
};

class BlankPdf : public ::testing::TestWithParam<PdfCase>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
    }
    void TearDown() override { report::setPreviewHookForTests({}); }
    test::TempDir dir;
};

TEST_P(BlankPdf, ShowsItsFixedTextsAndNoValue)
{
    const PdfCase &c = GetParam();
    Settings settings = test::sampleSettings();
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    host.datkp = test::sampleTrip();
    Tdatgr g{u"Архангельск"_s, u"ОАО «Порт»"_s, test::sampleTrip()};
    host.host_list.append(&g);
    BlankForms blanks(host, nullptr);

    const QString pdf = dir.file(QString::fromLatin1(c.component) + u".pdf"_s);
    bool exported = false;
    QString error;
    report::setPreviewHookForTests(
        [&](const report::PreparedReport &r) { exported = report::exportPdf(r, pdf, &error); });
    ASSERT_TRUE((blanks.*c.command)());
    ASSERT_TRUE(exported) << error.toStdString();
    host.host_list.clear();

    const QString info = run(u"pdfinfo"_s, {pdf});
    const auto pagesLine = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    ASSERT_TRUE(pagesLine.hasMatch()) << info.toStdString();
    EXPECT_EQ(pagesLine.captured(1).toInt(), c.texts.size());
    EXPECT_TRUE(info.contains(c.pageSize)) << info.toStdString();
    EXPECT_TRUE(
        QRegularExpression(u"Title:\\s+"_s + QRegularExpression::escape(c.title) + u'\n').match(info).hasMatch())
        << info.toStdString();

    const QStringList pages = pdfPages(pdf, int(c.texts.size()));
    for (int p = 0; p < c.texts.size(); ++p) {
        for (const QString &t : c.texts[p])
            EXPECT_TRUE(pages[p].contains(t)) << c.component << " page " << p + 1 << " lacks " << t.toStdString();
        for (const QString &v : test::sampleVariableTexts())
            EXPECT_FALSE(pages[p].contains(v)) << c.component << " page " << p + 1 << " shows " << v.toStdString();
    }

    // Every font embedded, TrueType outlines, and none of them a stand-in.
    const QStringList fonts = run(u"pdffonts"_s, {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &f : fonts) {
        EXPECT_TRUE(f.contains(u" yes "_s)) << f.toStdString();
        EXPECT_FALSE(f.contains(u"Type 3"_s)) << f.toStdString();
        EXPECT_FALSE(f.contains(u"DejaVu"_s)) << f.toStdString();
    }
}

const PdfCase kCases[] = {
    {"rep_kom",
     &BlankForms::N_bkomClick,
     u"595 x 842 pts"_s,
     u"Командировочное удостоверение (бланк)"_s,
     {{u"Унифицированная форма № Т-10"_s, u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s, u"0301024"_s, u"Работник"_s,
       u"командируется в"_s, u"Действительно по предъявлении паспорта"_s, u"Выбыл из"_s, u"Прибыл в"_s}}},
    {"rep_pr",
     &BlankForms::N_bprClick,
     u"595 x 842 pts"_s,
     u"Приказ о направлении работника в командировку (бланк)"_s,
     {{u"Унифицированная форма № Т-9"_s, u"ПРИКАЗ"_s, u"0301022"_s, u"о направлении работника в командировку"_s,
       u"Направить в командировку:"_s, u"Руководитель организации"_s}}},
    {"rep_pr9a",
     &BlankForms::N_bpraClick,
     u"595 x 842 pts"_s,
     u"Приказ о направлении работников в командировку (бланк)"_s,
     {{u"Унифицированная форма № Т-9а"_s, u"0301023"_s, u"о направлении работников в командировку"_s,
       u"Фамилия, имя, отчество"_s, u"назначения"_s}}},
    {"rep_sz",
     &BlankForms::N_bszClick,
     u"842 x 595 pts"_s,
     u"Служебное задание (бланк)"_s,
     {{u"Унифицированная форма № Т-10а"_s, u"0301025"_s, u"от 06.04.01 № 26"_s, u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s,
       u"Заключение о выполнении задания"_s}}},
    {"rep_avans",
     &BlankForms::N_baoClick,
     u"595 x 842 pts"_s,
     u"Авансовый отчет (бланк)"_s,
     {{u"Унифицированная форма № АО-1"_s, u"0302001"_s, u"АВАНСОВЫЙ ОТЧЕТ"_s, u"УТВЕРЖДАЮ"_s, u"Подотчетное лицо"_s,
       u"линия отреза"_s},
      // The reverse numbers its columns under the head, as the filled report does.
      {u"Наименование документа"_s, u"1 2 3 4 5 6 7 8 9"_s, u"Итого:"_s, u"Подотчетное лицо"_s}}},
};

INSTANTIATE_TEST_SUITE_P(Forms, BlankPdf, ::testing::ValuesIn(kCases),
                         [](const auto &tc) { return std::string(tc.param.component); });

// The filled forms with the longest values their fields hold, written to PDF and read back:
// every word of every value is on the page, none replaced by an ellipsis.
TEST(FilledPdf, LongValuesArePrintedWhole)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    Settings settings = test::sampleSettings();
    settings.pname = u"Федеральное государственное унитарное предприятие «Северное производственное объединение "
                     u"машиностроения и судоремонта имени академика А.П. Александрова» (филиал)"_s;
    settings.dolgn = u"Заместитель генерального директора по персоналу"_s;
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    Tdatkp d = test::sampleTrip();
    d.fio = u"Константинопольская Анастасия-Виктория Александровна"_s;
    d.dolg = u"Ведущий инженер-конструктор по проектированию судовых систем 1 категор"_s;
    d.otdel = u"Отдел главного механика и энергетического хозяйст"_s;
    d.cel = u"Участие в пусконаладочных работах на котельном оборудовании заказчика, согласование технической "
            u"документации, обучение обслуживающего персонала и подписание актов приёмки выполненных работ"_s;
    d.punktorgp = d.punktorgk = u"Россия, г. Архангельск, г. Северодвинск, г. Мурманск, ОАО «Архангельский морской "
                                u"торговый порт», ФГУП «Производственное объединение Севмаш», ОАО «Мурманское "
                                u"морское пароходство»"_s;
    d.punkts = u"Россия, г. Архангельск, г. Северодвинск, г. Мурманск"_s;
    d.orgs = u"ОАО «Архангельский морской торговый порт», ФГУП «Производственное объединение Севмаш»"_s;
    host.datkp = d;
    test::TempDir dir;
    for (report::Report *r : {&host.rep_kom, &host.rep_pr, &host.rep_szvar}) {
        host.for_certificate = r == &host.rep_kom;
        ASSERT_TRUE(r->prepare());
        const QString pdf = dir.file(r->templateName() + u".pdf"_s);
        QString error;
        ASSERT_TRUE(report::exportPdf(r->prepared(), pdf, &error)) << error.toStdString();
        const QString page = pdfPages(pdf, 1).value(0);
        EXPECT_FALSE(page.contains(QChar(0x2026))) << r->templateName().toStdString();
        // Named for the person who reads it in the viewer and the print queue.
        const QString title = r == &host.rep_kom ? u"Командировочное удостоверение № N77 — "_s + d.fio
                              : r == &host.rep_pr ? u"Приказ о направлении работника в командировку — "_s + d.fio
                                                  : u"Служебное задание — "_s + d.fio;
        EXPECT_EQ(r->prepared().title, title);
        EXPECT_TRUE(run(u"pdfinfo"_s, {pdf}).contains(title)) << title.toStdString();
        const QStringList values =
            r == &host.rep_szvar
                ? QStringList{settings.pname, d.fio, d.dolg, d.otdel, d.cel, d.punkts, d.orgs}
                : QStringList{settings.pname, settings.dolgn, d.fio, d.dolg, d.otdel, d.cel, d.punktorgp};
        for (const QString &v : values)
            // A line may end after the hyphen inside a word ("инженер-" / "конструктор").
            for (const QString &word : v.split(QRegularExpression(u"[ -]"_s), Qt::SkipEmptyParts))
                EXPECT_TRUE(page.contains(word)) << r->templateName().toStdString() << " lacks " << word.toStdString();
    }
}

// The name the save dialogs suggest: the document's title with what a file name cannot hold
// replaced and no dot left before the suffix.
TEST(DocumentNames, SuggestedFileNames)
{
    const struct
    {
        QString name, title, file;
    } cases[] = {
        {u"rep_kom"_s, u"Командировочное удостоверение № 41 — Иванов И.П."_s,
         u"Командировочное удостоверение № 41 — Иванов И.П.pdf"_s},
        {u"rep_spis"_s, u"Командировки без отчета с 01/01/25 по 31/01/25"_s,
         u"Командировки без отчета с 01_01_25 по 31_01_25.pdf"_s},
        {u"rep_gur"_s, QString(), u"rep_gur.pdf"_s},
        {u"x"_s, u"*?:. "_s, u"___.pdf"_s},
    };
    for (const auto &c : cases) {
        report::PreparedReport r;
        r.name = c.name;
        r.title = c.title;
        EXPECT_EQ(report::suggestedFileName(r, u".pdf"_s), c.file) << c.title.toStdString();
    }
}

// The advance report with the longest values, read back from its PDF: the amount in words on
// the approval, the check and the receipt, the organisation and the head's name print whole,
// and each continuation sheet of the reverse starts with the column numbers.
class AdvancePdf : public test::MemoryTables
{
};

TEST_F(AdvancePdf, LongValuesArePrintedWholeOnEverySheet)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    Settings settings = test::sampleSettings();
    settings.pname = u"Федеральное государственное бюджетное образовательное учреждение высшего образования "
                     u"«Московский государственный технический университет имени Н. Э. Баумана "
                     u"(национальный исследовательский университет)»"_s;
    settings.dolgn = u"Заместитель генерального директора по экономике и финансам"_s;
    settings.fio = u"А.-В. Константинопольский-Преображенский"_s;
    test::MessageRecorder recorder;
    TF_fr host(settings, recorder);
    ExpenseList list;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(list.append(Tpos{toDayCount(QDate(2025, 3, 5)), u"ПКО-2005/0345"_s,
                                     u"Проживание в гостинице «Пур-Наволок Отель» с 5 по 14 марта, счет № 1234"_s,
                                     Money::fromUnits(249999999900), true}));
    ASSERT_TRUE(list.append(Tpos{0, u"1"_s, u"Такси"_s, Money::fromUnits(3900), true}));
    Tkom trip;
    trip.fiokr = u"Иванов И.И."_s;
    AdvanceReport values(list, trip, tables, host.settings());
    host.fr_avansvar.setValueProvider(values.valueProvider());
    host.fr_avansvar.setDataset(advanceReportDatasetName(), values.dataset());
    ASSERT_TRUE(host.fr_avansvar.prepare());
    EXPECT_EQ(host.fr_avansvar.prepared().title, u"Авансовый отчет — Иванов И.И."_s);
    test::TempDir out;
    const QString pdf = out.file(u"fr_avansvar.pdf"_s);
    QString error;
    ASSERT_TRUE(report::exportPdf(host.fr_avansvar.prepared(), pdf, &error)) << error.toStdString();

    const int sheets = int(host.fr_avansvar.prepared().pages.size());
    ASSERT_GE(sheets, 3) << "the face and a reverse of two sheets or more";
    const QStringList pages = pdfPages(pdf, sheets);
    // The face in reading order, block by block (the layout mode puts its columns side by side).
    const QString face = run(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s}).simplified();
    const QString words =
        u"Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч девятьсот девяносто девять"_s;
    EXPECT_EQ(face.count(words), 3) << face.toStdString();
    for (const QString &v : {settings.pname, settings.dolgn})
        EXPECT_TRUE(face.contains(v)) << v.toStdString();
    // The head's name wraps after the hyphen of the compound name (pdftotext joins the two).
    EXPECT_TRUE(QRegularExpression(u"А\\.-В\\. Константинопольский-? ?Преображенский"_s).match(face).hasMatch())
        << face.toStdString();
    for (int p = 0; p < sheets; ++p)
        EXPECT_FALSE(pages[p].contains(QChar(0x2026))) << "sheet " << p + 1;
    for (int p = 2; p < sheets; ++p)
        EXPECT_TRUE(pages[p].startsWith(u"1 2 3 4 5 6 7 8 9 "_s))
            << "sheet " << p + 1 << ": " << pages[p].left(80).toStdString();
}

} // namespace
} // namespace trv

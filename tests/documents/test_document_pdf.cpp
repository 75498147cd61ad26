// End to end: each blank form exported to PDF and read back with pdftotext, pdffonts and
// pdfinfo shows its fixed texts and no variable text, on its paper, with embedded fonts.
#include "documents/report_host.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "tests/documents/document_samples.h"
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
    bool (TF_fr::*command)();
    QString pageSize;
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

    const QString pdf = dir.file(QString::fromLatin1(c.component) + u".pdf"_s);
    bool exported = false;
    QString error;
    report::setPreviewHookForTests(
        [&](const report::PreparedReport &r) { exported = report::exportPdf(r, pdf, &error); });
    ASSERT_TRUE((host.*c.command)());
    ASSERT_TRUE(exported) << error.toStdString();
    host.host_list.clear();

    const QString info = run(u"pdfinfo"_s, {pdf});
    const auto pagesLine = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
    ASSERT_TRUE(pagesLine.hasMatch()) << info.toStdString();
    EXPECT_EQ(pagesLine.captured(1).toInt(), c.texts.size());
    EXPECT_TRUE(info.contains(c.pageSize)) << info.toStdString();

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
     &TF_fr::N_bkomClick,
     u"595 x 842 pts"_s,
     {{u"Унифицированная форма № Т- 10"_s, u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s, u"0301024"_s, u"Работник"_s,
       u"командируется в"_s, u"Действительно по предъявлении паспорта"_s, u"Выбыл из"_s, u"Прибыл в"_s}}},
    {"rep_pr",
     &TF_fr::N_bprClick,
     u"595 x 842 pts"_s,
     {{u"Унифицированная форма № Т-9"_s, u"ПРИКАЗ"_s, u"0301022"_s, u"о направлении работника в командировку"_s,
       u"Направить в командировку:"_s, u"Руководитель организации"_s}}},
    {"rep_pr9a",
     &TF_fr::N_bpraClick,
     u"595 x 842 pts"_s,
     {{u"Унифицированная форма № Т-9а"_s, u"0301023"_s, u"о направлении работников в командировку"_s,
       u"Фамилия, имя, отчество"_s, u"назначения"_s}}},
    {"rep_sz",
     &TF_fr::N_bszClick,
     u"842 x 595 pts"_s,
     {{u"Унифицированная форма № Т10а"_s, u"0301025"_s, u"от 06.04.01 № 26"_s, u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s,
       u"Заключение о выполнении задания"_s}}},
    {"rep_avans",
     &TF_fr::N_baoClick,
     u"595 x 842 pts"_s,
     {{u"0302001"_s, u"АВАНСОВЫЙ ОТЧЕТ"_s, u"УТВЕРЖДАЮ"_s, u"Подотчетное лицо"_s, u"линия отреза"_s},
      {u"Наименование документа"_s, u"Сумма расхода"_s, u"Итого:"_s, u"Подотчетное лицо"_s}}},
};

INSTANTIATE_TEST_SUITE_P(Forms, BlankPdf, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.component); });

} // namespace
} // namespace trv

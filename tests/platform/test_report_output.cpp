// Prepared reports leaving the engine: PDF read back with poppler's tools, printing, the
// prepared-report file, the preview window and the font check.
#include "platform/report/fonts.h"
#include "platform/report/loader.h"
#include "platform/report/output.h"
#include "platform/report/prepared_io.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/support/bounded_call.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace trv::report;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kJournal = uR"(<report name="rep_test" orientation="landscape" margins="0 0 0 0"><page>
<band kind="title" height="20">
  <text x="20" y="2" w="257" h="16" font="Times New Roman Cyr" size="16" bold="1" align="center">Журнал&#10;учета работников, выбывающих в командировки</text>
</band>
<band kind="pageHeader" height="6">
  <text x="20" y="0" w="40" h="6" font="Times New Roman" bold="1" frame="lrtb" align="center">1</text>
  <text x="60" y="0" w="120" h="6" font="Times New Roman" bold="1" frame="lrtb" align="center">2</text>
</band>
<band kind="masterData" dataset="rows" height="6" stretch="1">
  <text x="20" y="0" w="40" h="6" font="Arial Cyr" frame="lrtb" stretch="band">[fio]</text>
  <text x="60" y="0" w="120" h="6" frame="lrtb" wrap="1" stretch="grow"> [mesto]</text>
</band>
<band kind="pageFooter" height="10">
  <line x1="230" y1="1" x2="277" y2="1" width="0.2" style="dot"/>
  <text x="230" y="2" w="47" h="5" align="right">Лист [Page#]</text>
</band>
</page></report>)"_s;

struct JournalData
{
    int count = 40;
    int cursor = 0;
    UserDataset dataset()
    {
        return {[this] { cursor = 0; }, [this] { ++cursor; }, [this] { return cursor >= count; }};
    }
    ValueProvider provider()
    {
        return [this](const QString &name) -> std::optional<Value> {
            if (name == u"fio"_s)
                return Value(u"Щербакова Ё.Ж. %1"_s.arg(cursor + 1));
            if (name == u"mesto"_s)
                return Value(u"г. Нижний Новгород, ОАО «Горьковский автомобильный завод» — цех № 5"_s);
            return std::nullopt;
        };
    }
};

PreparedReport journal(int rows = 40)
{
    QString error;
    auto t = parseTemplate(kJournal.toUtf8(), &error);
    EXPECT_NE(t, nullptr) << error.toStdString();
    JournalData d;
    d.count = rows;
    return prepare(*t, d.provider(), {{u"rows"_s, d.dataset()}});
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Pdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "poppler-utils not installed";
    }
    trv::test::TempDir dir;
};

TEST_F(Pdf, TextFontsAndPaperComeBack)
{
    const PreparedReport r = journal();
    ASSERT_GE(r.pages.size(), 2);
    const QString path = dir.file(u"journal.pdf"_s);
    QString error;
    ASSERT_TRUE(exportPdf(r, path, &error)) << error.toStdString();

    const QString page1 = run(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, path, u"-"_s});
    const QString page2 = run(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, path, u"-"_s});
    EXPECT_TRUE(page1.contains(u"учета работников, выбывающих в командировки"_s)) << page1.toStdString();
    EXPECT_TRUE(page1.contains(u"Щербакова Ё.Ж. 1"_s));
    EXPECT_TRUE(page1.contains(u"«Горьковский"_s));
    EXPECT_TRUE(page1.contains(u"Лист 1"_s));
    EXPECT_TRUE(page2.contains(u"Лист 2"_s)) << page2.toStdString();
    EXPECT_FALSE(page2.contains(u"Журнал"_s));

    const QString fonts = run(u"pdffonts"_s, {path});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(u"DejaVu"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"LiberationSans"_s) || fonts.contains(u"Arial"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"LiberationSerif"_s) || fonts.contains(u"TimesNewRoman"_s)) << fonts.toStdString();
    for (const QString &row : rows) {
        EXPECT_FALSE(row.contains(u"Type 3"_s)) << row.toStdString();
        // Columns: name type encoding emb sub uni ...: "emb" must be "yes".
        EXPECT_TRUE(row.contains(QRegularExpression(u"Identity-H\\s+yes"_s))) << row.toStdString();
    }

    const QString info = run(u"pdfinfo"_s, {path});
    EXPECT_TRUE(info.contains(QRegularExpression(u"Page size:\\s+(841\\.89|842) x (595\\.2\\d*|595) pts"_s)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\\b"_s.arg(r.pages.size()))));
}

TEST_F(Pdf, PortraitPageSize)
{
    QString error;
    auto t = parseTemplate(
        "<report name=\"p\"><page><text x=\"10\" y=\"10\" w=\"50\" h=\"5\">Приказ</text></page></report>", &error);
    ASSERT_NE(t, nullptr);
    const QString path = dir.file(u"p.pdf"_s);
    ASSERT_TRUE(exportPdf(prepare(*t, {}), path, &error));
    EXPECT_TRUE(run(u"pdfinfo"_s, {path})
                    .contains(QRegularExpression(u"Page size:\\s+(595\\.2\\d*|595) x (841\\.89|842) pts"_s)));
    EXPECT_TRUE(run(u"pdftotext"_s, {path, u"-"_s}).contains(u"Приказ"_s));
}

TEST_F(Pdf, NothingWrittenForAnEmptyReport)
{
    const QString path = dir.file(u"empty.pdf"_s);
    QString error;
    EXPECT_FALSE(exportPdf(PreparedReport{}, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Pdf, PrintPreparedGoesToTheTestPdf)
{
    QString error;
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kJournal.toUtf8(), &error));
    JournalData d;
    report.setValueProvider(d.provider());
    report.setDataset(u"rows"_s, d.dataset());
    ASSERT_TRUE(report.prepare());
    const QString path = dir.file(u"printed.pdf"_s);
    setPrintToPdfForTests(path);
    const bool ok = trv::report::printPrepared(report, &error);
    setPrintToPdfForTests({});
    ASSERT_TRUE(ok) << error.toStdString();
    const QString text = run(u"pdftotext"_s, {path, u"-"_s});
    EXPECT_TRUE(text.contains(u"Щербакова Ё.Ж. 40"_s));
    EXPECT_TRUE(text.contains(u"Лист 2"_s));
}

// What may stand where a prepared report is opened: each is refused at once with its name.
struct OddPrepared
{
    const char *name;
    std::function<void(const QString &path)> make;
    const char16_t *reason;
};

void PrintTo(const OddPrepared &c, std::ostream *os)
{
    *os << c.name;
}

class PreparedFileOdd : public ::testing::TestWithParam<OddPrepared>
{
};

TEST_P(PreparedFileOdd, IsRefusedAtOnceWithItsName)
{
    trv::test::TempDir dir;
    const QString path = dir.file(u"Отчет.trvrep"_s);
    GetParam().make(path);
    const auto error = trv::test::callBounded([&] {
        QString e;
        return loadPrepared(path, &e) ? u"loaded"_s : e;
    });
    ASSERT_TRUE(error.has_value()) << "the reader hung or died";
    EXPECT_TRUE(error->contains(u"\"Отчет.trvrep\""_s)) << error->toStdString();
    EXPECT_TRUE(error->contains(QString::fromUtf16(GetParam().reason))) << error->toStdString();
}

const OddPrepared kOddPrepared[] = {
    {"fifo", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, u"FIFO"},
    {"link to dev zero", [](const QString &p) { ASSERT_TRUE(QFile::link(u"/dev/zero"_s, p)); }, u"устройство"},
    {"folder", [](const QString &p) { ASSERT_TRUE(QDir().mkdir(p)); }, u"папка"},
    {"dangling link", [](const QString &p) { ASSERT_TRUE(QFile::link(p + u".none"_s, p)); }, u"несуществующий"},
    {"larger than 256 MiB",
     [](const QString &p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         ASSERT_TRUE(f.resize(maxPreparedFileSize + 1)); // sparse: no disk used
     },
     u"слишком велик"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PreparedFileOdd, ::testing::ValuesIn(kOddPrepared), [](const auto &tc) {
    std::string n = tc.param.name;
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

TEST(PreparedFile, RoundTripKeepsEveryLine)
{
    trv::test::TempDir dir;
    PreparedReport r = journal(30);
    r.title = u"Журнал командировок за 2025 год"_s;
    const QString path = dir.file(u"j.trvrep"_s);
    QString error;
    ASSERT_TRUE(savePrepared(r, path, &error)) << error.toStdString();
    const auto back = loadPrepared(path, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString();
    ASSERT_EQ(back->pages.size(), r.pages.size());
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->title, r.title);
    for (qsizetype i = 0; i < r.pages.size(); ++i) {
        const PreparedPage &a = r.pages[i], &b = back->pages[i];
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.landscape, b.landscape);
        ASSERT_EQ(a.texts.size(), b.texts.size());
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (qsizetype k = 0; k < a.texts.size(); ++k) {
            const TextOp &x = a.texts[k], &y = b.texts[k];
            EXPECT_EQ(x.text, y.text);
            EXPECT_EQ(x.rect, y.rect);
            EXPECT_EQ(x.family, y.family);
            EXPECT_EQ(x.bold, y.bold);
            EXPECT_EQ(x.align, y.align);
            ASSERT_EQ(x.lines.size(), y.lines.size());
            for (qsizetype m = 0; m < x.lines.size(); ++m) {
                EXPECT_EQ(x.lines[m].text, y.lines[m].text);
                EXPECT_EQ(x.lines[m].baseline, y.lines[m].baseline);
            }
        }
        for (qsizetype k = 0; k < a.lines.size(); ++k) {
            EXPECT_EQ(a.lines[k].p1, b.lines[k].p1);
            EXPECT_EQ(a.lines[k].dotted, b.lines[k].dotted);
        }
    }
}

TEST(PreparedFile, DamagedFilesAreRefused)
{
    const QByteArray good = preparedToJson(journal(2));
    QByteArray wrongLine = good;
    wrongLine.replace("\"l\":[[", "\"l\":[[7,");
    const QByteArray cases[] = {"",
                                "{}",
                                "not json",
                                "{\"format\":\"trvrep\",\"version\":99,\"pages\":[{}]}",
                                "{\"format\":\"trvrep\",\"version\":1,\"pages\":[]}",
                                good.left(good.size() / 2),
                                wrongLine};
    for (const QByteArray &c : cases) {
        QString error;
        EXPECT_FALSE(preparedFromJson(c, &error).has_value()) << c.left(60).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_TRUE(preparedFromJson(good, &error).has_value()) << error.toStdString();
}

TEST(PreviewWindow, OpensFindsEditsAndCloses)
{
    trv::test::MessageRecorder messages;
    QString error;
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kJournal.toUtf8(), &error));
    JournalData d;
    report.setValueProvider(d.provider());
    report.setDataset(u"rows"_s, d.dataset());
    report.setHelpContext(36);
    int helpAsked = -1;
    setHelpHandler([&](int context) { helpAsked = context; });
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PreviewDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), u"Предварительный просмотр"_s);
        EXPECT_EQ(dlg->currentPage(), 0);
        // Find goes to the page that holds the text.
        EXPECT_TRUE(dlg->find(u"ё.ж. 40"_s));
        EXPECT_EQ(dlg->currentPage(), int(dlg->report().pages.size()) - 1);
        EXPECT_FALSE(dlg->find(u"нет такого текста"_s));
        dlg->zoomIn();
        EXPECT_GT(dlg->zoom(), 1.0);
        dlg->zoomOut();
        dlg->zoomOut();
        EXPECT_LT(dlg->zoom(), 1.0);
        dlg->showPage(0);
        // Double-click on a cell: its editor's text replaces it and is broken into lines again.
        dlg->setTextEditorForTests([](const QString &old) -> std::optional<QString> {
            return old + u", ещё два пункта назначения, три организации и ещё столько же пунктов по списку"_s;
        });
        auto *view = dlg->findChild<PageView *>();
        ASSERT_NE(view, nullptr);
        const TextOp cell = dlg->report().pages[0].texts[4]; // the first row's destination
        ASSERT_TRUE(cell.text.startsWith(u" г. Нижний"_s));
        QTest::mouseDClick(view, Qt::LeftButton, {}, (cell.rect.center() * view->dotsPerMm()).toPoint());
        const TextOp &edited = dlg->report().pages[0].texts[4];
        EXPECT_TRUE(edited.text.endsWith(u"по списку"_s));
        EXPECT_GT(edited.lines.size(), cell.lines.size());
        EXPECT_TRUE(edited.lines.last().text.endsWith(u"по списку"_s));
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg, Qt::Key_F1);
        dlg->findChild<QLineEdit *>(u"findEdit"_s)->setText(u"Лист"_s);
        dlg->close();
    });
    EXPECT_TRUE(trv::report::show(report, messages));
    setHelpHandler({});
    EXPECT_TRUE(seen);
    EXPECT_EQ(helpAsked, 36);
    // What the user changed in the preview is what gets printed afterwards.
    EXPECT_TRUE(report.prepared().pages[0].texts[4].text.endsWith(u"по списку"_s));
}

TEST(PreviewWindow, HookSeesThePreparedReport)
{
    trv::test::MessageRecorder messages;
    QString error;
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kJournal.toUtf8(), &error));
    int pages = 0;
    setPreviewHookForTests([&](const PreparedReport &r) { pages = int(r.pages.size()); });
    EXPECT_TRUE(trv::report::show(report, messages));
    setPreviewHookForTests({});
    EXPECT_EQ(pages, 1);
}

TEST(Progress, WindowWhilePreparingIsGoneAfterwards)
{
    QString error;
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kJournal.toUtf8(), &error));
    JournalData d;
    d.count = 600;
    bool windowSeen = false;
    ValueProvider inner = d.provider();
    report.setValueProvider([&](const QString &name) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"reportProgress"_s && w->isVisible()) {
                windowSeen = true;
                EXPECT_EQ(w->windowTitle(), u"Подготовка отчета"_s);
            }
        return inner(name);
    });
    report.setDataset(u"rows"_s, d.dataset());
    report.setShowProgress(true);
    trv::test::MessageRecorder messages;
    setPreviewHookForTests([](const PreparedReport &) {});
    ASSERT_TRUE(trv::report::show(report, messages));
    setPreviewHookForTests({});
    EXPECT_TRUE(windowSeen);
    EXPECT_GT(report.prepared().pages.size(), 10);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), u"reportProgress"_s);
}

TEST(ReportFonts, ArialAndTimesResolveToMetricTwins)
{
    const QStringList problems = checkReportFonts();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

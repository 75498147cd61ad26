// Printing through a real print system: a private cupsd whose raw queue keeps each job's
// document in its spool, read back with poppler's tools.
#include "platform/report/loader.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/report/print_queue.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/support/cups_server.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cups/cups.h>

using namespace Qt::StringLiterals;
using namespace trv::report;
using trv::test::CupsServer;
using trv::test::runTool;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

CupsServer *server = nullptr;

const QString kOrder = uR"(<report name="rep_test" margins="0 0 0 0"><page>
<band kind="title" height="20"><text x="20" y="2" w="150" h="10" font="Arial" size="12">ПРИКАЗ № 17</text></band>
</page></report>)"_s;

const QString kQueue = u"Бухгалтерия-2"_s; // a queue name the office would give

PreparedPage page(const QString &text, bool landscape)
{
    PreparedPage p;
    p.landscape = landscape;
    p.size = landscape ? QSizeF(297, 210) : QSizeF(210, 297);
    TextOp op;
    op.rect = QRectF(20, 20, 150, 10);
    op.family = u"Arial"_s;
    op.pointSize = 12;
    op.text = text;
    op.lines = {TextLine{text, QPointF(20, 28)}};
    p.texts << op;
    p.lines << LineOp{QPointF(20, 31), QPointF(170, 31), 0.2, false};
    return p;
}

// A certificate, an order and a landscape service assignment, in this order.
PreparedReport threeForms()
{
    PreparedReport r;
    r.name = u"rep_kom"_s;
    r.pages = {page(u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s, false), page(u"ПРИКАЗ о направлении работника"_s, false),
               page(u"СЛУЖЕБНОЕ ЗАДАНИЕ для направления в командировку"_s, true)};
    return r;
}

struct PdfFacts
{
    int pages = 0;
    QStringList sizes; // "595 x 842" per page, in points
    QStringList texts; // the text of each page
    bool allFontsEmbedded = false;
};

PdfFacts readPdf(const QString &path)
{
    PdfFacts f;
    const QString info = runTool(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"99"_s, path});
    const QRegularExpression pages(uR"(^Pages:\s+(\d+))"_s, QRegularExpression::MultilineOption);
    f.pages = pages.match(info).captured(1).toInt();
    const QRegularExpression size(uR"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))"_s);
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        f.sizes << u"%1 x %2"_s.arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    for (int i = 1; i <= f.pages; ++i) {
        f.texts << runTool(u"pdftotext"_s, {u"-f"_s, QString::number(i), u"-l"_s, QString::number(i), path, u"-"_s})
                       .simplified();
    }
    const QStringList fonts = runTool(u"pdffonts"_s, {path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    f.allFontsEmbedded = !fonts.isEmpty();
    for (const QString &line : fonts) {
        // name type encoding emb sub uni object ID: "emb" is the fourth column from the right end
        const QStringList cols = line.split(u' ', Qt::SkipEmptyParts);
        if (cols.size() < 6 || cols[cols.size() - 5] != u"yes"_s)
            f.allFontsEmbedded = false;
    }
    return f;
}

class PrintQueue : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new CupsServer;
        if (server->ok())
            server->addQueue(kQueue, true);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->ok())
            GTEST_SKIP() << "no private print system here: " << server->whyNot().toStdString();
    }
};

TEST_F(PrintQueue, DefaultPrinterGetsOneA4JobOfTheFormsInOrder)
{
    const qsizetype before = server->jobFiles().size();
    QString error;
    ASSERT_TRUE(printPrepared(threeForms(), nullptr, &error)) << error.toStdString();

    const QStringList jobs = server->jobFiles();
    ASSERT_EQ(jobs.size(), before + 1);
    const PdfFacts pdf = readPdf(jobs.last());
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_EQ(pdf.sizes, (QStringList{u"595 x 842"_s, u"595 x 842"_s, u"842 x 595"_s}));
    ASSERT_EQ(pdf.texts.size(), 3);
    EXPECT_TRUE(pdf.texts[0].contains(u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s)) << pdf.texts[0].toStdString();
    EXPECT_TRUE(pdf.texts[1].contains(u"ПРИКАЗ"_s));
    EXPECT_TRUE(pdf.texts[2].contains(u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s));
    EXPECT_TRUE(pdf.allFontsEmbedded);

    // The queue holds the job under the document's name, A4.
    const QString lpstat = runTool(u"lpstat"_s, {u"-h"_s, server->socketPath(), u"-W"_s, u"all"_s, u"-o"_s});
    EXPECT_TRUE(lpstat.contains(QString::fromLatin1(QUrl::toPercentEncoding(kQueue, "-")))) << lpstat.toStdString();

    // "Print prepared" of a report component goes the same way.
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kOrder.toUtf8(), &error));
    ASSERT_TRUE(report.prepare());
    ASSERT_TRUE(trv::report::printPrepared(report, &error)) << error.toStdString();
    ASSERT_EQ(server->jobFiles().size(), before + 2);
    EXPECT_TRUE(readPdf(server->jobFiles().last()).texts.value(0).contains(u"ПРИКАЗ № 17"_s));
}

TEST_F(PrintQueue, PreviewPrintButtonSendsThePagesOfTheChosenRange)
{
    const qsizetype before = server->jobFiles().size();
    PreparedReport r = threeForms();
    PreviewDialog preview(r, 0, nullptr);
    preview.show();
    QString seenError;
    // The print dialog opens on the default queue; the user asks for sheets 2-3 and prints.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            seenError = u"no print dialog"_s;
            return;
        }
        auto *range = dialog->findChild<QRadioButton *>(u"printRange"_s);
        auto *from = dialog->findChild<QSpinBox *>(u"from"_s);
        auto *to = dialog->findChild<QSpinBox *>(u"to"_s);
        if (!range || !from || !to) {
            seenError = u"no page range in the print dialog"_s;
            dialog->reject();
            return;
        }
        range->setChecked(true);
        to->setValue(3);
        from->setValue(2);
        dialog->accept();
    });
    preview.print();
    EXPECT_TRUE(seenError.isEmpty()) << seenError.toStdString();
    const QStringList jobs = server->jobFiles();
    ASSERT_EQ(jobs.size(), before + 1);
    const PdfFacts pdf = readPdf(jobs.last());
    EXPECT_EQ(pdf.pages, 2);
    EXPECT_EQ(pdf.sizes, (QStringList{u"595 x 842"_s, u"842 x 595"_s}));
    EXPECT_TRUE(preview.isVisible());
}

// What the user is told when the queue cannot print, and that nothing reaches the spool.
TEST_F(PrintQueue, AQueueThatCannotPrintIsNamedAndGetsNoJob)
{
    struct Case
    {
        const char *name;
        bool (CupsServer::*breakIt)(const QString &);
        bool (CupsServer::*mendIt)(const QString &);
        QString expected;
    };
    const Case cases[] = {
        {"stopped", &CupsServer::stopQueue, &CupsServer::startQueue,
         u"Принтер \"Бухгалтерия-2\" остановлен и не печатает. Возобновите его работу в настройках печати "
         u"системы. Документ можно сохранить в PDF из окна предварительного просмотра."_s},
        {"rejecting", &CupsServer::rejectJobs, &CupsServer::acceptJobs,
         u"Принтер \"Бухгалтерия-2\" не принимает задания. Разрешите прием заданий в настройках печати системы. "
         u"Документ можно сохранить в PDF из окна предварительного просмотра."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE((server->*c.breakIt)(kQueue));
        const qsizetype before = server->jobFiles().size();
        QString error;
        EXPECT_FALSE(printPrepared(threeForms(), nullptr, &error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(checkQueue(kQueue).state,
                  c.breakIt == &CupsServer::stopQueue ? QueueState::Stopped : QueueState::Rejecting);
        EXPECT_EQ(server->jobFiles().size(), before);
        ASSERT_TRUE((server->*c.mendIt)(kQueue));
    }
}

TEST_F(PrintQueue, ThePreviewStaysOpenWhenPrintingFails)
{
    ASSERT_TRUE(server->rejectJobs(kQueue));
    PreviewDialog preview(threeForms(), 0, nullptr);
    preview.show();
    QString boxText;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->accept();
            }
        });
    });
    preview.print();
    EXPECT_TRUE(boxText.contains(u"не принимает задания"_s)) << boxText.toStdString();
    EXPECT_TRUE(preview.isVisible());
    ASSERT_TRUE(server->acceptJobs(kQueue));
}

TEST_F(PrintQueue, NoQueueAtAllSaysThatNoPrinterIsInstalled)
{
    ASSERT_TRUE(server->removeQueue(kQueue));
    QString error;
    EXPECT_FALSE(printPrepared(threeForms(), nullptr, &error));
    EXPECT_EQ(error, noPrinterMessage());
    Report report(u"rep_test"_s, QString());
    report.setTemplate(parseTemplate(kOrder.toUtf8(), &error));
    ASSERT_TRUE(report.prepare());
    EXPECT_FALSE(trv::report::printPrepared(report, &error));
    EXPECT_EQ(error, noPrinterMessage());
    ASSERT_TRUE(server->addQueue(kQueue, true));
}

// Last: it ends the scheduler.
TEST_F(PrintQueue, APrintSystemThatDoesNotAnswerIsSaidSo)
{
    server->shutdown();
    QString error;
    EXPECT_FALSE(printPrepared(threeForms(), nullptr, &error));
    EXPECT_EQ(error, u"Система печати (CUPS) не отвечает: печать невозможна. Запустите службу печати или "
                     u"обратитесь к администратору. Документ можно сохранить в PDF из окна предварительного "
                     u"просмотра."_s);
}

} // namespace

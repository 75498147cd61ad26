// The print command of the selected trips through a real print system: a private cupsd whose
// queue keeps each job's document, read back with poppler's tools.
#include "documents/blank_forms.h"
#include "documents/report_host.h"
#include "documents/trip_documents.h"
#include "platform/messages.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/support/cups_server.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

test::CupsServer *server = nullptr;

Tkom makeTrip(const QString &fiokr, int day)
{
    Tkom t;
    t.fiokr = fiokr;
    t.datn = toDayCount(QDate(2024, 3, day));
    t.datk = toDayCount(QDate(2024, 3, day + 3));
    t.srok = 4;
    t.otdel = u"Цех № 3"_s;
    t.punkts = u"Архангельск"_s;
    t.orgs = u"ОАО «Порт»"_s;
    t.punktorgp = u"Архангельск, ОАО «Порт»"_s;
    t.punktorgk = u"в Архангельск, в ОАО «Порт»"_s;
    t.cel = u"Наладка оборудования"_s;
    return t;
}

// The pages of a job: its form and whose it is, and its size in points.
struct Page
{
    QString what;
    QString size;
    bool operator==(const Page &) const = default;
    friend void PrintTo(const Page &p, std::ostream *os) { *os << p.what.toStdString() << " " << p.size.toStdString(); }
};

QList<Page> pagesOf(const QString &pdf)
{
    const QString info = test::runTool(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"99"_s, pdf});
    QStringList sizes;
    const QRegularExpression size(uR"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+))"_s);
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << u"%1x%2"_s.arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    }
    QList<Page> pages;
    for (int i = 1; i <= sizes.size(); ++i) {
        const QString text =
            test::runTool(u"pdftotext"_s, {u"-f"_s, QString::number(i), u"-l"_s, QString::number(i), pdf, u"-"_s})
                .simplified();
        const QString form = text.contains(u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s)             ? u"Т-10"_s
                             : text.contains(u"о направлении работников в командировку"_s) ? u"Т-9а"_s
                             : text.contains(u"о направлении работника в командировку"_s)  ? u"Т-9"_s
                             : text.contains(u"СЛУЖЕБНОЕ ЗАДАНИЕ"_s)                       ? u"Т-10а"_s
                                                                                           : u"?"_s;
        QStringList who;
        for (const char16_t *n : {u"Первый", u"Второй", u"Третий"})
            if (text.contains(QString::fromUtf16(n) + u' '))
                who << QString::fromUtf16(n);
        pages << Page{form + u' ' + who.join(u'+'), sizes[i - 1]};
    }
    return pages;
}

const QString A4 = u"595x842"_s;
const QString A4Landscape = u"842x595"_s;

class DocumentPrintQueue : public test::DataFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        server = new test::CupsServer;
        if (server->ok())
            server->addQueue(u"kadry"_s, true);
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
        data.employee(u"Первый П.П."_s, u"Первый Пётр Петрович"_s)
            .employee(u"Второй В.В."_s, u"Второй Василий Васильевич"_s)
            .employee(u"Третий Т.Т."_s, u"Третий Тарас Тарасович"_s);
        trips = {makeTrip(u"Первый П.П."_s, 4), makeTrip(u"Второй В.В."_s, 4), makeTrip(u"Третий Т.Т."_s, 4)};
    }

    // Runs the print command and gives the pages of the one job it made.
    QList<Page> printRun()
    {
        const qsizetype before = server->jobFiles().size();
        EXPECT_TRUE(docs.N_printClick(trips));
        const QStringList jobs = server->jobFiles();
        EXPECT_EQ(jobs.size(), before + 1) << "one job per print run";
        return jobs.size() == before + 1 ? pagesOf(jobs.last()) : QList<Page>{};
    }

    Settings settings;
    test::MessageRecorder messages;
    TF_fr host{settings, messages};
    TripDocuments docs{data.tables(), host, messages, nullptr};
    QList<Tkom> trips;
};

TEST_F(DocumentPrintQueue, ThreeTripsGiveCertificateAndOrderPairsInListOrder)
{
    EXPECT_EQ(printRun(), (QList<Page>{{u"Т-10 Первый"_s, A4},
                                       {u"Т-9 Первый"_s, A4},
                                       {u"Т-10 Второй"_s, A4},
                                       {u"Т-9 Второй"_s, A4},
                                       {u"Т-10 Третий"_s, A4},
                                       {u"Т-9 Третий"_s, A4}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentPrintQueue, UnderUse9aTheCertificatesComeFirstThenTheGroupOrder)
{
    settings.use_9a = true;
    EXPECT_EQ(printRun(), (QList<Page>{{u"Т-10 Первый"_s, A4},
                                       {u"Т-10 Второй"_s, A4},
                                       {u"Т-10 Третий"_s, A4},
                                       {u"Т-9а Первый+Второй+Третий"_s, A4}}));
}

TEST_F(DocumentPrintQueue, TheServiceAssignmentPrintsLandscape)
{
    report::PreparedReport shown;
    report::setPreviewHookForTests([&](const report::PreparedReport &r) { shown = r; });
    EXPECT_TRUE(docs.N_showszClick({trips[1]}));
    report::setPreviewHookForTests({});
    const qsizetype before = server->jobFiles().size();
    QString error;
    ASSERT_TRUE(report::printPrepared(shown, nullptr, &error)) << error.toStdString();
    ASSERT_EQ(server->jobFiles().size(), before + 1);
    const QList<Page> pages = pagesOf(server->jobFiles().last());
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first().size, A4Landscape);
}

TEST_F(DocumentPrintQueue, ABlankFormPrintsFromThePreviewsPrintButton)
{
    const qsizetype before = server->jobFiles().size();
    bool printed = false;
    // The real preview opens; its print button opens the print dialog on the default queue,
    // which the user accepts; then the preview is closed.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<report::PreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        preview->print();
        printed = true;
        preview->reject();
    });
    EXPECT_TRUE(BlankForms(host, nullptr).N_bszClick());
    ASSERT_TRUE(printed) << "no preview was shown";
    ASSERT_EQ(server->jobFiles().size(), before + 1);
    const QList<Page> pages = pagesOf(server->jobFiles().last());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().what, u"Т-10а "_s);
    EXPECT_EQ(pages.first().size, A4Landscape);
}

TEST_F(DocumentPrintQueue, AStoppedQueueIsToldOnceAndGetsNothing)
{
    ASSERT_TRUE(server->stopQueue(u"kadry"_s));
    const qsizetype before = server->jobFiles().size();
    EXPECT_FALSE(docs.N_printClick(trips));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(u"Принтер \"kadry\" остановлен"_s))
        << messages.last().text.toStdString();
    EXPECT_EQ(server->jobFiles().size(), before);
    ASSERT_TRUE(server->startQueue(u"kadry"_s));
}

} // namespace
} // namespace trv

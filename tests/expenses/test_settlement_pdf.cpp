// The settlement block of the filled advance report (fr_avansvar), end to end: each case's trips,
// payments and expenses, the report exported to PDF and read back with pdftotext; the rows of
// the block and the «в сумме» line are compared with the golden text of the case,
// tests/expenses/data/settlement/<case>/expected.txt.
#include "documents/report_host.h"
#include "expenses/advance_report.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "store/advances.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QString kIvanov = u"Иванов И.И."_s;
const QDate kTripDay(2024, 6, 3);

struct Earlier
{
    QDate datn;
    qint64 issued, spent, returned;
};

struct SettlementCase
{
    const char *name;
    QList<Earlier> earlier; // earlier trips of the employee
    QList<qint64> payments; // rubles issued for this trip
    QList<qint64> expenses; // kopecks of each counted position
};

// The golden text of a case: the block as pdftotext reads it, blanks squeezed.
QString expectedOf(const char *name)
{
    QFile f(qEnvironmentVariable("TRV_SOURCE_DIR") + u"/tests/expenses/data/settlement/"_s + QString::fromLatin1(name) +
            u"/expected.txt"_s);
    if (!f.open(QIODevice::ReadOnly))
        return u"(no expected.txt)"_s;
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines from «Предыдущий» to «Перерасход» of the table, and the «в сумме» line.
QStringList block(const QString &text)
{
    QStringList out;
    bool in = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString l = raw.simplified();
        if (l.startsWith(u"Предыдущий"_s))
            in = true;
        if (in && !l.isEmpty())
            out.append(l);
        if (in && l.startsWith(u"Перерасход"_s))
            in = false;
        if (l.contains(u"коп. по кассовому"_s))
            out.append(l);
    }
    return out;
}

class Settlement : public ::testing::TestWithParam<SettlementCase>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
    }
    void TearDown() override { report::setPreviewHookForTests({}); }
    test::DataFolder data;
};

TEST_P(Settlement, TheBlockPrintsFromTheAdvancesAndTheExpenses)
{
    const SettlementCase &c = GetParam();
    data.employee(kIvanov, u"Иванов Иван Иванович"_s, u"1234"_s, u"Инженер"_s, u"ОГМ"_s);
    for (const Earlier &e : c.earlier) {
        test::TripRow row(kIvanov, e.datn, 3);
        row.sum = Money::fromRubles(e.spent);
        data.trip(row);
        if (e.issued == 0 && e.returned == 0)
            continue; // a trip without payments
        QList<Tavans> pays;
        Tavans a;
        a.sum = Money::fromRubles(e.issued);
        pays.append(a);
        if (e.returned) {
            a.vid = AdvanceKind::Returned;
            a.sum = Money::fromRubles(e.returned);
            pays.append(a);
        }
        EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, toDayCount(e.datn), pays));
    }
    data.trip(kIvanov, kTripDay, 5);
    QList<Tavans> pays;
    for (qint64 r : c.payments) {
        Tavans a;
        a.sum = Money::fromRubles(r);
        pays.append(a);
    }
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, toDayCount(kTripDay), pays));
    MemTable &kom = data.tables().kbm_kom;
    kom.setIndexName(u"first"_s);
    ASSERT_TRUE(kom.findKey({QVariant(toDayCount(kTripDay)), QVariant(kIvanov)}));
    const Tkom trip = TripFromRow(kom);

    ExpenseList expenses;
    for (qint64 k : c.expenses) {
        Tpos p;
        p.naimd = u"Расход"_s;
        p.sumd = Money::fromUnits(k * 100);
        p.counted = true;
        expenses.append(p);
    }
    Settings settings;
    test::MessageRecorder messages;
    TF_fr host(settings, messages);
    AdvanceReport values(expenses, trip, data.tables(), settings);
    host.fr_avansvar.setValueProvider(values.valueProvider());
    host.fr_avansvar.setDataset(advanceReportDatasetName(), values.dataset());
    ASSERT_TRUE(host.fr_avansvar.prepare()) << host.fr_avansvar.lastError().toStdString();
    const QString pdf = data.root() + u"ao1.pdf"_s;
    QString error;
    ASSERT_TRUE(report::exportPdf(host.fr_avansvar.prepared(), pdf, &error)) << error.toStdString();
    const QStringList got = block(pdfText(pdf));
    EXPECT_EQ(got.join(u'\n').toStdString(), expectedOf(c.name).toStdString());
}

const SettlementCase kCases[] = {
    {"no_advance", {}, {}, {500000}},
    {"equal", {}, {5000}, {500000}},
    {"remainder", {}, {10000}, {750000}},
    {"overspending", {}, {3000}, {420050}},
    {"two_payments", {}, {6000, 4000}, {650000, 300000}},
    // The longest amounts the cells take: two payments and two positions of the largest amount.
    {"largest", {}, {999999999, 999999999}, {99999999999, 99999999999}},
    // Trip 1 left 2 000 unspent; trip 2 was settled; trip 3 paid its remainder back.
    {"earlier_balance",
     {{QDate(2024, 5, 6), 10000, 8000, 0}, {QDate(2024, 5, 20), 2000, 2000, 0}, {QDate(2024, 5, 27), 900, 400, 500}},
     {3000},
     {400000}},
    // Trip 1 left 3 000; trip 2, without an advance, spent 2 500 of it; this trip spends what it got.
    {"earlier_trip_without_advance",
     {{QDate(2024, 5, 6), 5000, 2000, 0}, {QDate(2024, 5, 20), 0, 2500, 0}},
     {1000},
     {100000}},
    // The trips before the first advance are no debts: only trip 2 leaves 1 000 overspent.
    {"trips_before_the_first_advance",
     {{QDate(2023, 11, 6), 0, 7000, 0}, {QDate(2024, 5, 6), 2000, 3000, 0}},
     {4000},
     {250000}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Settlement, ::testing::ValuesIn(kCases),
                         [](const auto &tc) { return std::string(tc.param.name); });

} // namespace
} // namespace trv

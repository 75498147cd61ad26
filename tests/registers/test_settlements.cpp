// The register «Расчеты с подотчетными лицами»: each trip of the period with its advance, spending,
// balance and lateness, a totals line per employee and for the period, its printed rows, and the
// production calendar dialog that feeds the lateness.
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "registers/calendar_dialog.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "templates/templates.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/reading_check.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

Tavans pay(qint64 rubles, AdvanceKind kind = AdvanceKind::Issued)
{
    Tavans a;
    a.vid = kind;
    a.sum = Money::fromRubles(rubles);
    return a;
}

class Settlements : public test::DataFolderTest
{
protected:
    void trip(const QString &fiokr, QDate datn, int srok, qint64 spent, QDate reported, QList<Tavans> pays)
    {
        test::TripRow r(fiokr, datn, srok);
        r.sum = Money::fromRubles(spent);
        r.datot = reported.isValid() ? toDayCount(reported) + 0.4 : 0.0;
        data.trip(r);
        setTripAdvances(data.tables(), fiokr, toDayCount(datn), pays);
    }
};

TEST_F(Settlements, LinesTotalsAndLatenessByWorkingDays)
{
    // Петров: ends Friday 26 April 2024, due 3 May (27 April is a working Saturday), reported
    // 6 May: one day late; 10 000 issued, 8 000 spent, 2 000 left.
    // Иванов: ends Wednesday 6 March, no report by 13 March: due 12 March, one day late; a second
    // trip reported in time, overspent 500 and paid out.
    trip(u"Петров П.П."_s, QDate(2024, 4, 22), 5, 8000, QDate(2024, 5, 6), {pay(6000), pay(4000)});
    trip(u"Иванов И.И."_s, QDate(2024, 3, 4), 3, 0, QDate(), {pay(5000)});
    trip(u"Иванов И.И."_s, QDate(2024, 3, 18), 2, 3500, QDate(2024, 3, 20),
         {pay(3000), pay(500, AdvanceKind::PaidOut)});
    trip(u"Сидоров С.С."_s, QDate(2024, 2, 1), 2, 100, QDate(2024, 2, 2), {}); // before the period
    MemTable &kalend = data.tables().kbm_kalend;
    setCalendarDays(kalend, {{QDate(2024, 4, 27), true, QString()},
                             {QDate(2024, 4, 29), false, QString()},
                             {QDate(2024, 4, 30), false, QString()}});

    const QList<SettlementLine> l =
        buildSettlements(data.tables(), QDate(2024, 3, 1), QDate(2024, 4, 30), QDate(2024, 3, 13));
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0].fiokr, u"Иванов И.И."_s);
    EXPECT_EQ(l[0].issued, Money::fromRubles(5000));
    EXPECT_FALSE(l[0].hasReport);
    EXPECT_EQ(l[0].balance, Money::fromRubles(5000)) << "no report yet: the whole advance is outstanding";
    EXPECT_EQ(l[0].lateDays, 1);
    EXPECT_EQ(l[1].balance, Money::fromRubles(5000))
        << "the second trip is settled; the first one's advance is still out";
    EXPECT_EQ(l[1].lateDays, 0);
    EXPECT_EQ(l[2].kind, SettlementLine::EmployeeTotal);
    EXPECT_EQ(l[2].issued, Money::fromRubles(8000));
    EXPECT_EQ(l[2].spent, Money::fromRubles(3500));
    EXPECT_EQ(l[3].fiokr, u"Петров П.П."_s);
    EXPECT_EQ(l[3].lateDays, 1);
    EXPECT_EQ(l[3].balance, Money::fromRubles(2000));
    EXPECT_EQ(l[5].kind, SettlementLine::GrandTotal);
    EXPECT_EQ(l[5].issued, Money::fromRubles(18000));
    EXPECT_EQ(l[5].balance, Money::fromRubles(7000));
    EXPECT_EQ(lateText(1), u"просрочен на 1 раб. дн."_s);

    // The printed register carries the same rows.
    SettlementRegister reg(l, QDate(2024, 3, 1), QDate(2024, 4, 30));
    report::Report rep(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s));
    rep.setValueProvider(reg.valueProvider());
    rep.setDataset(SettlementRegister::datasetName(), reg.dataset());
    ASSERT_TRUE(rep.prepare()) << rep.lastError().toStdString();
    QStringList texts;
    for (const report::PreparedPage &p : rep.prepared().pages)
        for (const report::TextOp &op : p.texts)
            for (const report::TextLine &line : op.lines)
                texts.append(line.text.trimmed());
    for (const QString &t :
         {u"Расчеты с подотчетными лицами по командировкам с 01.03.2024 по 30.04.2024"_s, u"Итого по Иванов И.И."_s,
          u"Итого за период"_s, u"просрочен на 1 раб. дн."_s, u"18 000,00"_s, u"7 000,00"_s, u"06.05.2024"_s})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString() << "\n" << texts.join(u" | "_s).toStdString();
}

// Chains of one employee's trips: the balance his advance report of the last trip carries in
// (previousBalance), and the register's line of that trip and his total, which must agree with
// it. A trip without payments still counts; a trip before the date from which advances are
// recorded (the norms' setting, else the first advance) is no debt.
struct ChainTrip
{
    QDate datn;
    qint64 issued = 0, spent = -1, returned = 0, paidOut = 0; // spent -1: not reported
};

struct ChainCase
{
    const char *name;
    QList<ChainTrip> trips; // the last one is the trip asked about
    QDate recordedFrom;     // the norms' setting; invalid: not set
    bool another = false;   // another employee has an advance too
    qint64 before, after;   // rubles: the balance carried into the last trip, and left after it
};

TEST(SettlementChains, TheAdvanceReportAndTheRegisterCountTheSameTrips)
{
    const ChainCase cases[] = {
        {"a trip without payments spends what an earlier one left",
         {{{2024, 3, 4}, 5000, 2000}, {{2024, 4, 1}, 0, 2500}, {{2024, 5, 6}, 1000, 1000}},
         {},
         true,
         500,
         500},
        {"trips before the first advance are no debts",
         {{{2023, 11, 6}, 0, 7000}, {{2023, 12, 4}, 0, 1300}, {{2024, 3, 4}, 5000, 4000}, {{2024, 4, 1}, 2000, 1000}},
         {},
         false,
         1000,
         2000},
        {"an unreported trip leaves its whole advance with the employee",
         {{{2024, 3, 4}, 5000}, {{2024, 4, 1}, 3000, 2000}},
         {},
         false,
         5000,
         6000},
        {"payments back and out settle",
         {{{2024, 3, 4}, 10000, 8000, 2000}, {{2024, 4, 1}, 5000, 6500, 0, 1000}, {{2024, 5, 6}}},
         {},
         false,
         -500,
         -500},
        {"the norms' date: earlier trips are no debts, later ones count without payments",
         {{{2024, 3, 4}, 5000}, {{2024, 4, 1}, 0, 1000}, {{2024, 5, 6}, 2000, 500}},
         {2024, 4, 1},
         false,
         -1000,
         500},
        {"no advance ever entered: nothing is owed",
         {{{2024, 3, 4}, 0, 3000}, {{2024, 4, 1}, 0, 500}},
         {},
         false,
         0,
         0},
        {"overspending is carried",
         {{{2024, 3, 4}, 1000, 3000}, {{2024, 4, 1}, 0, 500}, {{2024, 5, 6}, 3000, 400}},
         {},
         false,
         -2500,
         100},
    };
    const QString kIvanov = u"Иванов И.И."_s, kPetrov = u"Петров П.П."_s;
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        test::DataFolder data;
        for (const ChainTrip &t : c.trips) {
            test::TripRow r(kIvanov, t.datn, 3);
            if (t.spent >= 0) {
                r.sum = Money::fromRubles(t.spent);
                r.datot = toDayCount(t.datn.addDays(5)) + 0.5;
            }
            data.trip(r);
            QList<Tavans> pays;
            if (t.issued)
                pays.append(pay(t.issued));
            if (t.returned)
                pays.append(pay(t.returned, AdvanceKind::Returned));
            if (t.paidOut)
                pays.append(pay(t.paidOut, AdvanceKind::PaidOut));
            if (!pays.isEmpty())
                setTripAdvances(data.tables(), kIvanov, toDayCount(t.datn), pays);
        }
        if (c.another) {
            data.trip(kPetrov, QDate(2024, 3, 4), 2);
            setTripAdvances(data.tables(), kPetrov, toDayCount(QDate(2024, 3, 4)), {pay(9000)});
        }
        if (c.recordedFrom.isValid()) {
            // The norms book keeps the date as a row of its own.
            MemTable &norm = data.tables().kbm_norm;
            norm.append();
            norm.setString(u"punkt", c.recordedFrom.toString(u"yyyy-MM-dd"_s));
            norm.setInteger(u"zagr", 2);
            ASSERT_TRUE(norm.post());
        }
        const QDate last = c.trips.last().datn;
        EXPECT_EQ(previousBalance(data.tables(), kIvanov, toDayCount(last)), Money::fromRubles(c.before))
            << "the advance report's previous advance";

        // The register of the last trip's day: the trip's line and the employee's total.
        const QList<SettlementLine> day = buildSettlements(data.tables(), last, last, last.addDays(5));
        const auto total = std::find_if(
            day.begin(), day.end(), [](const SettlementLine &l) { return l.kind == SettlementLine::EmployeeTotal; });
        ASSERT_NE(total, day.end());
        EXPECT_EQ(total->balance, Money::fromRubles(c.after)) << "the register's total of the employee";
        // The register of all the trips ends with the same balance.
        const QList<SettlementLine> all = buildSettlements(data.tables(), c.trips.first().datn, last, last.addDays(5));
        ASSERT_FALSE(all.isEmpty());
        const auto ivanov = std::find_if(all.begin(), all.end(), [&](const SettlementLine &l) {
            return l.kind == SettlementLine::EmployeeTotal && l.fiokr == kIvanov;
        });
        ASSERT_NE(ivanov, all.end());
        EXPECT_EQ(ivanov->balance, Money::fromRubles(c.after)) << "the register over every trip";
    }
}

// The printed cells of the register's row that starts with `label`, by the column's left edge (mm).
QMap<int, QString> printedRow(const report::PreparedReport &prepared, const QString &label)
{
    for (const report::PreparedPage &p : prepared.pages) {
        for (const report::TextOp &op : p.texts) {
            if (op.text.trimmed() != label)
                continue;
            QMap<int, QString> row;
            for (const report::TextOp &cell : p.texts)
                if (qAbs(cell.rect.top() - op.rect.top()) < 0.01)
                    row[qRound(cell.rect.left())] = cell.text.trimmed();
            return row;
        }
    }
    return {};
}

TEST_F(Settlements, TotalsSumRemaindersAndOverspendingsApart)
{
    // Андреев owes 3 000; Борисов is owed 1 000; Волков's second trip, without an advance, spent
    // the 3 000 his first left and 500 more: he is owed 500. The period's total is 3 000 owed by
    // the employees and 1 500 owed to them, not one net figure.
    trip(u"Андреев А.А."_s, QDate(2024, 3, 4), 3, 7000, QDate(2024, 3, 7), {pay(10000)});
    trip(u"Борисов Б.Б."_s, QDate(2024, 3, 11), 3, 3000, QDate(2024, 3, 14), {pay(2000)});
    trip(u"Волков В.В."_s, QDate(2024, 3, 4), 3, 1000, QDate(2024, 3, 7), {pay(4000)});
    trip(u"Волков В.В."_s, QDate(2024, 3, 18), 3, 3500, QDate(2024, 3, 21), {});
    SettlementRegister reg(data.tables(), QDate(2024, 3, 1), QDate(2024, 3, 31), QDate(2024, 4, 1));
    report::Report rep(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s));
    rep.setValueProvider(reg.valueProvider());
    rep.setDataset(SettlementRegister::datasetName(), reg.dataset());
    ASSERT_TRUE(rep.prepare()) << rep.lastError().toStdString();
    constexpr int kRemainder = 164, kOverspend = 192, kIssued = 108;
    const QMap<int, QString> grand = printedRow(rep.prepared(), u"Итого за период"_s);
    EXPECT_EQ(grand.value(kIssued), u"16 000,00"_s);
    EXPECT_EQ(grand.value(kRemainder), u"3 000,00"_s);
    EXPECT_EQ(grand.value(kOverspend), u"1 500,00"_s);
    const QMap<int, QString> volkov = printedRow(rep.prepared(), u"Итого по Волков В.В."_s);
    EXPECT_EQ(volkov.value(kRemainder), QString()) << "one employee's trips are one account";
    EXPECT_EQ(volkov.value(kOverspend), u"500,00"_s);
    const QMap<int, QString> borisov = printedRow(rep.prepared(), u"Итого по Борисов Б.Б."_s);
    EXPECT_EQ(borisov.value(kOverspend), u"1 000,00"_s);
}

// The register of a small base as pdftotext reads it, blanks squeezed, against the golden text
// tests/registers/data/settlements/expected.txt: the head's note, an employee's balance brought
// from before the period, the trips' balances and the totals. TRV_UPDATE_GOLDEN=1 writes the text
// afresh; TRV_KEEP_PDF=FILE keeps the PDF.
TEST_F(Settlements, TheRegisterPrintsAsItsGoldenText)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Андреев's trip of 2023 is from before the first advance: no debt. Волков brings 3 000 from
    // February, spends 3 500 without an advance in March and takes 1 000 more, not yet reported.
    trip(u"Андреев А.А."_s, QDate(2023, 10, 2), 3, 7000, QDate(2023, 10, 5), {});
    trip(u"Андреев А.А."_s, QDate(2024, 3, 4), 3, 7000, QDate(2024, 3, 7), {pay(10000)});
    trip(u"Борисов Б.Б."_s, QDate(2024, 3, 11), 3, 3000, QDate(2024, 3, 14), {pay(2000)});
    trip(u"Волков В.В."_s, QDate(2024, 2, 5), 3, 1000, QDate(2024, 2, 8), {pay(4000)});
    trip(u"Волков В.В."_s, QDate(2024, 3, 18), 3, 3500, QDate(2024, 3, 21), {});
    trip(u"Волков В.В."_s, QDate(2024, 3, 25), 3, 0, QDate(), {pay(1000)});
    SettlementRegister reg(data.tables(), QDate(2024, 3, 1), QDate(2024, 3, 31), QDate(2024, 4, 10));
    report::Report rep(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s));
    rep.setValueProvider(reg.valueProvider());
    rep.setDataset(SettlementRegister::datasetName(), reg.dataset());
    ASSERT_TRUE(rep.prepare()) << rep.lastError().toStdString();
    for (const report::PreparedPage &page : rep.prepared().pages)
        for (const QString &fault : test::readingFaults(page, QRectF(QPointF(0, 0), page.size).adjusted(3, 3, -3, -3)))
            ADD_FAILURE() << fault.toStdString();
    const QString pdf = qEnvironmentVariableIsSet("TRV_KEEP_PDF") ? qEnvironmentVariable("TRV_KEEP_PDF")
                                                                  : data.root() + u"podotch.pdf"_s;
    QString error;
    ASSERT_TRUE(report::exportPdf(rep.prepared(), pdf, &error)) << error.toStdString();
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
    QStringList got;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!line.simplified().isEmpty())
            got.append(line.simplified());
    const QString path = qEnvironmentVariable("TRV_SOURCE_DIR") + u"/tests/registers/data/settlements/expected.txt"_s;
    if (qEnvironmentVariableIsSet("TRV_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((got.join(u'\n') + u'\n').toUtf8());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(got.join(u'\n').toStdString(), QString::fromUtf8(f.readAll()).trimmed().toStdString());
}

TEST_F(Settlements, TheCalendarDialogKeepsMovedDaysOnly)
{
    test::MessageRecorder messages;
    TF_kalend d(data.tables(), messages);
    d.DTP_day->setDate(QDate(2025, 5, 2));
    d.CB_vid->setCurrentIndex(0);
    d.Edit_prim->setText(u"перенос с 4 января"_s);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    d.DTP_day->setDate(QDate(2025, 5, 5)); // an ordinary Monday is a working day already
    d.CB_vid->setCurrentIndex(1);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(u"и так рабочий день"_s));
    d.DTP_day->setDate(QDate(2025, 11, 1)); // a Saturday made a working day
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    ASSERT_EQ(d.LV_days->topLevelItemCount(), 2);
    QTest::mouseClick(d.B_ok, Qt::LeftButton);
    EXPECT_TRUE(data.tables().isChanged(TableId::Kalend));
    data.save();
    data.reload();
    const QList<CalendarDay> days = calendarDays(data.tables().kbm_kalend);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0], (CalendarDay{QDate(2025, 5, 2), false, u"перенос с 4 января"_s}));
    EXPECT_TRUE(days[1].working);
}

} // namespace
} // namespace trv

// The register «Расчеты с подотчетными лицами»: each trip of the period with its advance, spending,
// balance and lateness, a totals line per employee and for the period, its printed rows, and the
// production calendar dialog that feeds the lateness.
#include "platform/clock.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "registers/calendar_dialog.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "store/trip_archive.h"
#include "templates/templates.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/reading_check.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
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
        EXPECT_TRUE(setTripAdvances(data.tables(), fiokr, toDayCount(datn), pays));
    }
};

// The closing save moves the trips of 2024 and their payments into the archive: the register of
// an archived period shows the same lines and totals as before, the archive's trips beside the
// table's when the period reaches both.
TEST_F(Settlements, AnArchivedPeriodKeepsItsLines)
{
    setFixedNow(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    trip(u"Петров П.П."_s, QDate(2024, 4, 22), 5, 8000, QDate(2024, 5, 6), {pay(6000), pay(4000)});
    trip(u"Иванов И.И."_s, QDate(2024, 3, 4), 3, 0, QDate(), {pay(5000)});
    trip(u"Иванов И.И."_s, QDate(2024, 11, 18), 2, 3500, QDate(2024, 11, 20),
         {pay(3000), pay(500, AdvanceKind::PaidOut)});
    trip(u"Сидоров С.С."_s, QDate(2024, 12, 1), 2, 100, QDate(2024, 12, 2), {});
    trip(u"Иванов И.И."_s, QDate(2025, 6, 2), 2, 0, QDate(), {pay(700)}); // stays in the table
    struct Period
    {
        QDate from, to;
        int trips;
        qint64 issued;
    };
    const Period periods[] = {{QDate(2024, 1, 1), QDate(2024, 12, 31), 4, 18000},
                              {QDate(2024, 11, 1), QDate(2025, 6, 30), 3, 3700},
                              {QDate(2024, 3, 4), QDate(2024, 3, 4), 1, 5000}};
    const QDate today(2025, 6, 15);
    std::vector<QList<SettlementLine>> before;
    for (const Period &p : periods)
        before.push_back(buildSettlements(data.tables(), p.from, p.to, today));

    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    data.reload();
    ASSERT_EQ(data.tables().kbm_kom.recordCount(), 1);
    ASSERT_EQ(data.tables().kbm_avans.recordCount(), 1);
    for (size_t i = 0; i < std::size(periods); ++i) {
        const Period &p = periods[i];
        SCOPED_TRACE(p.from.toString(u"dd.MM.yyyy"_s).toStdString());
        QStringList problems;
        const QList<SettlementLine> after = buildSettlements(data.tables(), p.from, p.to, today, nullptr, &problems);
        EXPECT_TRUE(problems.isEmpty());
        ASSERT_EQ(after.size(), before[i].size());
        int trips = 0;
        for (qsizetype j = 0; j < after.size(); ++j) {
            EXPECT_EQ(after[j].fiokr, before[i][j].fiokr) << j;
            EXPECT_EQ(after[j].datn, before[i][j].datn) << j;
            EXPECT_EQ(after[j].issued, before[i][j].issued) << j;
            EXPECT_EQ(after[j].settled, before[i][j].settled) << j;
            EXPECT_EQ(after[j].kind, before[i][j].kind) << j;
            EXPECT_EQ(after[j].spent, before[i][j].spent) << j;
            EXPECT_EQ(after[j].balance, before[i][j].balance) << j;
            EXPECT_EQ(after[j].remainder, before[i][j].remainder) << j;
            EXPECT_EQ(after[j].overspend, before[i][j].overspend) << j;
            EXPECT_EQ(after[j].counted, before[i][j].counted) << j;
            EXPECT_EQ(after[j].lateDays, before[i][j].lateDays) << j;
            trips += after[j].kind == SettlementLine::Trip ? 1 : 0;
        }
        EXPECT_EQ(trips, p.trips);
        EXPECT_EQ(after.last().issued, Money::fromRubles(p.issued));
    }

    // An archive file that cannot be read is named; the register shows what it can.
    test::writeBytes(advanceArchivePath(data.baseDir(), 2024), "испорчен");
    QStringList problems;
    buildSettlements(data.tables(), QDate(2024, 1, 1), QDate(2024, 12, 31), today, nullptr, &problems);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u"Авансы-2024.dbm"_s)) << problems[0].toStdString();
    clearFixedNow();
}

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

    QString note = u"?"_s;
    const QList<SettlementLine> l =
        buildSettlements(data.tables(), QDate(2024, 3, 1), QDate(2024, 4, 30), QDate(2024, 3, 13), &note);
    EXPECT_TRUE(note.isEmpty()) << "the clerk entered the days of 2024";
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
            if (!pays.isEmpty()) {
                EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, toDayCount(t.datn), pays));
            }
        }
        if (c.another) {
            data.trip(kPetrov, QDate(2024, 3, 4), 2);
            EXPECT_TRUE(setTripAdvances(data.tables(), kPetrov, toDayCount(QDate(2024, 3, 4)), {pay(9000)}));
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

TEST_F(Settlements, TheProgramsCalendarDecidesLatenessAndTheRegisterNamesTheUnknownYearOnce)
{
    // Ends Friday 26 December 2025, reported Monday 12 January 2026: in time (31 December and
    // 9 January are days off by the decrees).
    trip(u"Петров П.П."_s, QDate(2025, 12, 22), 5, 1000, QDate(2026, 1, 12), {pay(1000)});
    // Ends Thursday 5 March 2026, reported 12 March: due 11 March (9 March is the day off of
    // 8 March), one day late.
    trip(u"Сидоров С.С."_s, QDate(2026, 3, 2), 4, 1000, QDate(2026, 3, 12), {pay(1000)});
    // 2027: no decree known; two trips, the note once.
    trip(u"Иванов И.И."_s, QDate(2027, 4, 26), 5, 900, QDate(2027, 5, 6), {pay(1000)});
    trip(u"Иванов И.И."_s, QDate(2027, 6, 7), 2, 0, QDate(), {pay(1000)});
    QString note;
    const QList<SettlementLine> l =
        buildSettlements(data.tables(), QDate(2025, 12, 1), QDate(2027, 12, 31), QDate(2027, 6, 16), &note);
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[0].fiokr, u"Иванов И.И."_s);
    // Ends Friday 30 April 2027: 3 May is the day off of Saturday 1 May (art. 112): due 6 May.
    EXPECT_EQ(l[0].lateDays, 0);
    EXPECT_EQ(l[3].fiokr, u"Петров П.П."_s);
    EXPECT_EQ(l[3].lateDays, 0);
    EXPECT_EQ(l[5].fiokr, u"Сидоров С.С."_s);
    EXPECT_EQ(l[5].lateDays, 1);
    EXPECT_EQ(note, unknownCalendarNote({2027}));

    SettlementRegister reg(l, QDate(2025, 12, 1), QDate(2027, 12, 31), std::nullopt, note);
    report::Report rep(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s));
    rep.setValueProvider(reg.valueProvider());
    rep.setDataset(SettlementRegister::datasetName(), reg.dataset());
    ASSERT_TRUE(rep.prepare()) << rep.lastError().toStdString();
    QString all;
    for (const report::PreparedPage &p : rep.prepared().pages)
        for (const report::TextOp &op : p.texts)
            for (const report::TextLine &line : op.lines)
                all += line.text + u' ';
    EXPECT_EQ(all.count(u"программе не известен"_s), 1) << all.toStdString();
    EXPECT_TRUE(all.contains(u"на 2027 год"_s));

    // A day of 2027 entered by the clerk: the year is known.
    setCalendarDays(data.tables().kbm_kalend, {{QDate(2027, 1, 11), false, u"перенос со 2 января"_s}});
    buildSettlements(data.tables(), QDate(2025, 12, 1), QDate(2027, 12, 31), QDate(2027, 6, 16), &note);
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
}

TEST_F(Settlements, TheCalendarDialogShowsTheProgramsDaysAndKeepsTheClerksOnly)
{
    test::MessageRecorder messages;
    TF_kalend d(data.tables(), messages);
    auto column = [&](int c) {
        QStringList out;
        for (int i = 0; i < d.LV_days->topLevelItemCount(); ++i)
            out.append(d.LV_days->topLevelItem(i)->text(c));
        return out;
    };
    // A published year: the decree's days and their source.
    d.SE_god->setValue(2025);
    EXPECT_EQ(column(0), (QStringList{u"02.05.2025"_s, u"08.05.2025"_s, u"13.06.2025"_s, u"01.11.2025"_s,
                                      u"03.11.2025"_s, u"31.12.2025"_s}));
    EXPECT_EQ(column(4).count(u"Постановление Правительства РФ от 04.10.2024 № 1335"_s), 6);
    EXPECT_TRUE(d.L_source->text().contains(u"№ 1335"_s)) << d.L_source->text().toStdString();
    d.DTP_day->setDate(QDate(2025, 5, 2)); // a day off already
    d.CB_vid->setCurrentIndex(0);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(u"и так выходной день"_s));
    d.LV_days->setCurrentItem(d.LV_days->topLevelItem(0));
    QTest::mouseClick(d.B_del, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.last().text.contains(u"задан программой"_s));
    EXPECT_EQ(d.LV_days->topLevelItemCount(), 6);

    // A year no decree is known for: art. 112 alone, and the clerk's entries over it.
    d.SE_god->setValue(2027);
    EXPECT_EQ(column(0), (QStringList{u"03.05.2027"_s, u"10.05.2027"_s, u"14.06.2027"_s}));
    EXPECT_EQ(column(4).count(u"ст. 112 Трудового кодекса РФ"_s), 3);
    EXPECT_TRUE(d.L_source->text().contains(u"не известны"_s));
    d.DTP_day->setDate(QDate(2027, 12, 31));
    d.Edit_prim->setText(u"перенос с 2 января"_s);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    d.DTP_day->setDate(QDate(2027, 5, 4)); // an ordinary Tuesday is a working day already
    d.CB_vid->setCurrentIndex(1);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_TRUE(messages.last().text.contains(u"и так рабочий день"_s));
    d.DTP_day->setDate(QDate(2027, 5, 10)); // the decree may move it: made a working day
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    EXPECT_EQ(column(0), (QStringList{u"03.05.2027"_s, u"10.05.2027"_s, u"14.06.2027"_s, u"31.12.2027"_s}));
    EXPECT_EQ(column(2)[1], u"Рабочий день"_s);
    EXPECT_EQ(column(4)[1], u"введено вручную"_s);
    EXPECT_TRUE(d.L_source->text().contains(u"введены вручную"_s));
    d.DTP_day->setDate(QDate(2026, 11, 2)); // another year's entry shows that year
    d.CB_vid->setCurrentIndex(0);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    EXPECT_EQ(d.SE_god->value(), 2026);
    d.LV_days->setCurrentItem(d.LV_days->findItems(u"02.11.2026"_s, Qt::MatchExactly).value(0));
    QTest::mouseClick(d.B_del, Qt::LeftButton);
    EXPECT_TRUE(d.LV_days->findItems(u"02.11.2026"_s, Qt::MatchExactly).isEmpty());
    QTest::mouseClick(d.B_ok, Qt::LeftButton);
    EXPECT_TRUE(data.tables().isChanged(TableId::Kalend));
    data.save();
    data.reload();
    const QList<CalendarDay> days = calendarDays(data.tables().kbm_kalend);
    ASSERT_EQ(days.size(), 2) << "only the clerk's days are kept";
    EXPECT_EQ(days[0], (CalendarDay{QDate(2027, 5, 10), true, QString()}));
    EXPECT_EQ(days[1], (CalendarDay{QDate(2027, 12, 31), false, u"перенос с 2 января"_s}));
}

} // namespace
} // namespace trv

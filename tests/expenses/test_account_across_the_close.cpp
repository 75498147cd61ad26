// The account of advances across the closing save that moves old trips and their payments into
// the archive: the advance report's previous advance, the issue window's figures and the register
// of settlements read the archived trips and payments as they read the tables', so the close
// changes none of them.
#include "expenses/advance_dialogs.h"
#include "expenses/advance_report.h"
#include "platform/clock.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "store/trip_archive.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QString kIvanov = u"Иванов И.И."_s, kPetrov = u"Петров П.П."_s;

Tavans pay(qint64 rubles, AdvanceKind kind = AdvanceKind::Issued)
{
    Tavans a;
    a.vid = kind;
    a.sum = Money::fromRubles(rubles);
    return a;
}

struct Figures
{
    Money previous;        // the advance report's previous advance (remainder − overspending)
    Money reportRemainder; // its «Остаток»
    Money reportOverspend; // its «Перерасход»
    QString issueWindow;   // the issue window's account line
    std::optional<DayCount> recordedFrom;
    QList<SettlementLine> register2024, register2025;
};

// Every field of every line, one line of text each: what the two registers are compared by.
QStringList describe(const QList<SettlementLine> &lines)
{
    QStringList out;
    for (const SettlementLine &l : lines)
        out << u"%1 %2 %3-%4 выдано %5 внесено−выдано %6 израсходовано %7 сальдо %8 остаток %9 перерасход %10 "
               u"учтена %11 отчет %12 (%13) просрочка %14"_s.arg(int(l.kind))
                   .arg(l.fiokr)
                   .arg(qint64(l.datn))
                   .arg(qint64(l.datk))
                   .arg(l.issued.units)
                   .arg(l.settled.units)
                   .arg(l.spent.units)
                   .arg(l.balance.units)
                   .arg(l.remainder.units)
                   .arg(l.overspend.units)
                   .arg(int(l.counted))
                   .arg(double(l.reported))
                   .arg(int(l.hasReport))
                   .arg(l.lateDays);
    return out;
}

Figures figuresOf(Tables &tables, const Tkom &trip, const QDate today)
{
    Figures f;
    ExpenseList expenses;
    Tpos p;
    p.naimd = u"Проживание"_s;
    p.sumd = Money::fromRubles(400);
    p.counted = true;
    expenses.append(p);
    const Settings settings;
    const AdvanceReport report(expenses, trip, tables, settings);
    f.previous = report.settlement().prevRemainder - report.settlement().prevOverspend;
    f.reportRemainder = report.settlement().remainder;
    f.reportOverspend = report.settlement().overspend;
    test::MessageRecorder messages;
    TF_vydacha window(tables, messages, trip);
    f.issueWindow = window.L_itog->text();
    f.recordedFrom = advancesRecordedFrom(tables);
    QStringList problems;
    f.register2024 = buildSettlements(tables, QDate(2024, 1, 1), QDate(2024, 12, 31), today, nullptr, &problems);
    f.register2025 = buildSettlements(tables, QDate(2025, 1, 1), QDate(2025, 6, 30), today, nullptr, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    return f;
}

const SettlementLine *lineOf(const QList<SettlementLine> &lines, SettlementLine::Kind kind, const QString &fiokr,
                             QDate datn = {})
{
    for (const SettlementLine &l : lines)
        if (l.kind == kind && l.fiokr == fiokr && (!datn.isValid() || l.datn == toDayCount(datn)))
            return &l;
    return nullptr;
}

struct CloseCase
{
    const char *name;
    QDate normsFrom;     // the norms' date from which advances are recorded; invalid: not set
    qint64 previous;     // rubles: what Иванов carries into his trip of 2 June 2025
    qint64 carried2025;  // and into 2025 (the register's «Иванов И.И. на 01.01.2025»)
    qint64 lastBalance;  // the register's line of the trip of 2 June 2025
    QString issueWindow; // the start of the issue window's account line
};

// Иванов: 6 Nov 2023 without an advance, 7 000 spent (before the first advance: no debt);
// 4 Mar 2024 5 000 issued, 2 000 spent (+3 000); 1 Apr 2024 no advance, 2 500 spent (−2 500);
// 18 Nov 2024 3 000 issued, 3 500 spent, 500 paid out (0); 3 Feb 2025 1 000 issued, no report
// (+1 000); 2 Jun 2025, the trip asked about: 700 issued, 400 spent. Петров: 6 May 2024 9 000
// issued, 8 000 spent. Every trip but the one of 2 June leaves at the close (retention 31 days
// on 15 June 2025), the first advance with them.
TEST(AccountAcrossTheClose, TheAdvanceReportTheIssueWindowAndTheRegisterKeepTheirFigures)
{
    const CloseCase cases[] = {
        {"from the first advance", {}, 1500, 500, 1800, u"С прежних командировок остаток: 1 500,00 руб."_s},
        {"from the norms' date", QDate(2024, 4, 1), -1500, -2500, -1200,
         u"С прежних командировок перерасход: 1 500,00 руб."_s},
    };
    const QDate today(2025, 6, 15);
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        setFixedNow(QDateTime(today, QTime(10, 0)));
        test::DataFolder data;
        struct Trip
        {
            QString fiokr;
            QDate datn;
            qint64 spent; // 0: no report
            QList<Tavans> pays;
        };
        const QList<Trip> trips = {
            {kIvanov, QDate(2023, 11, 6), 7000, {}},
            {kIvanov, QDate(2024, 3, 4), 2000, {pay(5000)}},
            {kIvanov, QDate(2024, 4, 1), 2500, {}},
            {kIvanov, QDate(2024, 11, 18), 3500, {pay(3000), pay(500, AdvanceKind::PaidOut)}},
            {kPetrov, QDate(2024, 5, 6), 8000, {pay(9000)}},
            {kIvanov, QDate(2025, 2, 3), 0, {pay(1000)}},
            {kIvanov, QDate(2025, 6, 2), 400, {pay(700)}},
        };
        for (const Trip &t : trips) {
            test::TripRow r(t.fiokr, t.datn, 3);
            r.sum = Money::fromRubles(t.spent);
            r.datot = t.spent ? toDayCount(t.datn.addDays(5)) + 0.5 : 0.0;
            data.trip(r);
            if (!t.pays.isEmpty())
                static_cast<void>(setTripAdvances(data.tables(), t.fiokr, toDayCount(t.datn), t.pays));
        }
        if (c.normsFrom.isValid()) {
            MemTable &norm = data.tables().kbm_norm;
            norm.append();
            norm.setString(u"punkt", advancesFromText(toDayCount(c.normsFrom)));
            norm.setInteger(u"zagr", kNormRowAdvancesFrom);
            ASSERT_TRUE(norm.post());
            EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Norm));
        }
        auto lastTrip = [&] {
            MemTable &kom = data.tables().kbm_kom;
            kom.setIndexName(u"first"_s);
            EXPECT_TRUE(kom.findKey({QVariant(toDayCount(QDate(2025, 6, 2))), QVariant(kIvanov)}));
            return TripFromRow(kom);
        };
        const Figures before = figuresOf(data.tables(), lastTrip(), today);

        // The rule's own figures.
        EXPECT_EQ(before.previous.units, Money::fromRubles(c.previous).units);
        const Money left = Money::fromRubles(c.previous + 700 - 400);
        EXPECT_EQ(before.reportRemainder - before.reportOverspend, left);
        EXPECT_TRUE(before.issueWindow.startsWith(c.issueWindow)) << before.issueWindow.toStdString();
        const SettlementLine *carried = lineOf(before.register2025, SettlementLine::Carried, kIvanov);
        ASSERT_NE(carried, nullptr);
        EXPECT_EQ(carried->balance, Money::fromRubles(c.carried2025));
        const SettlementLine *last = lineOf(before.register2025, SettlementLine::Trip, kIvanov, QDate(2025, 6, 2));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->balance, Money::fromRubles(c.lastBalance));
        EXPECT_EQ(last->balance, left) << "the register's line is what the advance report settles";
        const SettlementLine *total = lineOf(before.register2025, SettlementLine::EmployeeTotal, kIvanov);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->balance, left);

        // The close archives every trip but the last, and the first advance with them.
        ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
        data.reload();
        ASSERT_EQ(data.tables().kbm_kom.recordCount(), 1);
        ASSERT_EQ(data.tables().kbm_avans.recordCount(), 1);
        ASSERT_EQ(advanceArchiveYears(data.baseDir()), (QList<int>{2024, 2025}));
        ASSERT_EQ(tripArchiveYears(data.baseDir()), (QList<int>{2023, 2024, 2025}));

        const Figures after = figuresOf(data.tables(), lastTrip(), today);
        EXPECT_EQ(after.recordedFrom, before.recordedFrom) << "the first advance is archived, still the first";
        EXPECT_EQ(after.previous.units, before.previous.units);
        EXPECT_EQ(after.reportRemainder.units, before.reportRemainder.units);
        EXPECT_EQ(after.reportOverspend.units, before.reportOverspend.units);
        EXPECT_EQ(after.issueWindow.toStdString(), before.issueWindow.toStdString());
        EXPECT_EQ(describe(after.register2024).join(u'\n').toStdString(),
                  describe(before.register2024).join(u'\n').toStdString());
        EXPECT_EQ(describe(after.register2025).join(u'\n').toStdString(),
                  describe(before.register2025).join(u'\n').toStdString());
        clearFixedNow();
    }
}

} // namespace
} // namespace trv

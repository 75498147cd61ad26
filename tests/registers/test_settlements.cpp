// The register «Расчеты с подотчетными лицами»: each trip of the period with its advance, spending,
// balance and lateness, a totals line per employee and for the period, its printed rows, and the
// production calendar dialog that feeds the lateness.
#include "platform/clock.h"
#include "platform/report/report.h"
#include "registers/calendar_dialog.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "store/trip_archive.h"
#include "templates/templates.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
        const QList<SettlementLine> after = buildSettlements(data.tables(), p.from, p.to, today, &problems);
        EXPECT_TRUE(problems.isEmpty());
        ASSERT_EQ(after.size(), before[i].size());
        int trips = 0;
        for (qsizetype j = 0; j < after.size(); ++j) {
            EXPECT_EQ(after[j].fiokr, before[i][j].fiokr) << j;
            EXPECT_EQ(after[j].datn, before[i][j].datn) << j;
            EXPECT_EQ(after[j].issued, before[i][j].issued) << j;
            EXPECT_EQ(after[j].settled, before[i][j].settled) << j;
            EXPECT_EQ(after[j].balance, before[i][j].balance) << j;
            EXPECT_EQ(after[j].lateDays, before[i][j].lateDays) << j;
            trips += after[j].kind == SettlementLine::Trip ? 1 : 0;
        }
        EXPECT_EQ(trips, p.trips);
        EXPECT_EQ(after.last().issued, Money::fromRubles(p.issued));
    }

    // An archive file that cannot be read is named; the register shows what it can.
    test::writeBytes(advanceArchivePath(data.baseDir(), 2024), "испорчен");
    QStringList problems;
    buildSettlements(data.tables(), QDate(2024, 1, 1), QDate(2024, 12, 31), today, &problems);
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

    const QList<SettlementLine> l =
        buildSettlements(data.tables(), QDate(2024, 3, 1), QDate(2024, 4, 30), QDate(2024, 3, 13));
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[0].fiokr, u"Иванов И.И."_s);
    EXPECT_EQ(l[0].issued, Money::fromRubles(5000));
    EXPECT_FALSE(l[0].hasReport);
    EXPECT_EQ(l[0].balance, Money::fromRubles(5000)) << "no report yet: the whole advance is outstanding";
    EXPECT_EQ(l[0].lateDays, 1);
    EXPECT_EQ(l[1].balance, Money());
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

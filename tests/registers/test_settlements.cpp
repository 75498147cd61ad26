// The register «Расчеты с подотчетными лицами»: each trip of the period with its advance, spending,
// balance and lateness, a totals line per employee and for the period, its printed rows, and the
// production calendar dialog that feeds the lateness.
#include "platform/report/report.h"
#include "registers/calendar_dialog.h"
#include "registers/settlements.h"
#include "store/advances.h"
#include "templates/templates.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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

    SettlementRegister reg(l, QDate(2025, 12, 1), QDate(2027, 12, 31), note);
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

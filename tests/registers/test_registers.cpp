// The three registers built from small bases: which trips they take, their orders and totals,
// what their value providers answer, and their prepared pages.
#include "documents/report_host.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/report.h"
#include "registers/registers.h"
#include "store/trip.h"
#include "store/trip_archive.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using trv::test::TripRow;

namespace trv {
namespace {

DayCount day(int y, int m, int d)
{
    return toDayCount(QDate(y, m, d));
}

QString text(const std::optional<report::Value> &v)
{
    if (!v || !std::holds_alternative<QString>(*v))
        return u"(not a text)"_s;
    return std::get<QString>(*v);
}

TripRow trip(const QString &fiokr, QDate datn, const QString &nomk = {}, QDate dat_kom = {})
{
    TripRow r(fiokr, datn, 3);
    r.nomk = nomk;
    r.dat_kom = dat_kom;
    r.otdel = u"Отдел главного механика"_s;
    r.tema = u"12"_s;
    r.punktorgp = u"г. Киров, ООО «Вятка»"_s;
    return r;
}

TripRow reported(const QString &fiokr, QDate datn, const QString &otdel, const QString &tema, double sum,
                 DayCount datot)
{
    TripRow r(fiokr, datn, 2);
    r.otdel = otdel;
    r.tema = tema;
    r.sum = Money::fromDouble(sum);
    r.datot = datot;
    return r;
}

class RegistersTest : public test::DataFolderTest
{
protected:
    RegistersTest() { reg.attach(host); }

    void period(DayCount from, DayCount to)
    {
        reg.params.PeriodFrom = from;
        reg.params.PeriodTo = to;
    }

    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    Registers reg{data.tables()};
};

// ---- journal

QStringList journalRows(const TSortList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        const Tgur *g = list.item<Tgur>(i);
        out << g->fiokr + u'/' + QString::number(g->nomk);
    }
    return out;
}

struct JournalCase
{
    const char *name;
    QDate from, to;
    QStringList rows;
};

// A small journal base: three employees, one deleted, trips around March 2025.
class JournalBase : public RegistersTest
{
protected:
    void SetUp() override
    {
        data.employee(u"Аверин А.А."_s, {}, u"12"_s, {}, u"ОГМ"_s)
            .employee(u"Борисов Б.Б."_s, {}, u"7"_s)
            .employee(u"Васин В.В."_s, {}, u"3"_s);
        // Гусев Г.Г. has been deleted from the employees table.
        data.trip(trip(u"Аверин А.А."_s, QDate(2025, 4, 2), u"12"_s, QDate(2025, 3, 15)))
            .trip(trip(u"Борисов Б.Б."_s, QDate(2025, 3, 10), u"3"_s))
            .trip(trip(u"Васин В.В."_s, QDate(2025, 3, 20), u"0007"_s, QDate(2025, 3, 18)))
            .trip(trip(u"Гусев Г.Г."_s, QDate(2025, 3, 5)))
            .trip(trip(u"Аверин А.А."_s, QDate(2025, 1, 1), u"5"_s))
            .trip(trip(u"Борисов Б.Б."_s, QDate(2025, 12, 31), u"5а"_s))
            // three trips numbered alike: by certificate date, then by start date
            .trip(trip(u"Васин В.В."_s, QDate(2025, 3, 25), u"20"_s, QDate(2025, 3, 22)))
            .trip(trip(u"Аверин А.А."_s, QDate(2025, 3, 24), u"20"_s, QDate(2025, 3, 22)))
            .trip(trip(u"Борисов Б.Б."_s, QDate(2025, 3, 2), u"20"_s, QDate(2025, 3, 21)))
            .trip(trip(u"Васин В.В."_s, QDate(2024, 12, 31), u"1"_s));
    }
};

class JournalTest : public JournalBase, public ::testing::WithParamInterface<JournalCase>
{
};

TEST_P(JournalTest, TakesTripsByCertificateOrStartDateInJournalOrder)
{
    const JournalCase &c = GetParam();
    period(toDayCount(c.from), toDayCount(c.to));
    reg.BuildJournal();
    EXPECT_EQ(journalRows(reg.JournalList), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, JournalTest,
    ::testing::Values(JournalCase{"march",
                                  QDate(2025, 3, 1),
                                  QDate(2025, 3, 31),
                                  {u"Гусев Г.Г./0"_s, u"Борисов Б.Б./3"_s, u"Васин В.В./7"_s, u"Аверин А.А./12"_s,
                                   u"Борисов Б.Б./20"_s, u"Аверин А.А./20"_s, u"Васин В.В./20"_s}},
                      // the trip certified on 15 March and starting on 2 April belongs to March
                      JournalCase{"april", QDate(2025, 4, 1), QDate(2025, 4, 30), {}},
                      JournalCase{"whole_year",
                                  QDate(2025, 1, 1),
                                  QDate(2025, 12, 31),
                                  {u"Гусев Г.Г./0"_s, u"Борисов Б.Б./0"_s, u"Борисов Б.Б./3"_s, u"Аверин А.А./5"_s,
                                   u"Васин В.В./7"_s, u"Аверин А.А./12"_s, u"Борисов Б.Б./20"_s, u"Аверин А.А./20"_s,
                                   u"Васин В.В./20"_s}},
                      JournalCase{"one_day", QDate(2025, 12, 31), QDate(2025, 12, 31), {u"Борисов Б.Б./0"_s}},
                      JournalCase{"ends_before_it_starts", QDate(2025, 12, 31), QDate(2025, 1, 1), {}}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(JournalBase, RowsCarryTheEmployeeNumberAndTheTripsValues)
{
    period(day(2025, 3, 1), day(2025, 3, 31));
    reg.BuildJournal();
    ASSERT_EQ(reg.JournalList.count(), 7);
    const Tgur *gone = reg.JournalList.item<Tgur>(0);
    EXPECT_EQ(gone->fiokr, u"Гусев Г.Г."_s);
    EXPECT_EQ(gone->tabn, QString());
    EXPECT_EQ(gone->otdel, QString()); // the employee is gone: no number, no department
    const Tgur *v = reg.JournalList.item<Tgur>(2);
    EXPECT_EQ(v->tabn, u"3"_s);
    EXPECT_EQ(v->otdel, u"Отдел главного механика"_s); // the trip's department, not the employee's
    EXPECT_EQ(v->tema, u"12"_s);
    EXPECT_EQ(v->srok, 3);
    EXPECT_EQ(v->datn, day(2025, 3, 20));
    EXPECT_EQ(v->datk, day(2025, 3, 22));
}

TEST(JournalNumber, ReadsWholeNumbersOnly)
{
    const struct
    {
        QString text;
        qint32 n;
    } cases[] = {{u"12"_s, 12}, {u"0012"_s, 12}, {u""_s, 0}, {u"5а"_s, 0}, {u"1.5"_s, 0}, {u"-3"_s, -3}};
    for (const auto &c : cases)
        EXPECT_EQ(journalNumber(c.text), c.n) << qPrintable(c.text);
}

TEST_F(RegistersTest, JournalPrintsTheConfirmedYearAndEmptyZeroes)
{
    data.trip(trip(u"Гусев Г.Г."_s, QDate(2025, 3, 5)));
    reg.params.RegisterKind = RegisterId::Journal;
    confirmParams(reg.params, QDate(2025, 1, 1), QDate(2025, 12, 31), false, 1, false);
    reg.BuildJournal();
    ASSERT_TRUE(host.rep_gur.prepare());
    const QStringList texts = host.rep_gur.prepared().pages.at(0).allTexts();
    EXPECT_TRUE(texts.contains(u"Журнал\nучета работников, выбывающих в командировки\nза  2025  год"_s))
        << qPrintable(texts.join(u'|'));
    // The row: no number, name, no personnel number, no department, topic, place, days, dates.
    const qsizetype at = texts.indexOf(u" Гусев Г.Г."_s);
    ASSERT_GT(at, 0);
    EXPECT_EQ(texts.mid(at - 1, 9),
              (QStringList{u""_s, u" Гусев Г.Г."_s, u""_s, u""_s, u"12"_s, u" г. Киров, ООО «Вятка»"_s, u"3"_s,
                           u"05.03.2025"_s, u"07.03.2025"_s}));

    // A period over two years names both.
    confirmParams(reg.params, QDate(2024, 12, 1), QDate(2025, 3, 31), false, 1, false);
    reg.BuildJournal();
    ASSERT_TRUE(host.rep_gur.prepare());
    EXPECT_TRUE(host.rep_gur.prepared().pages.at(0).allTexts().contains(
        u"Журнал\nучета работников, выбывающих в командировки\nза  2024–2025  годы"_s));
}

// ---- summary

QStringList totalsRows(const TSortList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        const Tit *t = list.item<Tit>(i);
        out << t->naimit + u'|' + t->otdel + u'|' + QString::number(t->sum, 'f', 2);
    }
    return out;
}

TEST_F(RegistersTest, SummaryTotalsComeInTheirOrder)
{
    const DayCount rep = day(2025, 5, 20) + 0.4;
    data.trip(reported(u"Аверин А.А."_s, QDate(2025, 5, 5), u"ОГМ"_s, u"Т1"_s, 100, rep))
        .trip(reported(u"Борисов Б.Б."_s, QDate(2025, 5, 6), u"ОГМ"_s, u"Т2"_s, 50, rep))
        .trip(reported(u"Васин В.В."_s, QDate(2025, 5, 7), u"ОТК"_s, u"Т1"_s, 30, rep));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildSummary();
    EXPECT_EQ(totalsRows(host.host_list),
              (QStringList{u"В с е г о:||180.00"_s, u"Всего по подразделению:|ОГМ|150.00"_s,
                           u"в т.ч. по теме Т1|ОГМ|100.00"_s, u"в т.ч. по теме Т2|ОГМ|50.00"_s,
                           u"Всего по подразделению:|ОТК|30.00"_s, u"в т.ч. по теме Т1|ОТК|30.00"_s,
                           u"Всего по теме Т1||130.00"_s, u"Всего по теме Т2||50.00"_s}));
    // The department total remembers the topic of the trip that opened it.
    EXPECT_EQ(host.host_list.item<Tit>(1)->tema, u"Т1"_s);
    EXPECT_EQ(host.host_list.item<Tit>(0)->tema, QString());
}

TEST_F(RegistersTest, SummaryTripWithoutDepartmentGoesRightAfterTheOverallTotal)
{
    const DayCount rep = day(2025, 5, 20);
    data.trip(reported(u"Аверин А.А."_s, QDate(2025, 5, 5), u"ОГМ"_s, u"Т1"_s, 10, rep))
        .trip(reported(u"Борисов Б.Б."_s, QDate(2025, 5, 6), QString(), u"Т1"_s, 5, rep));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildSummary();
    EXPECT_EQ(totalsRows(host.host_list),
              (QStringList{u"В с е г о:||15.00"_s, u"Всего по подразделению:||5.00"_s, u"в т.ч. по теме Т1||5.00"_s,
                           u"Всего по подразделению:|ОГМ|10.00"_s, u"в т.ч. по теме Т1|ОГМ|10.00"_s,
                           u"Всего по теме Т1||15.00"_s}));
}

QStringList detailRows(const TSortList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        const Treestr *r = list.item<Treestr>(i);
        out << r->tabn + u'|' + r->fio + u'|' + QString::number(r->sum, 'f', 2);
    }
    return out;
}

TEST_F(RegistersTest, SummaryCountsTripsByTheirReportDay)
{
    data.employee(u"Аверин А.А."_s, {}, u"9"_s).employee(u"Борисов Б.Б."_s, {}, u"10"_s);
    data.trip(reported(u"Аверин А.А."_s, QDate(2025, 1, 5), u"ОГМ"_s, u"Т1"_s, 1, day(2025, 5, 31) + 0.99))
        .trip(reported(u"Аверин А.А."_s, QDate(2025, 1, 9), u"ОГМ"_s, u"Т1"_s, 2, day(2025, 6, 1) + 0.01))
        .trip(reported(u"Борисов Б.Б."_s, QDate(2025, 6, 9), u"ОГМ"_s, u"Т1"_s, 4, day(2025, 5, 1)))
        .trip(reported(u"Гусев Г.Г."_s, QDate(2025, 5, 9), u"ОГМ"_s, u"Т1"_s, 8, day(2025, 5, 2)))
        .trip(reported(u"Васин В.В."_s, QDate(2025, 5, 9), u"ОГМ"_s, u"Т1"_s, 0, 0)) // not reported
        .trip(reported(u"Аверин А.А."_s, QDate(2025, 4, 30), u"ОГМ"_s, u"Т1"_s, 16, day(2025, 4, 30)));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildSummary();
    // By personnel number as text: the missing employee first (no number, the trip's own
    // short name), then 10 before 9.
    EXPECT_EQ(detailRows(reg.registerList),
              (QStringList{u"|Гусев Г.Г.|8.00"_s, u"10|Борисов Б.Б.|4.00"_s, u"9|Аверин А.А.|1.00"_s}));
    EXPECT_EQ(host.host_list.item<Tit>(0)->sum, 13.0);
}

TEST_F(RegistersTest, SummaryOnlyMonthTakesTripsStartedInThatMonthOfAnyYear)
{
    data.trip(reported(u"Аверин А.А."_s, QDate(2024, 3, 31), u"ОГМ"_s, u"Т1"_s, 1, day(2025, 5, 3)))
        .trip(reported(u"Борисов Б.Б."_s, QDate(2025, 3, 1), u"ОГМ"_s, u"Т1"_s, 2, day(2025, 5, 4)))
        .trip(reported(u"Васин В.В."_s, QDate(2025, 4, 1), u"ОГМ"_s, u"Т1"_s, 4, day(2025, 5, 5)));
    reg.params.RegisterKind = RegisterId::Summary;
    confirmParams(reg.params, QDate(2025, 5, 1), QDate(2025, 5, 31), true, 3, false);
    reg.BuildSummary();
    EXPECT_EQ(host.host_list.item<Tit>(0)->sum, 3.0);
    EXPECT_EQ(text(reg.rep_reestrGetValue(u"datk"_s)), u"31.05.2025 (за март)"_s);
    EXPECT_EQ(text(reg.rep_reestrGetValue(u"datn"_s)), u"01.05.2025"_s);
    // Without the tick the month has no effect.
    confirmParams(reg.params, QDate(2025, 5, 1), QDate(2025, 5, 31), false, 3, false);
    reg.BuildSummary();
    EXPECT_EQ(host.host_list.item<Tit>(0)->sum, 7.0);
}

TEST_F(RegistersTest, SummaryPrintsSumsWithTwoDecimalsAndNoGrouping)
{
    data.employee(u"Аверин А.А."_s, {}, u"17"_s);
    data.trip(reported(u"Аверин А.А."_s, QDate(2025, 5, 5), u"ОГМ"_s, u"Т1"_s, 1234.5, day(2025, 5, 6)));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildSummary();
    ASSERT_TRUE(host.rep_reestr.prepare());
    const QStringList texts = host.rep_reestr.prepared().pages.at(0).allTexts();
    // The name cell puts two spaces before the value, which brings one of its own.
    const qsizetype row = texts.indexOf(u"   Аверин А.А."_s);
    ASSERT_GT(row, 1) << qPrintable(texts.join(u'|'));
    EXPECT_EQ(texts.mid(row - 2, 6),
              (QStringList{u"1"_s, u"17"_s, u"   Аверин А.А."_s, u"ОГМ"_s, u"1234,50"_s, u""_s}));
    EXPECT_TRUE(texts.contains(u"В с е г о:   "_s));
    EXPECT_TRUE(
        texts.contains(u"ОТЧЕТНЫЕ ДАННЫЕ\nпо командировочным расходам за период с 01.05.2025  по 31.05.2025"_s));

    ASSERT_TRUE(host.rep_itog.prepare());
    const QStringList totals = host.rep_itog.prepared().pages.at(0).allTexts();
    EXPECT_TRUE(
        totals.contains(u"СВОДНЫЕ ДАННЫЕ\nпо командировочным расходам за период с 01.05.2025  по 31.05.2025"_s));
    EXPECT_FALSE(totals.contains(u"   Аверин А.А."_s));
    EXPECT_EQ(totals.count(u"1234,50"_s), 4); // overall, department, topic in department, topic
}

// ---- trips without a report

QStringList spisRows(const TSortList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        const Tspis *r = list.item<Tspis>(i);
        out << r->tabn + u'|' + r->fiokr + u'|' + dateFromDayCount(r->datn).toString(u"dd.MM"_s);
    }
    return out;
}

TEST_F(RegistersTest, UnreportedListsTripsStartedInThePeriodWithoutReport)
{
    data.employee(u"Аверин А.А."_s, {}, u"9"_s).employee(u"Борисов Б.Б."_s, {}, u"10"_s);
    data.trip(trip(u"Аверин А.А."_s, QDate(2025, 5, 31)))
        .trip(trip(u"Аверин А.А."_s, QDate(2025, 5, 1)))
        .trip(trip(u"Борисов Б.Б."_s, QDate(2025, 4, 30))) // the day before
        .trip(trip(u"Борисов Б.Б."_s, QDate(2025, 6, 1)))  // the day after
        .trip(trip(u"Гусев Г.Г."_s, QDate(2025, 5, 10)))
        .trip(reported(u"Борисов Б.Б."_s, QDate(2025, 5, 12), u"ОГМ"_s, u"Т1"_s, 10, day(2025, 5, 20)));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildUnreported();
    EXPECT_EQ(spisRows(reg.registerList),
              (QStringList{u"|Гусев Г.Г.|10.05"_s, u"9|Аверин А.А.|01.05"_s, u"9|Аверин А.А.|31.05"_s}));

    // Entering 0 as the reported sum clears the report date: the trip is listed again.
    ASSERT_GE(FindTrip(data.tables(), u"Борисов Б.Б."_s, day(2025, 5, 12)), 1);
    Tkom t = TripFromRow(data.tables().kbm_kom);
    t.sum = Money();
    t.datot = 0;
    ASSERT_TRUE(WriteTrip(data.tables(), messages, kWriteTripUpdate, t, t.datn));
    reg.BuildUnreported();
    EXPECT_EQ(spisRows(reg.registerList), (QStringList{u"|Гусев Г.Г.|10.05"_s, u"10|Борисов Б.Б.|12.05"_s,
                                                       u"9|Аверин А.А.|01.05"_s, u"9|Аверин А.А.|31.05"_s}));

    ASSERT_TRUE(host.rep_spis.prepare());
    const QStringList texts = host.rep_spis.prepared().pages.at(0).allTexts();
    EXPECT_TRUE(
        texts.contains(u"Список командировок с 01.05.2025 по 31.05.2025, по которым не внесены отчетные суммы"_s));
    const qsizetype row = texts.indexOf(u"  Гусев Г.Г."_s);
    ASSERT_GT(row, 1);
    EXPECT_EQ(texts.mid(row - 2, 6), (QStringList{u"1"_s, u""_s, u"  Гусев Г.Г."_s, u"Отдел главного механика"_s,
                                                  u"10.05.2025"_s, u"12.05.2025"_s}));
}

TEST_F(RegistersTest, RegistersSharingAListReadOnlyTheirOwnRows)
{
    data.trip(trip(u"Аверин А.А."_s, QDate(2025, 5, 3)));
    period(day(2025, 5, 1), day(2025, 5, 31));
    reg.BuildUnreported();
    // The summary's provider asked while the list holds the other register's rows.
    reg.frUserDataset1().first();
    EXPECT_EQ(reg.reestrRow(), nullptr);
    EXPECT_EQ(text(reg.rep_reestrGetValue(u"fio"_s)), QString());
    reg.frUserDataset3().first();
    ASSERT_NE(reg.spisRow(), nullptr);
    EXPECT_EQ(text(reg.rep_spisGetValue(u"fio_s"_s)), u"  Аверин А.А."_s);
    // A group order fills host_list with rows of its own.
    Tdatgr group;
    host.host_list.clear();
    host.host_list.append(&group);
    reg.frUserDataset2().first();
    EXPECT_EQ(reg.totalsRow(), nullptr);
    EXPECT_EQ(text(reg.rep_reestrGetValue(u"naimit"_s)), QString());
    host.host_list.clear();
}

// ---- page breaks

struct PagedCase
{
    const char *name;
    int columns;
};

class PagedTest : public RegistersTest, public ::testing::WithParamInterface<PagedCase>
{
};

TEST_P(PagedTest, ColumnNumbersAndSheetNumberOnEveryPage)
{
    const QString longPlace = u"Россия, Архангельская обл., г. Северодвинск, ОАО «Производственное объединение "
                              u"«Северное машиностроительное предприятие»"_s;
    for (int i = 0; i < 120; ++i) {
        data.employee(u"Сотрудник %1"_s.arg(i), {}, QString::number(1000 + i));
        TripRow r = trip(u"Сотрудник %1"_s.arg(i), QDate(2025, 1, 1).addDays(i), QString::number(i + 1));
        r.punktorgp = longPlace;
        r.otdel = u"Служба технического контроля и метрологического обес"_s;
        if (GetParam().columns == 6 && std::string(GetParam().name) == "rep_reestr") {
            r.sum = Money::fromRubles(100 + i);
            r.datot = toDayCount(r.datn) + 5;
        }
        data.trip(r);
    }
    period(day(2025, 1, 1), day(2025, 12, 31));
    const std::string name = GetParam().name;
    report::Report *component = nullptr;
    if (name == "rep_gur") {
        reg.BuildJournal();
        component = &host.rep_gur;
    } else if (name == "rep_reestr") {
        reg.BuildSummary();
        component = &host.rep_reestr;
    } else {
        reg.BuildUnreported();
        component = &host.rep_spis;
    }
    ASSERT_TRUE(component->prepare());
    const auto &pages = component->prepared().pages;
    ASSERT_GE(pages.size(), 3);
    QStringList numbers;
    for (int k = 1; k <= GetParam().columns; ++k)
        numbers << QString::number(k);
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList texts = pages[p].allTexts();
        bool found = false;
        for (qsizetype i = 0; i + numbers.size() <= texts.size() && !found; ++i)
            found = texts.mid(i, numbers.size()) == numbers;
        EXPECT_TRUE(found) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(u"Лист %1"_s.arg(p + 1))) << "page " << p + 1;
        for (const QString &t : texts)
            rows += t.startsWith(u' ') && t.trimmed().startsWith(u"Сотрудник"_s) ? 1 : 0;
    }
    EXPECT_EQ(rows, 120); // every row once, none lost at a page break
}

INSTANTIATE_TEST_SUITE_P(Registers, PagedTest,
                         ::testing::Values(PagedCase{"rep_gur", 9}, PagedCase{"rep_reestr", 6},
                                           PagedCase{"rep_spis", 6}),
                         [](const auto &tc) { return std::string(tc.param.name); });

// ---- parameters

TEST(RegisterParams, DialogOpensWithItsCaptionOptionsAndPeriod)
{
    const QDate today(2026, 7, 14);
    const struct
    {
        RegisterId kind;
        QString caption;
        bool options;
        QDate from, to;
        int help;
    } cases[] = {
        {RegisterId::Journal, u"Параметры журнала"_s, false, QDate(2026, 1, 1), QDate(2026, 12, 31), 36},
        {RegisterId::Unreported, u"Параметры списка"_s, false, today, today, 34},
        {RegisterId::Summary, u"Параметры отчета"_s, true, today, today, 35},
    };
    for (const auto &c : cases) {
        const ParamsDialogSetup s = paramsDialogSetup(c.kind, today);
        EXPECT_EQ(s.caption, c.caption);
        EXPECT_EQ(s.showOptions, c.options);
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, c.to);
        EXPECT_EQ(s.month, 7);
        EXPECT_EQ(s.helpContext, c.help);
    }
}

TEST(RegisterParams, ConfirmingKeepsWhatTheOtherRegistersDoNotRead)
{
    RegisterParams p;
    p.RegisterKind = RegisterId::Summary;
    confirmParams(p, QDate(2025, 2, 1), QDate(2025, 2, 28), true, 2, true);
    EXPECT_EQ(p.OnlyMonth, 2);
    EXPECT_TRUE(p.OnlyTotals);
    p.RegisterKind = RegisterId::Unreported;
    confirmParams(p, QDate(2025, 3, 1), QDate(2025, 3, 2), false, 5, false);
    EXPECT_EQ(p.PeriodFrom, day(2025, 3, 1));
    EXPECT_EQ(p.PeriodTo, day(2025, 3, 2));
    EXPECT_EQ(p.OnlyMonth, 2); // the summary's options outlive the other registers
    EXPECT_TRUE(p.OnlyTotals);
    EXPECT_EQ(p.JournalYear, 0);
    p.RegisterKind = RegisterId::Journal;
    confirmParams(p, QDate(2025, 1, 1), QDate(2025, 12, 31), false, 1, false);
    EXPECT_EQ(journalYearText(p), u"2025"_s);
    confirmParams(p, QDate(2025, 12, 1), QDate(2026, 1, 31), false, 1, false);
    EXPECT_EQ(journalYearText(p), u"2025–2026"_s);
    confirmParams(p, QDate(2026, 1, 1), QDate(2025, 1, 31), false, 1, false);
    EXPECT_EQ(journalYearText(p), u"2026"_s); // an empty period ending before it starts
}

} // namespace
} // namespace trv

namespace trv {
namespace {

// ---- the archive of old trips

// srok 31 over three years of trips: the table keeps the last 31 days, the archive holds the
// rest; the journal for the first year and the list without a report read them from there, and
// the parameters dialog's note names the archive years the period reaches.
TEST_F(RegistersTest, RegistersReadTheArchiveOfThePeriodsYears)
{
    setFixedNow(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    int n = 0;
    QStringList firstYear;
    for (QDate d(2022, 6, 20); d <= QDate(2025, 6, 15); d = d.addDays(30)) {
        ++n;
        const test::TripRow r = trip(u"Сотрудник %1"_s.arg(n), d, QString::number(n));
        data.trip(r);
        if (d.year() == 2022)
            firstYear << r.fiokr + u'/' + QString::number(n);
    }
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    ASSERT_LE(data.tables().kbm_kom.recordCount(), 2);
    EXPECT_EQ(tripArchiveYears(data.baseDir()), (QList<int>{2022, 2023, 2024, 2025}));

    reg.params.RegisterKind = RegisterId::Journal;
    confirmParams(reg.params, QDate(2022, 1, 1), QDate(2022, 12, 31), false, 1, false);
    reg.BuildJournal();
    EXPECT_TRUE(reg.params.ArchiveProblems.isEmpty());
    EXPECT_EQ(journalRows(reg.JournalList), firstYear);
    ASSERT_TRUE(host.rep_gur.prepare());
    EXPECT_TRUE(host.rep_gur.prepared().pages.at(0).allTexts().contains(u" Сотрудник 1"_s));

    // Every trip of the three years is in one of the two, once.
    reg.params.RegisterKind = RegisterId::Unreported;
    confirmParams(reg.params, QDate(2022, 1, 1), QDate(2025, 12, 31), false, 1, false);
    reg.BuildUnreported();
    EXPECT_EQ(reg.spisRows().size(), n);

    reg.params.ArchiveYears = tripArchiveYears(data.baseDir());
    EXPECT_EQ(archiveNote(reg.params, QDate(2023, 5, 1), QDate(2023, 6, 1)),
              u"Период захватывает архив: будут прочитаны и командировки из архива за 2023 год."_s);
    EXPECT_EQ(archiveNote(reg.params, QDate(2021, 5, 1), QDate(2024, 6, 1)),
              u"Период захватывает архив: будут прочитаны и командировки из архива за 2022–2024 годы."_s);
    EXPECT_EQ(archiveNote(reg.params, QDate(2026, 1, 1), QDate(2026, 2, 1)), QString());

    // A damaged year is named, the others still read.
    ASSERT_TRUE(test::writeBytes(tripArchivePath(data.baseDir(), 2023), "испорчен"));
    reg.BuildUnreported();
    ASSERT_EQ(reg.params.ArchiveProblems.size(), 1);
    EXPECT_TRUE(reg.params.ArchiveProblems[0].contains(u"Командировки-2023.dbm"_s));
    EXPECT_LT(reg.spisRows().size(), n);
    clearFixedNow();
}

} // namespace
} // namespace trv

// The three registers over a base with the longest values their fields hold, several sheets
// (the totals alone one): nothing on a sheet is cut, off the page, over other ink or struck through by a rule, and
// every sheet after the first starts with the column numbers; the numbering check over three
// thousand trips the same, every sheet starting with its column heads.
#include "documents/report_host.h"
#include "platform/report/report.h"
#include "registers/numbering.h"
#include "registers/registers.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/reading_check.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using trv::test::TripRow;

namespace trv {
namespace {

class RegisterPages : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        // Names, numbers and departments as wide as their fields; one employee has left.
        const QStringList names = {u"Константинопольский-Преображ"_s, u"Иванов И.И."_s, u"Шереметьева-Щербатова Ж.Ж."_s,
                                   u"Ли Ю."_s};
        const QStringList departments = {u"Отдел главного механика и энергетика по ремонту обо"_s,
                                         u"Служба технического контроля и метрологического обес"_s, u"Цех № 3"_s};
        const QStringList topics = {u"Ремонт и наладка котельного оборудования заказчика"_s, u"12"_s};
        const QString place = u"Россия, Архангельская обл., г. Северодвинск, ОАО «Производственное объединение "
                              u"«Северное машиностроительное предприятие», ФГУП «Центральное конструкторское бюро "
                              u"морской техники «Рубин»"_s;
        for (int i = 0; i < 3; ++i)
            data.employee(names[i], names[i], i == 0 ? u"1234567890"_s : QString::number(17 + i), {}, departments[i]);
        for (int i = 0; i < 90; ++i) {
            TripRow r(names[i % names.size()], QDate(2025, 1, 10).addDays(i * 8), 1 + (i * 7) % 30);
            r.otdel = departments[i % departments.size()];
            r.tema = topics[i % topics.size()];
            r.punktorgp = place;
            r.nomk = i % 9 == 0 ? QString() : QString::number(999999 - i * 37);
            r.dat_kom = r.datn.addDays(-2);
            if (i % 2 == 0) { // half of them reported
                r.sum = Money::fromUnits(9999999999 - i * 7919);
                r.datot = toDayCount(r.datn.addDays(40)) + 0.5;
            }
            data.trip(r);
        }
        reg.attach(host);
        reg.params.PeriodFrom = toDayCount(QDate(2025, 1, 1));
        reg.params.PeriodTo = toDayCount(QDate(2026, 12, 31));
        reg.params.JournalYear = 2025;
        reg.params.JournalYearTo = 2026;
    }

    void expectReadsWell(report::Report &r, const QString &firstHeader, int minSheets = 2)
    {
        ASSERT_TRUE(r.prepare()) << r.lastError().toStdString();
        const report::PreparedReport &p = r.prepared();
        ASSERT_GE(p.pages.size(), minSheets) << r.templateName().toStdString();
        for (qsizetype i = 0; i < p.pages.size(); ++i) {
            const report::PreparedPage &page = p.pages[i];
            const QRectF inside = QRectF(QPointF(0, 0), page.size).adjusted(3, 3, -3, -3);
            for (const QString &fault : test::readingFaults(page, inside))
                ADD_FAILURE() << r.templateName().toStdString() << " sheet " << i + 1 << ": " << fault.toStdString();
            if (i > 0) {
                ASSERT_FALSE(page.texts.isEmpty());
                EXPECT_EQ(page.texts.first().text, firstHeader)
                    << r.templateName().toStdString() << " sheet " << i + 1 << " starts with rows";
            }
        }
    }

    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    Registers reg{data.tables()};
};

TEST_F(RegisterPages, JournalReadsWellOnEverySheet)
{
    reg.params.RegisterKind = RegisterId::Journal;
    reg.BuildJournal();
    expectReadsWell(host.rep_gur, u"1"_s);
}

TEST_F(RegisterPages, SummaryAndTotalsReadWellOnEverySheet)
{
    reg.params.RegisterKind = RegisterId::Summary;
    reg.BuildSummary();
    expectReadsWell(host.rep_reestr, u"1"_s);
    expectReadsWell(host.rep_itog, u"1"_s, 1); // a dozen totals rows
}

TEST_F(RegisterPages, UnreportedListReadsWellOnEverySheet)
{
    reg.params.RegisterKind = RegisterId::Unreported;
    reg.BuildUnreported();
    expectReadsWell(host.rep_spis, u"1"_s);
}

TEST_F(RegisterPages, NumberingCheckReadsWellOnEverySheet)
{
    // Three thousand trips of a year: every other number skipped, every tenth given twice, names
    // as wide as their field.
    QList<NumberedTrip> trips;
    for (int i = 0; i < 3000; ++i) {
        NumberedTrip t;
        t.trip.fiokr = i % 2 ? u"Константинопольский-Преображ"_s : u"Шереметьева-Щербатова Ж.Ж."_s;
        t.trip.datn = toDayCount(QDate(2025, 1, 1).addDays(i / 9));
        t.trip.dat_kom = t.trip.datn;
        t.trip.nomk = QString::number(100000 + 2 * (i - i % 10 / 9));
        t.archived = i % 3 == 0;
        trips.append(t);
    }
    NumberingReport numbering;
    numbering.setCheck(checkNumbering(trips, 2025));
    ASSERT_GT(numbering.check().rows.size(), 2000);
    expectReadsWell(numbering.rep_nomer, u"№\nп/п"_s, 30);
}

} // namespace
} // namespace trv

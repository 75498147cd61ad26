// The reported-sum dialog TF_addsum and the closing steps StoreReportedSum: the key rules of both
// fields, when OK is enabled, Enter, reading and rounding the sum, and what is written back.
#include "expenses/reported_sum.h"
#include "expenses/reported_sum_dialog.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "store/trip.h"
#include "tests/expenses/fake_trip_list.h"
#include "tests/expenses/typing.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QDateTime kNow(QDate(2024, 6, 18), QTime(9, 30));

class ReportedSum : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(kNow);
        test::TripRow row(u"Иванов И.И."_s, QDate(2024, 6, 3), 5);
        row.punktorgp = u"г. Архангельск, ОАО «Архангельский морской торговый порт»"_s;
        data.trip(row);
        MemTable &t = data.tables().kbm_kom;
        t.first();
        trip = TripFromRow(t);
        list.rows = {trip};
        list.selected = {0};
        list.current = 0;
    }
    void TearDown() override { clearFixedNow(); }

    // The dialog on `trip`, shown (not modal) so keys can be typed into it.
    std::unique_ptr<TF_addsum> open()
    {
        auto d = std::make_unique<TF_addsum>(trip, messages);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    Tkom stored()
    {
        MemTable &t = data.tables().kbm_kom;
        EXPECT_GT(FindTrip(data.tables(), trip.fiokr, trip.datn), 0);
        return TripFromRow(t);
    }

    test::MessageRecorder messages;
    Tkom trip;
    test::FakeTripList list;
};

TEST_F(ReportedSum, OpensWithTheTripAndOkDisabledWithoutSumAndNumber)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), u"Ввод отчетной суммы"_s);
    EXPECT_EQ(d->property("helpContext").toInt(), 30);
    EXPECT_EQ(d->L_fio->text(), u"Иванов И.И."_s);
    EXPECT_EQ(d->L_punkt->text(), trip.punktorgp.str());
    EXPECT_EQ(d->Edit1->text(), u"5"_s);
    EXPECT_EQ(d->Edit2->text(), u"03.06.2024"_s);
    EXPECT_EQ(d->Edit3->text(), u"07.06.2024"_s);
    EXPECT_TRUE(d->Edit_sum->text().isEmpty());
    EXPECT_TRUE(d->Edit_nom->text().isEmpty());
    EXPECT_FALSE(d->Button1->isEnabled());
    EXPECT_TRUE(d->Edit_sum->hasFocus());

    test::typeText(d->Edit_sum, u"1250"_s);
    EXPECT_FALSE(d->Button1->isEnabled());
    test::typeText(d->Edit_nom, u"17"_s);
    EXPECT_TRUE(d->Button1->isEnabled());
    QTest::mouseClick(d->Button1, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(trip.sum, Money::fromRubles(1250));
    EXPECT_EQ(trip.nomk, u"17"_s);
}

TEST_F(ReportedSum, ATripWithSumAndNumberOpensWithOkEnabled)
{
    trip.sum = Money::fromUnits(12345000);
    trip.nomk = u"42"_s;
    auto d = open();
    EXPECT_EQ(d->Edit_sum->text(), u"1234.5"_s);
    EXPECT_EQ(d->Edit_nom->text(), u"42"_s);
    EXPECT_TRUE(d->Button1->isEnabled());
}

TEST_F(ReportedSum, ALongerNumberTheTripHasIsShownAndKeptWhole)
{
    trip.sum = Money::fromRubles(5);
    trip.nomk = u"123456"_s; // numbered automatically
    auto d = open();
    EXPECT_EQ(d->Edit_nom->text(), u"123456"_s);
    test::typeText(d->Edit_nom, u"7"_s);
    EXPECT_EQ(d->Edit_nom->text(), u"123456"_s);
    QTest::mouseClick(d->Button1, Qt::LeftButton);
    EXPECT_EQ(trip.nomk, u"123456"_s);
}

// The number field's four digits hold for pasted and dropped text as for typed text; a longer
// stored number, once shortened, takes no more than four again.
TEST_F(ReportedSum, PastedOrDroppedNumberKeepsToFourDigits)
{
    trip.sum = Money::fromRubles(5);
    auto d = open();
    d->Edit_nom->setFocus();
    QGuiApplication::clipboard()->setText(u"123456789"_s);
    QTest::keyClick(d->Edit_nom, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d->Edit_nom->text(), u"1234"_s);
    d->Edit_nom->clear();
    d->Edit_nom->insert(u"987654"_s); // what a drop does
    EXPECT_EQ(d->Edit_nom->text(), u"9876"_s);
    QTest::mouseClick(d->Button1, Qt::LeftButton);
    EXPECT_EQ(trip.nomk, u"9876"_s);

    trip.nomk = u"123456"_s;
    auto e = open();
    e->Edit_nom->setFocus();
    QTest::keyClick(e->Edit_nom, Qt::Key_End);
    QTest::keyClick(e->Edit_nom, Qt::Key_Backspace);
    QTest::keyClick(e->Edit_nom, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->Edit_nom->text(), u"12345"_s);
}

TEST_F(ReportedSum, KeyRulesOfBothFields)
{
    auto d = open();
    test::typeText(d->Edit_sum, u"12,5"_s);
    EXPECT_EQ(d->Edit_sum->text(), u"12.5"_s);
    test::typeText(d->Edit_sum, u"руб a-+ "_s);
    EXPECT_EQ(d->Edit_sum->text(), u"12.5"_s);
    QTest::keyClick(d->Edit_sum, Qt::Key_Backspace);
    EXPECT_EQ(d->Edit_sum->text(), u"12."_s);

    test::typeText(d->Edit_nom, u"1a2b3"_s);
    EXPECT_EQ(d->Edit_nom->text(), u"123"_s);
    test::typeText(d->Edit_nom, u"45"_s);
    EXPECT_EQ(d->Edit_nom->text(), u"1234"_s); // a fifth digit is refused
}

TEST_F(ReportedSum, EnterStoresOrMovesToAnEmptyNumber)
{
    auto d = open();
    test::typeText(d->Edit_sum, u"12,5"_s);
    QTest::keyClick(d->Edit_sum, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->Edit_nom->hasFocus());
    test::typeText(d->Edit_nom, u"7"_s);
    QTest::keyClick(d->Edit_nom, Qt::Key_Enter);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(trip.sum, Money::fromUnits(125000));
    EXPECT_EQ(trip.nomk, u"7"_s);
}

TEST_F(ReportedSum, ASumThatIsNoNumberKeepsTheDialogOpenAndChangesNothing)
{
    for (const QString &typed : {u"1..2"_s, u"."_s, u"1.2.3"_s}) {
        messages.clear();
        auto d = open();
        test::typeText(d->Edit_sum, typed);
        test::typeText(d->Edit_nom, u"5"_s);
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << typed.toStdString();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_TRUE(messages.last().text.contains(u"«"_s + typed + u"»"_s)) << messages.last().text.toStdString();
        EXPECT_TRUE(messages.last().text.contains(u"не число"_s));
        EXPECT_TRUE(trip.sum.isZero());
        EXPECT_TRUE(trip.nomk.isEmpty());
    }
}

TEST(ReportedSumText, ReadsDecimalsAndRoundsHalvesToEven)
{
    const struct
    {
        const char16_t *text;
        qint64 units;
    } cases[] = {{u"12.5", 125000}, {u"1250", 12500000}, {u"0.03125", 312}, {u"0.09375", 938}, {u".5", 5000},
                 {u"5.", 50000},    {u" 7 ", 70000},     {u"0.00005", 0},   {u"0.00015", 2},   {u"0", 0}};
    for (const auto &c : cases) {
        const ParsedSum p = parseReportedSum(QString::fromUtf16(c.text));
        ASSERT_TRUE(p.value) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(p.value->units, c.units) << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_FALSE(parseReportedSum(u"99999999999999999999"_s).value);
    EXPECT_TRUE(parseReportedSum(u"99999999999999999999"_s).error.contains(u"слишком велика"_s));

    EXPECT_EQ(reportedSumText(Money::fromUnits(12345000)), u"1234.5"_s);
    EXPECT_EQ(reportedSumText(Money::fromRubles(1500)), u"1500"_s);
    EXPECT_EQ(reportedSumText(Money::fromUnits(312)), u"0.0312"_s);
    EXPECT_TRUE(reportedSumText(Money()).isEmpty());
}

TEST_F(ReportedSum, StoringStampsTheReportDateAndWritesTheTrip)
{
    trip.sum = Money::fromRubles(1250);
    trip.nomk = u"17"_s;
    EXPECT_TRUE(StoreReportedSum(data.tables(), messages, list, trip));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(trip.datot, toDayCount(kNow));
    EXPECT_EQ(list.rewrites, 1);
    EXPECT_EQ(list.rows[0], trip);
    EXPECT_TRUE(data.tables().isChanged(TableId::Kom));
    const Tkom s = stored();
    EXPECT_EQ(s.sum, Money::fromRubles(1250));
    EXPECT_EQ(s.nomk, u"17"_s);
    EXPECT_DOUBLE_EQ(s.datot, toDayCount(kNow));
}

TEST_F(ReportedSum, ZeroSumClearsTheReportDateAndKeepsTheNumber)
{
    trip.sum = Money();
    trip.nomk = u"17"_s;
    trip.datot = toDayCount(QDate(2024, 6, 10));
    EXPECT_TRUE(StoreReportedSum(data.tables(), messages, list, trip));
    EXPECT_EQ(trip.datot, 0);
    const Tkom s = stored();
    EXPECT_TRUE(s.sum.isZero());
    EXPECT_EQ(s.datot, 0);
    EXPECT_EQ(s.nomk, u"17"_s);
}

// A trip reported in February keeps its sum, number and report date however the dialog is left
// without storing, even with a digit typed: it stays in February's reports. Stored, it is
// stamped with the present moment.
TEST_F(ReportedSum, LeavingWithoutStoringKeepsTheSumAndTheReportDate)
{
    const DayCount february = toDayCount(QDateTime(QDate(2024, 2, 10), QTime(14, 5)));
    trip.sum = Money::fromRubles(300);
    trip.nomk = u"9"_s;
    trip.datot = february;
    ASSERT_TRUE(WriteTrip(data.tables(), messages, kWriteTripUpdate, trip, trip.datn));
    data.save();
    list.rows = {trip};
    const Tkom before = trip;
    const struct
    {
        const char *way;
        std::function<void(TF_addsum *)> leave;
    } ways[] = {
        {"Отмена", [](TF_addsum *d) { QTest::mouseClick(d->Button2, Qt::LeftButton); }},
        {"Escape", [](TF_addsum *d) { QTest::keyClick(d->Edit_sum, Qt::Key_Escape); }},
        {"the window's frame", [](TF_addsum *d) { d->close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        QTimer::singleShot(0, [&w] {
            auto *d = qobject_cast<TF_addsum *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            test::typeText(d->Edit_sum, u"5"_s);
            w.leave(d);
        });
        EXPECT_FALSE(EnterReportedSum(data.tables(), messages, list, trip, nullptr));
        EXPECT_EQ(trip, before);
        EXPECT_EQ(list.rewrites, 0);
        EXPECT_FALSE(data.tables().isChanged(TableId::Kom));
        EXPECT_EQ(stored(), before);
    }

    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TF_addsum *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->Button1, Qt::LeftButton); // the same sum, stored
    });
    EXPECT_TRUE(EnterReportedSum(data.tables(), messages, list, trip, nullptr));
    EXPECT_EQ(list.rewrites, 1);
    EXPECT_DOUBLE_EQ(stored().datot, toDayCount(kNow));
    EXPECT_EQ(stored().sum, Money::fromRubles(300));
    EXPECT_TRUE(messages.empty());
}

// A refused write (here the row gone) is told once and changes nothing: neither the record nor the
// list's row takes the sum, and the dialog stays open with what was typed.
TEST_F(ReportedSum, ARefusedWriteKeepsTheDialogOpenAndTheListAsTheTable)
{
    MemTable &t = data.tables().kbm_kom;
    t.first();
    t.remove();
    const Tkom before = trip;
    Tkom typed = trip;
    typed.sum = Money::fromRubles(10);
    EXPECT_FALSE(StoreReportedSum(data.tables(), messages, list, typed));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Отсутствует корректируемая запись для Иванов И.И."_s);
    EXPECT_EQ(typed.datot, before.datot);
    EXPECT_EQ(list.rows[0], before);
    EXPECT_EQ(list.rewrites, 0);

    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TF_addsum *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Edit_sum->setText(u"10"_s);
        d->Edit_nom->setText(u"5"_s);
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        stillOpen = d->isVisible();
        EXPECT_EQ(d->Edit_sum->text(), u"10"_s);
        EXPECT_EQ(d->Edit_nom->text(), u"5"_s);
        d->close();
    });
    EXPECT_FALSE(EnterReportedSum(data.tables(), messages, list, trip, nullptr));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(trip, before);
    EXPECT_EQ(list.rows[0], before);
    EXPECT_EQ(messages.count(), 2);
}

} // namespace
} // namespace trv

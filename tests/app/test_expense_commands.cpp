// The main window's expense commands: enabled with exactly one selected trip, the reported sum
// stored through its dialog, and the expense dialog opened on the selected trip over the one
// expense list of the run.
#include "app/commands.h"
#include "app/expense_commands.h"
#include "documents/report_host.h"
#include "expenses/expense_dialog.h"
#include "expenses/reported_sum_dialog.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "tests/expenses/fake_trip_list.h"
#include "tests/expenses/typing.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

class ExpenseCommandsTest : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2024, 6, 18), QTime(9, 30)));
        data.trip(u"Иванов И.И."_s, QDate(2024, 6, 3), 5);
        data.trip(u"Петров П.П."_s, QDate(2024, 6, 3), 2);
        MemTable &t = data.tables().kbm_kom;
        for (t.first(); !t.eof(); t.next())
            list.rows.append(TripFromRow(t));
    }
    void TearDown() override { clearFixedNow(); }

    static void onModal(std::function<void(QWidget *)> action)
    {
        QTimer::singleShot(0, [action] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            action(w);
        });
    }

    QWidget owner;
    CommandSet commands{&owner};
    test::MessageRecorder messages;
    test::FakeTripList list;
    Settings settings;
    TF_fr host{settings, messages};
    ExpenseCommands handler{commands, data.tables(), messages, list, host, &owner};
};

TEST_F(ExpenseCommandsTest, EnabledWithExactlyOneSelectedTrip)
{
    EXPECT_FALSE(commands.isAvailable(Cmd::sum));
    EXPECT_FALSE(commands.isAvailable(Cmd::avans));
    list.selected = {0};
    handler.updateEnabled();
    EXPECT_TRUE(commands.isAvailable(Cmd::sum));
    EXPECT_TRUE(commands.isAvailable(Cmd::avans));
    list.selected = {0, 1};
    handler.updateEnabled();
    EXPECT_FALSE(commands.isAvailable(Cmd::sum));
    EXPECT_FALSE(commands.isAvailable(Cmd::avans));

    // Run anyway (a shortcut racing the selection), they do nothing.
    handler.N_sumClick();
    handler.N21Click();
    EXPECT_EQ(list.rewrites, 0);
    EXPECT_EQ(list.current, -1);
}

TEST_F(ExpenseCommandsTest, ReportedSumIsStoredInTheRowAndTheTable)
{
    list.selected = {1};
    handler.updateEnabled();
    onModal([](QWidget *w) {
        auto *d = qobject_cast<TF_addsum *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->L_fio->text(), u"Петров П.П."_s);
        test::typeText(d->Edit_sum, u"1250"_s);
        test::typeText(d->Edit_nom, u"17"_s);
        QTest::mouseClick(d->Button1, Qt::LeftButton);
    });
    commands.action(Cmd::sum)->trigger();
    EXPECT_EQ(list.rewrites, 1);
    EXPECT_EQ(list.rows[1].sum, Money::fromRubles(1250));
    EXPECT_EQ(list.rows[1].nomk, u"17"_s);
    ASSERT_GT(FindTrip(data.tables(), u"Петров П.П."_s, toDayCount(QDate(2024, 6, 3))), 0);
    const Tkom stored = TripFromRow(data.tables().kbm_kom);
    EXPECT_EQ(stored.sum, Money::fromRubles(1250));
    EXPECT_DOUBLE_EQ(stored.datot, toDayCount(now()));
    EXPECT_TRUE(messages.empty());
}

// «Отмена» on a trip reported in February: its sum and report date stay, in the list and in
// the table, so it stays in February's summary cost report.
TEST_F(ExpenseCommandsTest, CancelKeepsTheSumAndTheReportDate)
{
    Tkom &reported = list.rows[1];
    reported.sum = Money::fromRubles(300);
    reported.nomk = u"9"_s;
    reported.datot = toDayCount(QDateTime(QDate(2024, 2, 10), QTime(11, 0)));
    ASSERT_TRUE(WriteTrip(data.tables(), messages, kWriteTripUpdate, reported, reported.datn));
    data.save();
    const Tkom before = reported;
    list.selected = {1};
    handler.updateEnabled();
    onModal([](QWidget *w) {
        auto *d = qobject_cast<TF_addsum *>(w);
        ASSERT_NE(d, nullptr);
        test::typeText(d->Edit_sum, u"5"_s);
        QTest::mouseClick(d->Button2, Qt::LeftButton);
    });
    commands.action(Cmd::sum)->trigger();
    EXPECT_EQ(list.rewrites, 0);
    EXPECT_DOUBLE_EQ(list.rows[1].datot, before.datot);
    EXPECT_EQ(list.rows[1], before);
    EXPECT_FALSE(data.tables().isChanged(TableId::Kom));
    ASSERT_GT(FindTrip(data.tables(), u"Петров П.П."_s, toDayCount(QDate(2024, 6, 3))), 0);
    EXPECT_EQ(TripFromRow(data.tables().kbm_kom), before);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExpenseCommandsTest, TheExpenseDialogWorksOnTheRunsOneList)
{
    list.selected = {0};
    handler.updateEnabled();
    handler.expenses().append({0, {}, u"Билет"_s, Money::fromRubles(100), true});
    onModal([](QWidget *w) {
        auto *d = qobject_cast<TF_avans *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Lab_fiokr->text(), u"Иванов И.И."_s);
        EXPECT_EQ(d->CE_all->text(), u"100,00"_s);
        QTest::mouseClick(d->Button2, Qt::LeftButton);
    });
    commands.action(Cmd::avans)->trigger();
    EXPECT_EQ(handler.expenses().count(), 1);
    EXPECT_EQ(list.rewrites, 0);
}

} // namespace
} // namespace trv

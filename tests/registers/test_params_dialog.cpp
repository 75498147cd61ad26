// TF_rep as the user meets it: caption, options and period for each register, and what OK and
// Отмена leave in the register parameters.
#include "platform/clock.h"
#include "registers/params_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

class ParamsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { setFixedNow(QDateTime(QDate(2026, 7, 14), QTime(11, 0))); }
    void TearDown() override { clearFixedNow(); }

    // Opens the dialog for `kind` modally; `act` runs on it once it is shown and must end it.
    int run(RegisterId kind, const std::function<void(TF_rep &)> &act)
    {
        params.RegisterKind = kind;
        TF_rep dialog(params);
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            if (dialog.isVisible())
                dialog.reject(); // a test that forgot to end it does not hang
        });
        return dialog.exec();
    }

    RegisterParams params;
};

TEST_F(ParamsDialogTest, OpensWithTheCaptionOptionsAndPeriodOfItsRegister)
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
    int heights[3] = {};
    for (const auto &c : cases) {
        run(c.kind, [&](TF_rep &d) {
            EXPECT_EQ(d.windowTitle(), c.caption);
            EXPECT_EQ(d.Panel2->isVisible(), c.options);
            EXPECT_EQ(d.DTP1->date(), c.from);
            EXPECT_EQ(d.DTP2->date(), c.to);
            EXPECT_TRUE(d.DTP1->calendarPopup());
            EXPECT_EQ(d.SE1->value(), 7);
            EXPECT_EQ(d.SE1->minimum(), 1);
            EXPECT_EQ(d.SE1->maximum(), 12);
            EXPECT_FALSE(d.CB_mon->isChecked());
            EXPECT_FALSE(d.CB_itog->isChecked());
            EXPECT_EQ(d.property("helpContext").toInt(), c.help);
            EXPECT_EQ(d.Button1->text(), u"OK"_s);
            EXPECT_EQ(d.Button2->text(), u"Отмена"_s);
            heights[int(c.kind)] = d.height();
            d.Button2->click();
        });
    }
    // Without the options the dialog is shorter by them.
    EXPECT_EQ(heights[int(RegisterId::Journal)], heights[int(RegisterId::Unreported)]);
    EXPECT_LT(heights[int(RegisterId::Journal)], heights[int(RegisterId::Summary)]);
}

TEST_F(ParamsDialogTest, CancelLeavesTheParametersAlone)
{
    params.PeriodFrom = 11;
    params.PeriodTo = 12;
    const int result = run(RegisterId::Summary, [](TF_rep &d) {
        d.CB_itog->setChecked(true);
        d.Button2->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(params.PeriodFrom, 11);
    EXPECT_EQ(params.PeriodTo, 12);
    EXPECT_FALSE(params.OnlyTotals);
}

TEST_F(ParamsDialogTest, OkTakesThePeriodAndTheTickedOptions)
{
    const struct
    {
        bool monthTicked;
        int month;
        bool totals;
        int onlyMonth;
    } cases[] = {{true, 3, false, 3}, {false, 5, true, 0}};
    for (const auto &c : cases) {
        const int result = run(RegisterId::Summary, [&](TF_rep &d) {
            d.DTP1->setDate(QDate(2026, 3, 1));
            d.DTP2->setDate(QDate(2026, 3, 31));
            d.CB_mon->setChecked(c.monthTicked);
            d.SE1->setValue(c.month);
            d.CB_itog->setChecked(c.totals);
            d.Button1->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(params.PeriodFrom, toDayCount(QDate(2026, 3, 1)));
        EXPECT_EQ(params.PeriodTo, toDayCount(QDate(2026, 3, 31)));
        EXPECT_EQ(params.OnlyMonth, c.onlyMonth);
        EXPECT_EQ(params.OnlyTotals, c.totals);
    }
}

TEST_F(ParamsDialogTest, JournalTakesTheYearOfTheChosenPeriod)
{
    run(RegisterId::Journal, [](TF_rep &d) {
        d.DTP1->setDate(QDate(2025, 1, 1));
        d.DTP2->setDate(QDate(2025, 12, 31));
        d.Button1->click();
    });
    EXPECT_EQ(journalYearText(params), u"2025"_s);
}

} // namespace
} // namespace trv

// A trip found by the search is shown in the real main window's list; the list's export sees
// the trips the list shows.
#include "app/exchange_commands.h"
#include "app/main_window.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "store/trip.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QDateEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class FoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s)
            .employee(u"Петров П.П."_s, u"Петров Петр Петрович"_s)
            .trip(u"Иванов И.И."_s, QDate(2024, 2, 5), 3)
            .trip(u"Петров П.П."_s, QDate(2024, 2, 5), 2)
            .trip(u"Петров П.П."_s, QDate(2024, 3, 1), 1);
        data.save();
        w = std::make_unique<test::WindowUnderTest>(messages, &settings);
    }
    void TearDown() override
    {
        w->close();
        clearFixedNow();
    }
    DataFolder data;
    MessageRecorder messages;
    Settings settings;
    std::unique_ptr<TF_main> w;
};

TEST_F(FoundTrip, ShowingATripSetsTheListDateAndSelectsItsRow)
{
    Tkom trip;
    trip.fiokr = u"Петров П.П."_s;
    trip.datn = toDayCount(QDate(2024, 2, 5));
    partOf<ExchangeCommands>(*w).showTrip(trip);
    EXPECT_EQ(controls(*w).DTP3->date(), QDate(2024, 2, 5));
    ASSERT_EQ(controls(*w).LV2->topLevelItemCount(), 2) << "the trips of that day";
    const QList<QTreeWidgetItem *> selected = controls(*w).LV2->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(0), u"Петров П.П."_s);
    EXPECT_EQ(tripListOf(*w).selectedTrips().value(0).datn, trip.datn);
    EXPECT_EQ(tripListOf(*w).allTrips().size(), 2) << "what the list's export writes";
}

} // namespace
} // namespace trv::test

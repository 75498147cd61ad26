// Every date field of every window, found by walking the windows: each is the program's date
// field and takes the keyboard alike (focus on the day, "28112026" and "28.11.2026" typed from the
// start, the month by name where it shows by name, Up and Down on each part, Alt+Down for the
// calendar, Tab out), keeping its specified name and display format.
#include "app/trip_rules.h"
#include "documents/report_host.h"
#include "exchange/find_dialog.h"
#include "expenses/advance_dialogs.h"
#include "expenses/expense_dialog.h"
#include "expenses/expense_list.h"
#include "platform/clock.h"
#include "registers/calendar_dialog.h"
#include "registers/params_dialog.h"
#include "settings/settings.h"
#include "store/trip.h"
#include "tests/app/window_under_test.h"
#include "tests/expenses/fake_trip_list.h"
#include "tests/support/date_field_checks.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class DateFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2024, 6, 18), QTime(10, 0)));
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s);
        data.trip(u"Иванов И.И."_s, QDate(2024, 6, 3), 5);
        data.save();
        data.tables().kbm_kom.first();
        trips.rows = {TripFromRow(data.tables().kbm_kom)};
        trips.selected = {0};
    }
    void TearDown() override { clearFixedNow(); }

    DataFolder data;
    MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    ExpenseList expenses;
    FakeTripList trips;
    RegisterParams params;
};

TEST_F(DateFields, EveryWindowsDateFieldsTakeTheKeyboardAlike)
{
    const QLocale ru;
    const QString shortFormat = ru.dateFormat(QLocale::ShortFormat);
    const QString longFormat = ru.dateFormat(QLocale::LongFormat);
    struct Window
    {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> open;
        QMap<QString, QString> fields; // name: display format
    };
    const QList<Window> windows{
        {"main window and trip editor",
         [&] {
             auto w = std::make_unique<WindowUnderTest>(messages, &settings);
             w->resize(1400, 800); // the list date beside every toolbar button, whatever the test's font
             // The typed period's dates above the trip list show once it is chosen.
             w->findChild<QComboBox *>(u"CB_period"_s)->setCurrentIndex(int(TripListPeriod::Typed));
             return std::unique_ptr<QWidget>(std::move(w));
         },
         {{u"DTP3"_s, longFormat},
          {u"DTP1"_s, shortFormat},
          {u"DTP2"_s, shortFormat},
          {u"DTP4"_s, QDateEdit().displayFormat()},
          {u"DTP5"_s, QDateEdit().displayFormat()}}},
        {"registers' parameters",
         [&] { return std::make_unique<TF_rep>(params); },
         {{u"DTP1"_s, shortFormat}, {u"DTP2"_s, shortFormat}}},
        {"expense list",
         [&] { return std::make_unique<TF_avans>(data.tables(), messages, expenses, trips, host, settings); },
         {{u"DTP"_s, QString(longFormat).remove(u"dddd, "_s)}}},
        {"advance payments",
         [&] { return std::make_unique<TF_vydacha>(data.tables(), messages, trips.rows.first()); },
         {{u"DTP_pl"_s, QDateEdit().displayFormat()}}},
        {"production calendar",
         [&] { return std::make_unique<TF_kalend>(data.tables(), messages); },
         {{u"DTP_day"_s, QDateEdit().displayFormat()}}},
        {"find",
         [&] {
             auto d = std::make_unique<TF_find>(data.tables(), messages);
             d->findChild<QCheckBox *>(u"CB_from"_s)->setChecked(true); // the dates count once ticked
             d->findChild<QCheckBox *>(u"CB_to"_s)->setChecked(true);
             return std::unique_ptr<QWidget>(std::move(d));
         },
         {{u"DTP_from"_s, QDateEdit().displayFormat()}, {u"DTP_to"_s, QDateEdit().displayFormat()}}},
    };
    for (const Window &win : windows) {
        SCOPED_TRACE(win.name);
        std::unique_ptr<QWidget> w = win.open();
        QMap<QString, QString> found;
        for (QDateEdit *d : w->findChildren<QDateEdit *>())
            found.insert(d->objectName(), d->displayFormat());
        EXPECT_EQ(found, win.fields);
        for (QDateEdit *d : w->findChildren<QDateEdit *>())
            checkDateFieldKeyboard(d);
        w->close();
    }
}

} // namespace
} // namespace trv::test

// A trip found by the search is shown in the real main window's list; the list's export sees
// the trips the list shows.
#include "app/commands.h"
#include "app/exchange_commands.h"
#include "app/main_window.h"
#include "exchange/import_dialog.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "refbooks/ref_ops.h"
#include "settings/settings.h"
#include "store/trip.h"
#include "tests/app/main_controls.h"
#include "tests/app/menu_keys.h"
#include "tests/app/window_under_test.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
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

// An import chosen from the menu with the keyboard: what it loaded stays in the status line
// after the clerk has looked through a menu again.
TEST_F(FoundTrip, WhatTheImportSaysOutlivesTheMenus)
{
    TempDir dir;
    const QString path = dir.file(u"staff.csv"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(u"Фамилия, И.О.;Табельный номер;Должность\r\nСидоров С.С.;8;Инженер\r\n"_s));
    }
    TF_import::setOpenPathForTests([&] { return path; });
    bool loaded = false;
    QTimer::singleShot(100, [&] {
        auto *d = qobject_cast<TF_import *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->setKind(RefKind::Sotr);
        d->findChild<QPushButton *>(u"Btn_browse"_s)->click();
        auto *load = d->findChild<QPushButton *>(u"Btn_load"_s);
        if (load->isEnabled()) {
            load->click();
            loaded = true;
        } else {
            d->reject();
        }
    });
    chooseFromMenu(*w, w->commands().action(Cmd::importRef));
    TF_import::setOpenPathForTests({});
    ASSERT_TRUE(loaded) << (messages.empty() ? std::string() : messages.last().text.toStdString());
    auto *line = w->statusBar()->findChild<QLabel *>(u"StatusText"_s);
    ASSERT_NE(line, nullptr);
    const QString said = line->text();
    EXPECT_TRUE(said.startsWith(u"Загружено"_s)) << qPrintable(said);
    browseMenu(*w, menuHolding(*w, w->commands().action(Cmd::sotr)));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), said);
    EXPECT_EQ(w->statusText(), said);
}

} // namespace
} // namespace trv::test

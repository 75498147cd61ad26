// The trip documents' commands: in the real program they follow the trip list's selection; on
// their own they are enabled and run from the menu on what the trip list has selected.
#include "app/commands.h"
#include "app/document_commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "documents/report_host.h"
#include "platform/messages.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "store/trip_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// The trip list as the documents see it: a fixed list with some rows selected.
class FakeTripList : public TripListView
{
public:
    QList<Tkom> rows;
    QList<int> selected;

    int rowCount() const override { return int(rows.size()); }
    int selectedCount() const override { return int(selected.size()); }
    QList<Tkom> selectedTrips() const override
    {
        QList<Tkom> out;
        for (int i = 0; i < rows.size(); ++i)
            if (selected.contains(i))
                out << rows[i];
        return out;
    }
    QList<Tkom> allTrips() const override { return rows; }
    bool setCurrentFromSelection() override { return !selected.isEmpty(); }
    bool hasCurrentTrip() const override { return !selected.isEmpty(); }
    const Tkom &currentTrip() const override { return rows[selected.value(0)]; }
    void rewriteCurrent(const Tkom &) override {}
};

class DocumentCommandsTest : public test::AppFolder
{
protected:
    void TearDown() override
    {
        report::setPreviewHookForTests({});
        AppFolder::TearDown();
    }
};

// In the program the four follow the trip list's selection: nothing selected, nothing to run.
TEST_F(DocumentCommandsTest, InTheProgramTheyWaitForASelectedTrip)
{
    test::MessageRecorder messages;
    Program program(messages);
    TF_main &w = program.mainWindow();
    for (Cmd id : {Cmd::print, Cmd::showk, Cmd::showp, Cmd::showsz}) {
        EXPECT_FALSE(w.commands().action(id)->isEnabled()) << "nothing selected";
        EXPECT_FALSE(w.commands().popupAction(id)->isEnabled()) << "nothing selected";
    }
    w.close();
}

TEST_F(DocumentCommandsTest, EnabledAndRunOnTheTripListsSelection)
{
    test::MessageRecorder messages;
    test::DataFolder data;
    QWidget owner;
    CommandSet commands(&owner);
    Settings settings;
    TF_fr host(settings, messages);
    FakeTripList list;
    for (const char16_t *name : {u"Первый П.П.", u"Второй В.В."}) {
        Tkom t;
        t.fiokr = QString::fromUtf16(name);
        t.datn = t.datk = toDayCount(QDate(2024, 3, 18));
        t.srok = 1;
        t.punktorgk = u"в Архангельск"_s;
        list.rows << t;
    }
    DocumentCommands documents(commands, data.tables(), messages, host, list, &owner);
    for (Cmd id : {Cmd::print, Cmd::showk, Cmd::showp, Cmd::showsz}) {
        EXPECT_TRUE(commands.action(id)->isEnabled());
        EXPECT_TRUE(commands.popupAction(id)->isEnabled());
    }

    QStringList shown;
    report::setPreviewHookForTests([&](const report::PreparedReport &r) {
        shown << r.name + u':' + (r.pages.value(0).allTexts().contains(u"Второй В.В."_s) ? u"Второй"_s : u"?"_s);
    });
    list.selected = {1};
    commands.action(Cmd::showk)->trigger();
    commands.popupAction(Cmd::showsz)->trigger();
    list.selected = {0, 1};
    commands.action(Cmd::showk)->trigger(); // several rows: nothing
    EXPECT_EQ(shown, (QStringList{u"rep_kom:Второй"_s, u"rep_szvar:Второй"_s}));
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace trv

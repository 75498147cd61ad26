// The trip documents' commands in the real program: enabled once the report host and the trip
// list are there, and run from the menu on what the trip list has selected.
#include "app/commands.h"
#include "app/document_commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/messages.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "store/trip_list.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/support/message_recorder.h"

#include <QAction>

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

TEST_F(DocumentCommandsTest, EnabledWithTheTripListAndRunOnItsSelection)
{
    test::MessageRecorder messages;
    Program program(messages);
    TF_main &w = program.mainWindow();
    const QList<Cmd> documents = {Cmd::print, Cmd::showk, Cmd::showp, Cmd::showsz};
    for (Cmd id : documents)
        EXPECT_FALSE(w.commands().action(id)->isEnabled()) << "no trip list yet";

    FakeTripList list;
    for (const char16_t *name : {u"Первый П.П.", u"Второй В.В."}) {
        Tkom t;
        t.fiokr = QString::fromUtf16(name);
        t.datn = t.datk = toDayCount(QDate(2024, 3, 18));
        t.srok = 1;
        t.punktorgk = u"в Архангельск"_s;
        list.rows << t;
    }
    test::partOf<DocumentCommands>(w).setTripList(&list);
    for (Cmd id : documents) {
        EXPECT_TRUE(w.commands().action(id)->isEnabled());
        EXPECT_TRUE(w.commands().popupAction(id)->isEnabled());
    }

    QStringList shown;
    report::setPreviewHookForTests([&](const report::PreparedReport &r) {
        shown << r.name + u':' + (r.pages.value(0).allTexts().contains(u"Второй В.В."_s) ? u"Второй"_s : u"?"_s);
    });
    list.selected = {1};
    w.commands().action(Cmd::showk)->trigger();
    w.commands().popupAction(Cmd::showsz)->trigger();
    list.selected = {0, 1};
    w.commands().action(Cmd::showk)->trigger(); // several rows: nothing
    EXPECT_EQ(shown, (QStringList{u"rep_kom:Второй"_s, u"rep_szvar:Второй"_s}));
    EXPECT_TRUE(messages.empty());
    w.close();
}

} // namespace
} // namespace trv

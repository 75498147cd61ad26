// The registers' commands from the main window's actions: the parameters dialog, Cancel, and
// the template each one shows.
#include "app/commands.h"
#include "app/register_commands.h"
#include "documents/report_host.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "registers/params_dialog.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

class RegisterCommandsTest : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2026, 2, 10), QTime(9, 0)));
        report::setPreviewHookForTests([this](const report::PreparedReport &r) { shown.append(r); });
        data.employee(u"Аверин А.А."_s, {}, u"17"_s);
        test::TripRow t(u"Аверин А.А."_s, QDate(2025, 6, 2), 3);
        t.nomk = u"41"_s;
        t.otdel = u"ОГМ"_s;
        t.tema = u"12"_s;
        t.sum = Money::fromRubles(500);
        t.datot = toDayCount(QDate(2025, 6, 9));
        data.trip(t);
        data.trip(test::TripRow(u"Аверин А.А."_s, QDate(2025, 7, 1), 2));
    }
    void TearDown() override
    {
        report::setPreviewHookForTests({});
        clearFixedNow();
    }

    // Triggers the command's action; `act` works the parameters dialog once it is open.
    void trigger(Cmd id, const std::function<void(TF_rep &)> &act)
    {
        bool seen = false;
        QTimer::singleShot(0, &owner, [&] {
            auto *d = qobject_cast<TF_rep *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
        });
        commands.action(id)->trigger();
        EXPECT_TRUE(seen);
    }
    static void period2025(TF_rep &d)
    {
        d.DTP1->setDate(QDate(2025, 1, 1));
        d.DTP2->setDate(QDate(2025, 12, 31));
    }

    QWidget owner;
    CommandSet commands{&owner};
    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    RegisterCommands rc{commands, data.tables(), host, &owner};
    QList<report::PreparedReport> shown;
};

TEST_F(RegisterCommandsTest, EnabledFromTheStart)
{
    for (Cmd id : {Cmd::gur, Cmd::svod, Cmd::kwithout, Cmd::nomer})
        EXPECT_TRUE(commands.isAvailable(id));
}

TEST_F(RegisterCommandsTest, CancelPrintsNothing)
{
    for (Cmd id : {Cmd::gur, Cmd::svod, Cmd::kwithout})
        trigger(id, [](TF_rep &d) { d.Button2->click(); });
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(RegisterCommandsTest, EachCommandShowsItsRegister)
{
    trigger(Cmd::gur, [](TF_rep &d) {
        EXPECT_EQ(d.windowTitle(), u"Параметры журнала"_s);
        period2025(d);
        d.Button1->click();
    });
    trigger(Cmd::svod, [](TF_rep &d) {
        period2025(d);
        d.Button1->click();
    });
    trigger(Cmd::svod, [](TF_rep &d) {
        period2025(d);
        d.CB_itog->setChecked(true);
        d.Button1->click();
    });
    trigger(Cmd::kwithout, [](TF_rep &d) {
        period2025(d);
        d.Button1->click();
    });
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].name, u"rep_gur"_s);
    EXPECT_TRUE(shown[0].pages.at(0).allTexts().contains(
        u"Журнал\nучета работников, выбывающих в командировки\nза  2025  год"_s));
    EXPECT_TRUE(shown[0].pages.at(0).allTexts().contains(u"41"_s));
    EXPECT_EQ(shown[1].name, u"rep_reestr"_s);
    EXPECT_TRUE(shown[1].pages.at(0).allTexts().contains(u"500,00"_s));
    EXPECT_EQ(shown[2].name, u"rep_itog"_s);
    EXPECT_TRUE(shown[2].pages.at(0).allTexts().contains(u"В с е г о:   "_s));
    EXPECT_EQ(shown[3].name, u"rep_spis"_s);
    EXPECT_TRUE(shown[3].pages.at(0).allTexts().contains(u"01.07.2025"_s));
    EXPECT_FALSE(shown[3].pages.at(0).allTexts().contains(u"02.06.2025"_s));
}

// A period with nothing to list is said in words; no blank preview opens.
TEST_F(RegisterCommandsTest, AnEmptyRegisterIsSaidInsteadOfABlankPreview)
{
    auto june = [](TF_rep &d) {
        d.DTP1->setDate(QDate(2025, 6, 1));
        d.DTP2->setDate(QDate(2025, 6, 30));
        d.Button1->click();
    };
    auto year2024 = [](TF_rep &d) {
        d.DTP1->setDate(QDate(2024, 1, 1));
        d.DTP2->setDate(QDate(2024, 12, 31));
        d.Button1->click();
    };
    trigger(Cmd::kwithout, june); // the one June trip has its report
    trigger(Cmd::gur, year2024);
    trigger(Cmd::svod, year2024);
    EXPECT_TRUE(shown.isEmpty());
    QStringList said;
    for (const auto &e : messages.entries()) {
        said << e.text;
        EXPECT_EQ(e.icon, MessageIcon::Information);
    }
    EXPECT_EQ(said, (QStringList{u"За период с 01.06.2025 по 30.06.2025 командировок без отчета нет"_s,
                                 u"За период с 01.01.2024 по 31.12.2024 командировок нет"_s,
                                 u"За период с 01.01.2024 по 31.12.2024 отчетов по командировкам нет"_s}));
    // With something to list the preview opens as before, and nothing is said.
    trigger(Cmd::kwithout, [](TF_rep &d) {
        period2025(d);
        d.Button1->click();
    });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(messages.count(), 3);
}

} // namespace
} // namespace trv

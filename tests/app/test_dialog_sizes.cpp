// The dialogs the clerk resizes open at the size he left them at: again in the same run, and
// after a restart that reads trv.ini afresh; a size the screen can no longer hold is cut to it.
// The parameters dialog is never narrower than its caption.
#include "app/dialog_sizes.h"
#include "exchange/find_dialog.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "refbooks/employees_dialog.h"
#include "refbooks/list_book.h"
#include "refbooks/list_dialog.h"
#include "refbooks/topics_dialog.h"
#include "registers/params_dialog.h"
#include "settings/window_state.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QDialog>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class DialogSizesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2026, 7, 14), QTime(11, 0)));
        summary.RegisterKind = RegisterId::Summary;
    }
    void TearDown() override { clearFixedNow(); }

    QString iniPath() const { return data.root() + u"trv.ini"_s; }

    static void show(QDialog &d)
    {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    }

    MessageRecorder messages;
    Tsotr cur_sotr;
    RegisterParams journal;
    RegisterParams summary;
};

TEST_F(DialogSizesTest, AResizedDialogOpensAtItsSizeAgainAndAfterARestart)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> open;
    };
    const QList<Case> cases{
        {"find", [&] { return std::make_unique<TF_find>(data.tables(), messages); }},
        {"journal parameters", [&] { return std::make_unique<TF_rep>(journal); }},
        {"summary parameters", [&] { return std::make_unique<TF_rep>(summary); }},
        {"employees", [&] { return std::make_unique<TF_fio>(data.tables(), messages, cur_sotr); }},
        {"destinations",
         [&] { return std::make_unique<TF_kor>(data.tables(), messages, *refListKind(RefKind::Punkt)); }},
        {"topics", [&] { return std::make_unique<TF_tema>(data.tables(), messages); }},
    };
    auto ini = std::make_unique<IniFile>(iniPath());
    auto sizes = std::make_unique<DialogSizes>(*ini);
    QMap<std::string, QSize> left;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d = c.open();
        show(*d);
        ASSERT_FALSE(DialogSizes::keyOf(d.get()).isEmpty()) << "the clerk cannot resize it";
        // Larger than its smallest, within the screen, other than it opened at.
        const QSize screen = d->screen()->availableGeometry().size();
        const QSize smallest = d->minimumSizeHint().expandedTo(d->minimumSize());
        QSize resized = (smallest + QSize(40, 30)).boundedTo(screen).expandedTo(smallest);
        if (resized == d->size())
            resized -= QSize(10, 10);
        d->resize(resized);
        ASSERT_EQ(d->size(), resized);
        d->close();
        left.insert(c.name, resized);

        std::unique_ptr<QDialog> again = c.open();
        show(*again);
        EXPECT_EQ(again->size(), resized) << "opened again in the same run";
        again->close();
    }
    // The journal's and the summary's dialogs keep a size each: one is shorter by the options.
    EXPECT_NE(readDialogSize(*ini, u"F_rep_0"_s), readDialogSize(*ini, u"F_rep_2"_s));

    sizes.reset();
    ini = std::make_unique<IniFile>(iniPath()); // a new run reads the file afresh
    ASSERT_TRUE(ini->load());
    sizes = std::make_unique<DialogSizes>(*ini);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d = c.open();
        show(*d);
        EXPECT_EQ(d->size(), left.value(c.name)) << "after a restart";
    }
}

TEST_F(DialogSizesTest, ASizeTheScreenCannotHoldIsCutAndAnUnreadableOneIgnored)
{
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    DialogSizes sizes(ini);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    ASSERT_TRUE(writeDialogSize(ini, u"TF_find"_s, screen + QSize(500, 400)));
    {
        TF_find d(data.tables(), messages);
        show(d);
        EXPECT_LE(d.width(), screen.width());
        EXPECT_LE(d.height(), screen.height());
        EXPECT_GE(d.width(), d.minimumSizeHint().width());
    }
    // Smaller than the dialog can be: it opens at its smallest.
    ASSERT_TRUE(writeDialogSize(ini, u"TF_find"_s, QSize(20, 20)));
    {
        TF_find d(data.tables(), messages);
        show(d);
        EXPECT_GE(d.width(), d.minimumSizeHint().width());
        EXPECT_GE(d.height(), d.minimumSizeHint().height());
    }
    for (const QString &bad : {u"abc"_s, u"100"_s, u"0,0"_s, u"-5,300"_s, u"99999,300"_s}) {
        ASSERT_TRUE(ini.writeStrings(windowStateSection(), {{u"size_TF_find"_s, bad}}));
        EXPECT_FALSE(readDialogSize(ini, u"TF_find"_s)) << qPrintable(bad);
    }
    // What else the section holds stays as it was.
    ASSERT_TRUE(ini.writeStrings(windowStateSection(), {{u"trip_columns"_s, u"120,80"_s}}));
    ASSERT_TRUE(writeDialogSize(ini, u"F_fio"_s, QSize(700, 500)));
    IniFile reread(iniPath());
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(readWindowState(reread).tripColumns, (QList<int>{120, 80}));
    EXPECT_EQ(readDialogSize(reread, u"F_fio"_s), QSize(700, 500));
}

TEST_F(DialogSizesTest, ThePaymentsRegistersParametersAreAsWideAsTheirCaption)
{
    TF_rep d(journal);
    d.setWindowTitle(u"Расчеты с подотчетными лицами"_s);
    show(d);
    // The caption in the title bar's bold letters beside the bar's icon and buttons.
    QFont bold = d.font();
    bold.setBold(true);
    const int bar = 3 * d.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &d);
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(d.windowTitle()) + bar, d.frameGeometry().width());
    EXPECT_LE(QFontMetrics(d.font()).horizontalAdvance(d.windowTitle()), d.frameGeometry().width());
}

} // namespace
} // namespace trv::test

// The About dialog's animation and the help: context table, pages, F1 and the help command.
#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/help.h"
#include "app/main_window.h"
#include "platform/messages.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

TEST(About, FlagWavesWhileShownAndStopsWhenClosed)
{
    TF_about about;
    EXPECT_EQ(about.windowTitle(), u"О программе"_s);
    RussianFlag *flag = about.flag();
    EXPECT_EQ(flag->Interval(), 60);
    EXPECT_EQ(flag->Amp(), 10);
    EXPECT_EQ(flag->WaveLen(), 100);
    EXPECT_FALSE(flag->isWaving());

    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_TRUE(flag->isWaving());
    const int phase = flag->phase();
    QTRY_VERIFY_WITH_TIMEOUT(flag->phase() != phase, 2000);

    auto *ok = about.findChild<QPushButton *>(u"Button1"_s);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), u"OK"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(flag->isWaving());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(About, TextsAndTitleFont)
{
    TF_about about;
    auto *title = about.findChild<QLabel *>(u"GradientLabel1"_s);
    auto *text = about.findChild<QLabel *>(u"Label1"_s);
    ASSERT_TRUE(title && text);
    EXPECT_EQ(title->text(), u"Трипвед версия 2.6"_s);
    EXPECT_EQ(text->text(), u"Программа подготовки первичных документов для \n"
                            u"командирования и ведения отчетных данных по\n"
                            u"командировкам."_s);
    const QFontInfo info(title->font());
    EXPECT_TRUE(info.bold());
    EXPECT_TRUE(info.family() == u"Verdana"_s || info.family() == u"DejaVu Sans"_s) << qPrintable(info.family());
    // Fixed size.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

TEST(Help, EveryContextAndEveryLinkLeadsToAPage)
{
    for (int context : {7, 10, 11, 14, 18, 26, 30, 34, 35, 36}) {
        const QString page = helpPageForContext(context);
        EXPECT_NE(page, helpContentsPage()) << context;
        EXPECT_TRUE(QFile::exists(u":/help/"_s + page)) << context;
    }
    EXPECT_EQ(helpPageForContext(0), u"index.html"_s);
    EXPECT_EQ(helpPageForContext(999), u"index.html"_s);

    // Every page reachable from the contents exists, and so does every page it links to.
    QStringList todo = {helpContentsPage()};
    QSet<QString> seen;
    const QRegularExpression href(u"href=\"([^\"#]+)"_s);
    while (!todo.isEmpty()) {
        const QString page = todo.takeFirst();
        if (seen.contains(page))
            continue;
        seen.insert(page);
        QFile f(u":/help/"_s + page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(page);
        const QString html = QString::fromUtf8(f.readAll());
        for (const auto &m : href.globalMatch(html))
            todo << m.captured(1);
    }
    for (const HelpTopic &t : helpTopics())
        EXPECT_TRUE(seen.contains(t.page)) << "not reachable from the contents: " << qPrintable(t.page);
}

// The pages say what the program does: old trips go into the archive (they are not deleted),
// and a backup holds the twelve tables and the archive's years.
TEST(Help, OldTripsAreArchivedAndTheBackupHoldsEveryTable)
{
    auto page = [](const QString &name) {
        QFile f(u":/help/"_s + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
        return QString::fromUtf8(f.readAll()).simplified();
    };
    for (const QString &name : {u"settings.html"_s, u"main.html"_s}) {
        const QString html = page(name);
        EXPECT_FALSE(html.contains(u"удаляются при выходе"_s)) << qPrintable(name);
        EXPECT_FALSE(html.contains(u"срока хранения из настроек удаляются"_s)) << qPrintable(name);
        EXPECT_TRUE(html.contains(u"archive.html"_s)) << qPrintable(name);
    }
    const QString backup = page(u"backup.html"_s);
    EXPECT_FALSE(backup.contains(u"девять"_s));
    EXPECT_TRUE(backup.contains(u"двенадцать таблиц"_s));
    EXPECT_TRUE(backup.contains(u"архива старых командировок"_s));
}

class HelpInWindow : public AppFolder
{
protected:
    void SetUp() override
    {
        AppFolder::SetUp();
        w_ = std::make_unique<test::WindowUnderTest>(messages_);
        w_->show();
        QApplication::setActiveWindow(w_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
    }
    void TearDown() override
    {
        w_->close();
        w_.reset();
        AppFolder::TearDown();
    }
    QString shownPage() const
    {
        HelpWindow *h = w_->help().window();
        return h && h->isVisible() ? h->currentPage() : QString();
    }

    MessageRecorder messages_;
    std::unique_ptr<TF_main> w_;
};

TEST_F(HelpInWindow, HelpCommandOpensTheContents)
{
    w_->commands().action(Cmd::help)->trigger();
    EXPECT_EQ(shownPage(), u"index.html"_s);
    EXPECT_FALSE(w_->help().window()->browser()->toPlainText().isEmpty());
}

TEST_F(HelpInWindow, F1OpensThePageOfTheActiveWindow)
{
    QTest::keyClick(controls(*w_).LV1, Qt::Key_F1);
    EXPECT_EQ(shownPage(), u"main.html"_s);
    w_->help().window()->close();

    // A modal dialog that names its context, as the settings dialog does.
    QDialog dialog(w_.get());
    dialog.setProperty("helpContext", 18);
    bool done = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        QTest::keyClick(&dialog, Qt::Key_F1);
        EXPECT_EQ(shownPage(), u"settings.html"_s);
        // The help window is usable while the modal dialog is open.
        EXPECT_FALSE(w_->help().window()->isEnabled() == false);
        done = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(done);
}

TEST_F(HelpInWindow, BackAndForwardFollowTheVisitedPages)
{
    HelpService &help = w_->help();
    help.showContents();
    help.showContext(11);
    HelpWindow *h = help.window();
    auto *back = h->findChild<QAbstractButton *>(u"HelpBack"_s);
    auto *forward = h->findChild<QAbstractButton *>(u"HelpForward"_s);
    auto *contents = h->findChild<QAbstractButton *>(u"HelpContents"_s);
    ASSERT_TRUE(back && forward && contents);
    EXPECT_EQ(h->currentPage(), u"employees.html"_s);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(h->currentPage(), u"index.html"_s);
    EXPECT_TRUE(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(h->currentPage(), u"employees.html"_s);
    QTest::mouseClick(contents, Qt::LeftButton);
    EXPECT_EQ(h->currentPage(), u"index.html"_s);
}

} // namespace
} // namespace trv::test

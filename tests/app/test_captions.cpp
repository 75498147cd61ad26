// What the window system receives as the caption of the main window, a dialog and a message
// box: exactly the caption, with no program name appended. The windows are shown on a private
// X server (Xvfb) by a child run of this executable, and their titles are read back with xprop.
#include "app/about_dialog.h"
#include "app/identity.h"
#include "app/main_window.h"
#include "platform/widgets/message_box.h"
#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace trv::test {
namespace {

const char *const kChildFolder = "TRV_CAPTIONS_CHILD_FOLDER";

// One property of a window as xprop prints it: `NAME(TYPE) = value`; gives the value.
QString windowProperty(const QWidget *w, const char *name)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(w->winId()), QString::fromLatin1(name)});
    if (!xprop.waitForFinished(10000))
        return u"<xprop did not answer>"_s;
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype eq = out.indexOf(u" = "_s);
    return eq < 0 ? out : out.mid(eq + 3);
}

QString quoted(const QString &s)
{
    return u'"' + s + u'"';
}

TEST(CaptionsChild, ShowAndRead)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of Captions";
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
    setDataRootForTests(folder);
    setApplicationIdentity();

    MessageRecorder recorder;
    TF_main w(recorder);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(windowProperty(&w, "_NET_WM_NAME"), quoted(u"Ведение данных о командировках"_s));
    EXPECT_TRUE(windowProperty(&w, "WM_CLASS").contains(u"\"trv\""_s)) << qPrintable(windowProperty(&w, "WM_CLASS"));

    TF_about about(&w);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(windowProperty(&about, "_NET_WM_NAME"), quoted(u"О программе"_s));
    about.close();

    // The real message box, read while it is up and then closed.
    WidgetMessages messages(&w);
    QString boxTitle;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(t); b && b->isVisible())
                    box = b;
        }
        if (box) {
            seen = QTest::qWaitForWindowExposed(box);
            boxTitle = windowProperty(box, "_NET_WM_NAME");
            box->accept();
        }
    });
    messages.error(u"Не удалось создать папку данных."_s);
    EXPECT_TRUE(seen);
    EXPECT_EQ(boxTitle, quoted(u"Ошибка"_s));
}

class Captions : public AppFolder
{
};

TEST_F(Captions, TheWindowSystemGetsExactlyTheCaption)
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
        GTEST_SKIP() << "Xvfb and xprop (packages xvfb, x11-utils) are needed to read window titles";

    // A private X server; it writes its display number to the descriptor given.
    QTemporaryFile displayFile;
    ASSERT_TRUE(displayFile.open());
    QProcess server;
    server.setStandardOutputFile(displayFile.fileName());
    server.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(server.waitForStarted(10000));
    QString display;
    for (int i = 0; i < 100 && display.isEmpty(); ++i) {
        QTest::qWait(50);
        displayFile.seek(0);
        display = QString::fromLatin1(displayFile.readAll()).trimmed();
    }
    ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), root());
    env.insert(u"DISPLAY"_s, u":"_s + display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"-platform"_s, u"xcb"_s, u"--gtest_filter=CaptionsChild.ShowAndRead"_s});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(120000);
    const QByteArray out = child.readAll();
    server.terminate();
    server.waitForFinished(10000);
    ASSERT_TRUE(finished) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

} // namespace
} // namespace trv::test

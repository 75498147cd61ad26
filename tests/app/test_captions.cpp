// What the window system receives as the caption of the main window, a dialog and a message
// box: exactly the caption, with no program name appended. The windows are shown on a private
// X server (Xvfb) by the helper tests/helpers/captions_child, which reads their titles back
// with xprop.
#include "tests/app/app_fixture.h"
#include "tests/support/helper_program.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace trv::test {
namespace {

QString quoted(const QString &s)
{
    return u'"' + s + u'"';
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
    env.insert(u"DISPLAY"_s, u":"_s + display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    child.setProcessEnvironment(env);
    child.start(trv::test::helperProgram("captions_child"), {u"-platform"_s, u"xcb"_s, root()});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(120000);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    server.terminate();
    server.waitForFinished(10000);
    ASSERT_TRUE(finished) << qPrintable(out + err);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out + err);

    QMap<QString, QString> seen;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        seen.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1));
    EXPECT_EQ(seen.value(u"platform"_s), u"xcb"_s) << qPrintable(out + err);
    EXPECT_EQ(seen.value(u"main"_s), quoted(u"Ведение данных о командировках"_s));
    EXPECT_TRUE(seen.value(u"class"_s).contains(u"\"trv\""_s)) << qPrintable(seen.value(u"class"_s));
    EXPECT_EQ(seen.value(u"about"_s), quoted(u"О программе"_s));
    EXPECT_EQ(seen.value(u"box"_s), quoted(u"Ошибка"_s));
}

} // namespace
} // namespace trv::test

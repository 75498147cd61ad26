// A child program for the captions test, run on a private X server: shows the main window, the
// About dialog and a message box over the data folder FOLDER and prints what the window system
// holds for each, read back with xprop, one "NAME<TAB>VALUE" line each:
//   platform, main (_NET_WM_NAME), class (WM_CLASS), about, box ("<not shown>" when it was not).
//
//   captions_child FOLDER
#include "app/about_dialog.h"
#include "app/identity.h"
#include "app/main_window.h"
#include "platform/app_paths.h"
#include "platform/widgets/message_box.h"
#include "tests/app/window_under_test.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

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

void put(const char *name, const QString &value)
{
    std::printf("%s\t%s\n", name, value.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: captions_child FOLDER\n");
        return 2;
    }
    put("platform", QGuiApplication::platformName());
    trv::setDataRootForTests(args[1]);
    trv::setApplicationIdentity();

    trv::test::MessageRecorder recorder;
    trv::test::WindowUnderTest w(recorder);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 3;
    put("main", windowProperty(&w, "_NET_WM_NAME"));
    put("class", windowProperty(&w, "WM_CLASS"));

    trv::TF_about about(&w);
    about.show();
    if (!QTest::qWaitForWindowExposed(&about))
        return 3;
    put("about", windowProperty(&about, "_NET_WM_NAME"));
    about.close();

    // The real message box, read while it is up and then closed.
    trv::WidgetMessages messages(&w);
    QString boxTitle = u"<not shown>"_s;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(t); b && b->isVisible())
                    box = b;
        }
        if (box) {
            if (QTest::qWaitForWindowExposed(box))
                boxTitle = windowProperty(box, "_NET_WM_NAME");
            box->accept();
        }
    });
    messages.error(u"Не удалось создать папку данных."_s);
    put("box", boxTitle);
    return 0;
}

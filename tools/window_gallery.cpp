// Saves pictures of the main window, its menus and pop-up, the About dialog and the help
// window into OUTDIR, for looking at them. The program runs over an empty data folder in a
// temporary directory, on the offscreen platform, with a fixed "today".
// Usage: window_gallery OUTDIR
#include "app/about_dialog.h"
#include "app/help.h"
#include "app/main_window.h"
#include "documents/report_host.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "tools/error_output.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_gallery OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir data;
    trv::setDataRootForTests(data.path() + u"/"_s);
    trv::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));

    trv::tools::ErrorOutput messages;
    trv::Settings settings;
    trv::TF_fr host(settings, messages);
    trv::TF_main w(messages, settings, host);
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w))
        std::fprintf(stderr, "the main window did not become active\n");
    w.resize(1024, 740);
    QTest::qWait(50);
    bool ok = w.grab().save(dir + u"/main.png"_s);
    int n = 0;
    for (QAction *a : w.menuBar()->actions()) {
        QMenu *m = a->menu();
        m->popup(QPoint(0, 0));
        QTest::qWait(50);
        ok = m->grab().save(dir + u"/menu%1.png"_s.arg(++n)) && ok;
        m->hide();
    }
    w.popupMenu()->popup(QPoint(0, 0));
    QTest::qWait(50);
    ok = w.popupMenu()->grab().save(dir + u"/popup.png"_s) && ok;
    w.popupMenu()->hide();
    trv::TF_about about(&w);
    about.show();
    QTest::qWait(300);
    ok = about.grab().save(dir + u"/about.png"_s) && ok;
    about.close();
    w.help().showContext(7);
    QTest::qWait(50);
    ok = w.help().window()->grab().save(dir + u"/help.png"_s) && ok;
    w.close();
    trv::clearFixedNow();
    return ok ? 0 : 1;
}

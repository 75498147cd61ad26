#pragma once
// A command chosen from the main window's menu as a clerk does it from the keyboard: Alt takes
// the menu bar, the arrows go to the menu and down its items (each item it passes is hovered and
// sends its status tip, as it does for the mouse), and Enter triggers the item. Whatever the
// command shows modally has to be answered by the test meanwhile (a timer); when the call
// returns the menu has closed and its last events have been delivered.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace trv::test {

inline QMenu *menuHolding(QMainWindow &window, QAction *item)
{
    for (QAction *a : window.menuBar()->actions())
        if (a->menu() && a->menu()->actions().contains(item))
            return a->menu();
    return nullptr;
}

inline void chooseFromMenu(QMainWindow &window, QAction *item)
{
    QMenu *menu = menuHolding(window, item);
    ASSERT_NE(menu, nullptr) << "no menu holds " << qPrintable(item->text());
    ASSERT_TRUE(item->isEnabled()) << qPrintable(item->text());
    if (!window.isVisible()) {
        window.resize(1024, 768);
        window.show();
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenuBar *bar = window.menuBar();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_Alt);
    ASSERT_NE(bar->activeAction(), nullptr) << "Alt did not take the menu bar";
    for (int i = 0; i < 20 && bar->activeAction() != menu->menuAction(); ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), menu->menuAction());
    QTest::keyClick(bar, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    for (int i = 0; i < 40 && menu->activeAction() != item; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), item);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    QTest::qWait(50);
}

// A look through a menu and out of it, as a clerk does after a command: Alt, the arrows to the
// menu and down a few of its items, Escape twice; then the mouse passes over the menu bar's
// titles. Every item passed sends its status tip, and closing the menu sends an empty one.
inline void browseMenu(QMainWindow &window, QMenu *menu)
{
    ASSERT_NE(menu, nullptr);
    // The window is active again once the command's dialogs have gone, as on a desktop.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenuBar *bar = window.menuBar();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_Alt);
    ASSERT_NE(bar->activeAction(), nullptr) << "Alt did not take the menu bar";
    for (int i = 0; i < 20 && bar->activeAction() != menu->menuAction(); ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Escape); // the menu closes, the bar keeps the keyboard
    EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    QTest::keyClick(bar, Qt::Key_Escape); // and gives it back
    EXPECT_EQ(bar->activeAction(), nullptr);
    for (QAction *a : bar->actions())
        QTest::mouseMove(bar, bar->actionGeometry(a).center());
    QTest::mouseMove(window.centralWidget());
    QTest::qWait(50);
}

} // namespace trv::test

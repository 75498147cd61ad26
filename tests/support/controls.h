#pragma once
// Finding a window's control by its object name (the control names the help and the user see in
// the documentation: "CB1", "LV2", "Btn_save"), so tests reach controls the way they are named
// instead of through a window's members. A missing control fails the test that asked for it.
#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace trv::test {

template<class W> W *control(const QObject &window, const char *name)
{
    W *found = window.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name << " of the expected type";
    return found;
}

// The object names of the controls the focus visits when Tab is pressed `presses` times from
// `start` (start included): the keyboard order as the clerk meets it, joined by spaces. A stop
// without a name is listed by its class; a control that keeps the focus for a Tab (a date
// field going from the day to the month) is listed once.
inline QString tabWalk(QWidget *start, int presses)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i <= presses; ++i) {
        QWidget *f = QApplication::focusWidget();
        if (!f)
            break;
        const QString stop =
            f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName();
        if (visited.isEmpty() || visited.last() != stop)
            visited << stop;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    return visited.join(u' ');
}

} // namespace trv::test

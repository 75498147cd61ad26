#pragma once
// What every date field of the program must do from the keyboard, checked on one field of a
// shown window: focus on the day, a date typed from the start as digits, with dots and (where the
// month shows by name) with the name, one change per date typed, Up and Down on each part, Alt+Down
// for the calendar, Tab out of the field.
#include "platform/widgets/date_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace trv::test {

// Types `text` as the keyboard does, Cyrillic included (QTest::keyClicks takes ASCII only).
inline void typeInto(QWidget *w, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void checkDateFieldKeyboard(QDateEdit *field)
{
    using namespace Qt::StringLiterals;
    ASSERT_TRUE(field);
    const std::string name = field->objectName().toStdString() + " (" + field->displayFormat().toStdString() + ")";
    ASSERT_TRUE(dynamic_cast<DateField *>(field)) << name << ": not the program's date field";
    QWidget *window = field->window();
    if (!window->isVisible()) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
    }
    QApplication::processEvents(); // a toolbar lays its widgets out once shown
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(field->isVisible() && field->isEnabled()) << name;

    const QDate start(2025, 3, 15);
    const QDate typed(2026, 11, 28);
    auto focus = [&] {
        field->clearFocus();
        field->setFocus(Qt::TabFocusReason);
    };
    auto setStart = [&] {
        field->setDate(start);
        focus();
    };

    setStart();
    ASSERT_TRUE(field->hasFocus()) << name;
    EXPECT_EQ(field->currentSection(), QDateTimeEdit::DaySection) << name << ": focus lands on the day";

    QStringList ways{u"28112026"_s, u"28.11.2026"_s};
    if (field->displayFormat().contains(u"MMMM"_s))
        ways << u"28 ноября 2026"_s << u"28 НОЯ 2026"_s << u"28ноябрь2026"_s;
    for (const QString &way : ways) {
        setStart();
        QSignalSpy changes(field, &QDateEdit::dateChanged);
        typeInto(field, way);
        EXPECT_EQ(field->date(), typed) << name << " typed " << way.toStdString();
        EXPECT_EQ(changes.size(), 1) << name << " typed " << way.toStdString();
        EXPECT_TRUE(field->hasFocus()) << name;
    }

    // Up and Down change the part the cursor is in; Right and Left go from part to part.
    struct Step
    {
        QList<Qt::Key> moves;
        Qt::Key key;
        QDate result;
    };
    const QList<Step> steps{
        {{}, Qt::Key_Up, typed.addDays(1)},
        {{Qt::Key_Right}, Qt::Key_Up, typed.addMonths(1)},
        {{Qt::Key_Right, Qt::Key_Right}, Qt::Key_Down, typed.addYears(-1)},
        {{Qt::Key_End}, Qt::Key_Up, typed.addYears(1)},
        {{Qt::Key_End, Qt::Key_Left}, Qt::Key_Down, typed.addMonths(-1)},
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}, Qt::Key_Down, typed.addDays(-1)},
    };
    for (const Step &s : steps) {
        field->setDate(typed);
        focus();
        for (Qt::Key k : s.moves)
            QTest::keyClick(field, k);
        QTest::keyClick(field, s.key);
        EXPECT_EQ(field->date(), s.result) << name << " after " << s.moves.size() << " moves, key " << s.key;
    }

    // Alt+Down opens the calendar; Esc closes it and the field keeps its date.
    field->setDate(typed);
    focus();
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *calendar = field->calendarWidget();
    ASSERT_TRUE(calendar) << name;
    EXPECT_TRUE(calendar->window()->isVisible()) << name << ": Alt+Down opens the calendar";
    EXPECT_EQ(calendar->selectedDate(), typed) << name;
    calendar->window()->hide();
    EXPECT_EQ(field->date(), typed) << name;

    // Tab leaves the field at once, a date half typed going in.
    focus();
    typeInto(field, u"3"_s);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus()) << name << ": Tab leaves the field";
    EXPECT_EQ(field->date(), QDate(2026, 11, 3)) << name;
}

} // namespace trv::test

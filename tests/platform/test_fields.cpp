// The shared fields: what a text field takes, the read-only look and its way back, the date field.
#include "platform/widgets/fields.h"
#include "tests/support/date_field_checks.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

TEST(Cp1251Field, TakesOnlyWhatCodePage1251HoldsUpToItsLength)
{
    QWidget parent;
    QLineEdit *e = cp1251Field(u"Edit_name"_s, &parent, 6);
    EXPECT_EQ(e->objectName(), u"Edit_name"_s);
    EXPECT_EQ(e->parent(), &parent);
    EXPECT_EQ(e->maxLength(), 6);
    for (QChar c : u"Ёж中№ 12345"_s)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(e->text(), u"Ёж№ 12"_s);
    EXPECT_EQ(cp1251Field(u"Edit_free"_s, &parent)->maxLength(), QLineEdit().maxLength());
}

TEST(ReadOnlyLook, ShowsTheWindowColourAndGivesTheInputLookBack)
{
    QWidget parent;
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, Qt::lightGray);
    colours.setColor(QPalette::Base, Qt::white);
    parent.setPalette(colours);
    auto *e = new QLineEdit(&parent);
    setReadOnlyLook(e);
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::lightGray));
    setReadOnlyLook(e, false);
    EXPECT_FALSE(e->isReadOnly());
    EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST(DateField, HasItsCalendarAndShowsTheDateGiven)
{
    QWidget parent;
    QDateEdit *d = dateField(u"DTP_day"_s, &parent, QDate(2024, 3, 15));
    EXPECT_EQ(d->objectName(), u"DTP_day"_s);
    EXPECT_TRUE(d->calendarPopup());
    EXPECT_EQ(d->date(), QDate(2024, 3, 15));
    EXPECT_EQ(dateField(u"DTP"_s, &parent)->date(), QDateEdit().date()); // no date: the field's own
}

// The keyboard in every display format the program's date fields use.
TEST(DateField, TakesTheKeyboardInEachFormat)
{
    const QLocale ru;
    for (const QString &format : {ru.dateFormat(QLocale::ShortFormat), ru.dateFormat(QLocale::LongFormat),
                                  ru.dateFormat(QLocale::LongFormat).remove(u"dddd, "_s)}) {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QDateEdit *d = dateField(u"DTP"_s, &window);
        d->setDisplayFormat(format);
        layout->addWidget(d);
        layout->addWidget(new QLineEdit(&window));
        test::checkDateFieldKeyboard(d);
    }
}

// Backspace takes back what was typed, Esc all of it; a character that cannot belong to a date
// is refused and the rest goes on.
TEST(DateField, TakesBackAndRefusesTyping)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    QDateEdit *d = dateField(u"DTP"_s, &window, QDate(2025, 3, 15));
    d->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    layout->addWidget(d);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    d->setFocus(Qt::TabFocusReason);
    QSignalSpy changes(d, &QDateEdit::dateChanged);
    test::typeInto(d, u"28xн"_s); // "x" refused
    EXPECT_EQ(d->date(), QDate(2025, 11, 28));
    EXPECT_EQ(d->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(d, Qt::Key_Backspace);
    EXPECT_EQ(d->date(), QDate(2025, 3, 28));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(d->date(), QDate(2025, 3, 15));
    EXPECT_TRUE(changes.isEmpty()) << "nothing went in";
    // From a part clicked into: the month, then the year.
    d->setSelectedSection(QDateTimeEdit::MonthSection);
    test::typeInto(d, u"дек 2030"_s);
    EXPECT_EQ(d->date(), QDate(2030, 12, 15));
    EXPECT_EQ(changes.size(), 1);
}

} // namespace
} // namespace trv

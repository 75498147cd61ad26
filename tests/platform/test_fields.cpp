// The shared fields: what a text field takes, the read-only look and its way back, the date field.
#include "platform/widgets/fields.h"

#include <QDateEdit>
#include <QLineEdit>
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

} // namespace
} // namespace trv

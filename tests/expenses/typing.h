#pragma once
// Typing any text into a widget, letters of every alphabet included (QTest::keyClicks takes
// Latin letters only): one key press and release per character, carrying the character.
#include <QString>
#include <QTest>
#include <QWidget>

namespace trv::test {

inline void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const bool ascii = c.unicode() < 0x80 && c.isLetterOrNumber();
        const Qt::Key key = ascii ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(c), Qt::NoModifier);
    }
}

} // namespace trv::test

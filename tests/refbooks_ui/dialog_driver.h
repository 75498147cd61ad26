#pragma once
// Driving a reference dialog the way a user does: clicking its buttons and lines, typing into
// its fields, picking entries; the message recorder answers its questions.
#include "tests/support/memory_tables.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace trv::test {

template<class Dialog> class DialogTest : public MemoryTables
{
protected:
    void TearDown() override
    {
        dlg.reset();
        MemoryTables::TearDown();
    }

    void show()
    {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    template<class W> W *w(const char *name) const
    {
        W *found = dlg->template findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QTreeWidget *list() const { return w<QTreeWidget>("LV"); }
    void click(const char *button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }

    // Types any text, one character a key press (QTest::keyClicks knows ASCII only), after
    // emptying the field.
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Clicks the line of the list whose first column is `text`.
    void clickLine(const QString &text)
    {
        QTreeWidget *lv = list();
        const QList<QTreeWidgetItem *> found = lv->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 1) << qPrintable(text);
        lv->scrollToItem(found.first());
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(found.first()).center());
    }
    QStringList lines(int column = 0) const
    {
        QStringList out;
        QTreeWidget *lv = list();
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            out << lv->topLevelItem(i)->text(column);
        return out;
    }
    QString selectedLine() const
    {
        const QList<QTreeWidgetItem *> s = list()->selectedItems();
        return s.size() == 1 ? s.first()->text(0) : QString();
    }
    static void pick(QComboBox *cb, const QString &text)
    {
        const int i = cb->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(i, 0) << qPrintable(text);
        cb->setCurrentIndex(i);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const MessageRecorder::Entry &e : messages.entries())
            out << e.text;
        return out;
    }
    // The text fits whole in the field: nothing of it is hidden.
    static bool fitsWhole(const QLineEdit *e)
    {
        const int room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4;
        return e->fontMetrics().horizontalAdvance(e->text()) <= room;
    }

    std::unique_ptr<Dialog> dlg;
};

} // namespace trv::test

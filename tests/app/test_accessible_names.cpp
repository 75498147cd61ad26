// Every window of the program as a screen reader meets it: each control that takes the focus
// from the keyboard has a name to say, and two controls of one window never share a name. The
// walk opens every command of the main menu through the real main window (with a trip chosen,
// so the trip commands open their dialogs) and looks at each window it shows, nested ones too.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/clock.h"
#include "settings/settings.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// A part of a composite control (a combo box's text field, a spin box's editor) is named by
// the control itself.
bool insideComposite(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

// What is wrong with the controls of one window, one line a fault.
QStringList unnamedControls(QWidget *window)
{
    QStringList faults;
    QHash<QString, QString> seen; // name -> the control's object name
    const QString where = window->objectName() + u" «"_s + window->windowTitle() + u"»"_s;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus) || insideComposite(w, window) ||
            w->window() != window)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
        const QString control = QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName();
        // Over AT-SPI a combo box says its chosen line as its name; what names it is the label
        // it is related to.
        if (qobject_cast<QComboBox *>(w)) {
            const auto labels = iface ? iface->relations(QAccessible::Label) : decltype(iface->relations())();
            name = labels.isEmpty() || !labels.first().first ? QString()
                                                             : labels.first().first->text(QAccessible::Name).trimmed();
            if (name.isEmpty()) {
                faults << where + u": "_s + control + u" без подписи (назван бы выбранной строкой)"_s;
                continue;
            }
        }
        if (name.isEmpty()) {
            faults << where + u": "_s + control + u" без имени"_s;
            continue;
        }
        if (seen.contains(name))
            faults << where + u": "_s + control + u" и "_s + seen.value(name) + u" названы одинаково «"_s + name +
                          u"»"_s;
        seen.insert(name, control);
    }
    return faults;
}

class AccessibleNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        QAccessible::setActive(true);
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
            .topic(u"Ремонт"_s, u"12"_s)
            .name(TableId::Punkt, u"г. Киров"_s)
            .name(TableId::Org, u"АО «Прибор»"_s)
            .name(TableId::Cel, u"Наладка оборудования"_s)
            .name(TableId::Prof, u"Инженер"_s)
            .name(TableId::Otdel, u"ОГТ"_s);
        TripRow t(u"Иванов И.И."_s, QDate(2024, 3, 16), 2);
        t.punktorgp = u"г. Киров, АО «Прибор»"_s;
        t.punktorgk = u"г. Киров"_s;
        t.otdel = u"ОГТ"_s;
        t.cel = u"Наладка оборудования"_s;
        t.tema = u"12"_s;
        data.trip(t);
        data.save();
    }
    void TearDown() override { clearFixedNow(); }

    DataFolder data;
    MessageRecorder messages;
};

// Looks at each modal window as it comes up and closes it, so that the command that opened it
// returns; the program's own windows only (the system's file and print dialogs are not ours).
class WindowWalker : public QObject
{
public:
    explicit WindowWalker(QStringList &faults, QStringList &walked)
        : faults_(faults)
        , walked_(walked)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        timer_.start(20);
    }

private:
    void step()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (!qobject_cast<QFileDialog *>(w) && !qobject_cast<QMessageBox *>(w) && !qobject_cast<QPrintDialog *>(w) &&
            !done_.contains(w)) {
            done_.insert(w);
            walked_ << w->objectName() + u" «"_s + w->windowTitle() + u"»"_s;
            faults_ << unnamedControls(w);
        }
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }

    QStringList &faults_;
    QStringList &walked_;
    QTimer timer_;
    QSet<QWidget *> done_;
};

TEST_F(AccessibleNames, EveryFocusableControlOfEveryWindowHasItsOwnName)
{
    Program program(messages);
    ASSERT_TRUE(program.started());
    TF_main &w = program.mainWindow();
    w.resize(1100, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    QStringList faults = unnamedControls(&w);
    QStringList walked{u"F_main"_s};
    auto *trips = w.findChild<QTreeWidget *>(u"LV2"_s);
    ASSERT_NE(trips, nullptr);
    ASSERT_EQ(trips->topLevelItemCount(), 1);
    const QSet<QString> skipped = {u"N_exitClick"_s};
    for (QMenu *menu : w.menuBar()->findChildren<QMenu *>()) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled() || a->menu() || skipped.contains(a->objectName()))
                continue;
            trips->clearSelection();
            if (trips->topLevelItemCount() > 0)
                trips->topLevelItem(0)->setSelected(true);
            messages.answer(false);
            WindowWalker walker(faults, walked);
            a->trigger();
            QCoreApplication::processEvents();
        }
    }
    EXPECT_GE(walked.size(), 12) << walked.join(u"\n"_s).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString() << "\n\nwalked:\n"
                                  << walked.join(u"\n"_s).toStdString();
}

} // namespace
} // namespace trv::test

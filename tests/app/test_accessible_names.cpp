// Every window of the program as a screen reader meets it: each control that takes the focus
// from the keyboard has a name to say, and two controls of one window never share a name. The
// walk opens every command of the main menu through the real main window (with a trip chosen,
// so the trip commands open their dialogs) and looks at each window it shows, nested ones too.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "backup/check_dialogs.h"
#include "platform/clock.h"
#include "platform/widgets/accessible_names.h"
#include "settings/settings.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// A part of a composite control (a spin box's editor) is named by the control itself; the text
// field of an editable drop-down is looked at with its drop-down.
bool insideComposite(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    return false;
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// Puts a value into each drop-down of the window, as the clerk would before moving on: the last
// line of a list, or a typed text in an editable one without lines. A name that follows the
// value shows up after this.
void chooseValues(QWidget *window)
{
    for (QComboBox *cb : window->findChildren<QComboBox *>()) {
        if (!cb->isVisibleTo(window) || !cb->isEnabled() || cb->window() != window)
            continue;
        if (cb->count() > 0)
            cb->setCurrentIndex(cb->count() - 1);
        else if (cb->isEditable())
            cb->setEditText(u"Проба"_s);
    }
}

// What is wrong with the controls of one window, one line a fault.
QStringList unnamedControls(QWidget *window)
{
    chooseValues(window);
    QStringList faults;
    QHash<QString, QString> seen; // name -> the control's object name
    const QString where = window->objectName() + u" «"_s + window->windowTitle() + u"»"_s;
    // A word that says nothing alone: the caption of a second field in a row ("с ... по ...").
    const QSet<QString> bare = {u"с"_s, u"по"_s, u"от"_s, u"до"_s, u"в"_s, u"на"_s, u"из"_s, u"за"_s};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus) || insideComposite(w, window) ||
            w->window() != window)
            continue;
        const QString name = accessibleName(w);
        const QString control = QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName();
        if (name.isEmpty()) {
            faults << where + u": "_s + control + u" без имени"_s;
            continue;
        }
        if (bare.contains(name.toLower()))
            faults << where + u": "_s + control + u" назван одним словом «"_s + name + u"»"_s;
        if (auto *cb = qobject_cast<QComboBox *>(w)) {
            const QString value = cb->currentText();
            if (!value.isEmpty() && name == value.trimmed())
                faults << where + u": "_s + control + u" назван выбранной строкой «"_s + name + u"»"_s;
            if (cb->isEditable() && cb->lineEdit() && accessibleName(cb->lineEdit()) != name)
                faults << where + u": "_s + control + u": поле ввода названо «"_s + accessibleName(cb->lineEdit()) +
                              u"», а не как список"_s;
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
// A reference book is looked at a second time while an entry is being added (its box is then a
// text field).
class WindowWalker : public QObject
{
public:
    WindowWalker(QStringList &faults, QStringList &walked)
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
            if (auto *add = w->findChild<QPushButton *>(u"Btn_add"_s); add && add->isEnabled()) {
                add->click();
                QCoreApplication::processEvents();
                walked_ << w->objectName() + u" «"_s + w->windowTitle() + u"», добавление"_s;
                const QStringList adding = unnamedControls(w);
                for (const QString &f : adding)
                    faults_ << u"(добавление) "_s + f;
            }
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
    const QSet<QString> skipped = {u"N_exit"_s};
    for (QMenu *menu : w.menuBar()->findChildren<QMenu *>()) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled() || a->menu() || skipped.contains(a->objectName()))
                continue;
            trips->clearSelection();
            if (trips->topLevelItemCount() > 0)
                trips->topLevelItem(0)->setSelected(true);
            // Every question is answered No: nothing is restored, deleted or moved.
            messages.dropAnswers();
            messages.answer(false);
            WindowWalker walker(faults, walked);
            a->trigger();
            QCoreApplication::processEvents();
        }
    }
    EXPECT_GE(walked.size(), 12) << walked.join(u"\n"_s).toStdString();
    // The windows named in the help as read aloud, each reached.
    for (const QString &window : {u"F_fio"_s, u"F_kor"_s, u"F_tema"_s, u"F_nastr"_s, u"F_norm"_s, u"F_raschet"_s,
                                  u"F_vydacha"_s, u"F_avans"_s, u"TF_import"_s, u"TF_find"_s})
        EXPECT_TRUE(std::any_of(walked.begin(), walked.end(), [&](const QString &l) { return l.startsWith(window); }))
            << window.toStdString() << " not reached:\n"
            << walked.join(u"\n"_s).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString() << "\n\nwalked:\n"
                                  << walked.join(u"\n"_s).toStdString();
}

// The two windows of a restore's check come after a file dialog: built here as the restore builds
// them, from a check and a comparison of one table.
TEST_F(AccessibleNames, TheWindowsBeforeARestoreHaveTheirNames)
{
    BackupCheck check;
    check.ok = true;
    TableSummary summary;
    summary.name = u"Сотрудники.dbm"_s;
    summary.present = true;
    summary.rows = 3;
    check.tables = {summary};
    BaseComparison comparison;
    TableChange employees;
    employees.name = u"Сотрудники.dbm"_s;
    employees.rowsNow = 2;
    employees.rowsAfter = 3;
    employees.replaced = true;
    comparison.tables = {employees};
    comparison.tripsNow = comparison.tripsAfter = 1;
    TF_checkcopy checked(u"/нет/K20240315-1000.cab"_s, check);
    TF_compare compared(u"/нет/K20240315-1000.cab"_s, comparison);
    for (QDialog *d : {static_cast<QDialog *>(&checked), static_cast<QDialog *>(&compared)}) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QStringList faults = unnamedControls(d);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
    }
}

// A drop-down says its label whatever is chosen in it, and so does its text field when it is
// editable, made so before or after it was named; a name of its own wins over the label's.
TEST(AccessibleNamesOfFields, ADropDownKeepsItsLabelsName)
{
    QAccessible::setActive(true);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    struct Case
    {
        QString label;
        bool editableBefore, editableAfter;
        QString own;
        QString said;
    } cases[] = {
        {u"&Цель командировки:"_s, false, false, QString(), u"Цель командировки"_s},
        {u"Расходы отнести\nна тему"_s, true, true, QString(), u"Расходы отнести на тему"_s},
        {u"Профессия (должность)"_s, false, true, QString(), u"Профессия (должность)"_s},
        {u"с"_s, false, false, u"с — начало периода"_s, u"с — начало периода"_s},
    };
    for (const Case &c : cases) {
        auto *label = new QLabel(c.label, &window);
        auto *box = new QComboBox(&window);
        box->addItems({u"Наладка оборудования"_s, u"Участие в выставке"_s});
        box->setEditable(c.editableBefore);
        if (!c.own.isEmpty())
            box->setAccessibleName(c.own);
        layout->addWidget(label);
        layout->addWidget(box);
        nameFromLabel(label, box);
        box->setEditable(c.editableAfter);
        window.show();
        QCoreApplication::processEvents();
        box->setCurrentIndex(1);
        const QString context = c.label;
        EXPECT_EQ(accessibleName(box), c.said) << context.toStdString();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Value), u"Участие в выставке"_s) << context.toStdString();
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        if (c.editableAfter) {
            ASSERT_NE(box->lineEdit(), nullptr);
            EXPECT_EQ(accessibleName(box->lineEdit()), c.said) << context.toStdString();
            EXPECT_EQ(iface->childCount(), 2);
            EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(box->lineEdit())), 1);
        }
    }
}

} // namespace
} // namespace trv::test

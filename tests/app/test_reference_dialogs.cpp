// The seven reference commands of the real main window open their dialogs, and the main
// window's pick-lists follow what is done in them.
#include "app/commands.h"
#include "app/main_window.h"
#include "platform/messages.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class ReferenceDialogs : public AppFolder
{
protected:
    // Runs `command` and, once its modal dialog is up, `act` on it; the dialog is left by
    // "Выход" afterwards if `act` did not close it.
    void run(Cmd command, const std::function<void(QDialog &)> &act)
    {
        bool acted = false;
        std::function<void(int)> poll = [&](int left) {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d && left > 0) {
                QTimer::singleShot(10, [&poll, left] { poll(left - 1); });
                return;
            }
            ASSERT_TRUE(d) << "no dialog";
            acted = true;
            act(*d);
            if (d->isVisible())
                QTest::mouseClick(d->findChild<QPushButton *>(u"Btn_exit"_s), Qt::LeftButton);
        };
        QTimer::singleShot(0, [&poll] { poll(200); });
        w->commands().action(command)->trigger();
        EXPECT_TRUE(acted);
    }
    static void click(QDialog &d, const char *name)
    {
        QTest::mouseClick(d.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void addToList(QDialog &d, const QString &text)
    {
        click(d, "Btn_add");
        type(d.findChild<QComboBox *>(u"CB"_s)->lineEdit(), text);
        click(d, "Btn_save");
    }

    void SetUp() override
    {
        AppFolder::SetUp();
        w = std::make_unique<test::WindowUnderTest>(messages);
    }
    void TearDown() override
    {
        w.reset();
        AppFolder::TearDown();
    }

    MessageRecorder messages;
    std::unique_ptr<TF_main> w;
};

TEST_F(ReferenceDialogs, EachCommandOpensItsDialogOwnedByTheMainWindow)
{
    const struct
    {
        Cmd cmd;
        const char *objectName;
        QString caption;
    } cases[] = {
        {Cmd::sotr, "F_fio", u"Ведение данных о сотрудниках"_s},
        {Cmd::prof, "F_kor", u"Ведение данных о профессиях (должностях)"_s},
        {Cmd::otdel, "F_kor", u"Ведение данных о структурных подразделениях"_s},
        {Cmd::punkt, "F_kor", u"Ведение данных о пунктах назначения"_s},
        {Cmd::org, "F_kor", u"Ведение данных об организациях"_s},
        {Cmd::cel, "F_kor", u"Ведение данных о целях командирования"_s},
        {Cmd::tema, "F_tema", u"Ведение данных учетных тем"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.objectName);
        EXPECT_TRUE(w->commands().action(c.cmd)->isEnabled());
        run(c.cmd, [&](QDialog &d) {
            EXPECT_EQ(d.objectName(), QString::fromLatin1(c.objectName));
            EXPECT_EQ(d.windowTitle(), c.caption);
            EXPECT_EQ(d.parentWidget(), w.get());
            EXPECT_TRUE(d.isModal());
        });
    }
    // Each dialog was destroyed when it closed.
    EXPECT_TRUE(w->findChildren<QDialog *>(u"F_kor"_s).isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReferenceDialogs, PickListsFollowTheirDialogs)
{
    // Destinations reach CB1 when the dialog closes, and CB1 loses its selection.
    run(Cmd::punkt, [&](QDialog &d) {
        addToList(d, u"Самара"_s);
        EXPECT_EQ(controls(*w).CB1->count(), 0);
    });
    ASSERT_EQ(controls(*w).CB1->count(), 1);
    EXPECT_EQ(controls(*w).CB1->itemText(0), u"Самара"_s);
    controls(*w).CB1->setCurrentIndex(0);
    run(Cmd::punkt, [&](QDialog &d) { addToList(d, u"Тверь"_s); });
    EXPECT_EQ(controls(*w).CB1->count(), 2);
    EXPECT_EQ(controls(*w).CB1->currentIndex(), -1);

    run(Cmd::org, [&](QDialog &d) { addToList(d, u"АО \"Звезда\""_s); });
    EXPECT_EQ(controls(*w).CB2->itemText(0), u"АО \"Звезда\""_s);

    // A purpose reaches CB3 at once, clearing what was typed there.
    controls(*w).CB3->setEditText(u"Набрано"_s);
    run(Cmd::cel, [&](QDialog &d) {
        addToList(d, u"Наладка"_s);
        EXPECT_EQ(controls(*w).CB3->count(), 1);
        EXPECT_TRUE(controls(*w).CB3->currentText().isEmpty());
    });

    // A topic reaches CB4 with the save.
    run(Cmd::tema, [&](QDialog &d) {
        click(d, "Btn_add");
        type(d.findChild<QLineEdit *>(u"Edit1"_s), u"12"_s);
        type(d.findChild<QLineEdit *>(u"Edit2"_s), u"Ремонт"_s);
        click(d, "Btn_save");
        EXPECT_EQ(controls(*w).CB4->count(), 1);
    });
    EXPECT_EQ(controls(*w).CB4->itemText(0), u"Ремонт"_s);

    // Professions and departments feed the employees dialog; an employee added there leaves
    // the main window's employee list rebuilt.
    run(Cmd::prof, [&](QDialog &d) { addToList(d, u"Инженер"_s); });
    run(Cmd::otdel, [&](QDialog &d) { addToList(d, u"ОГТ"_s); });
    new QTreeWidgetItem(controls(*w).LV1, QStringList{u"прежний список"_s});
    run(Cmd::sotr, [&](QDialog &d) {
        click(d, "Btn_add");
        type(d.findChild<QLineEdit *>(u"Edit1"_s), u"Иванов И.И."_s);
        type(d.findChild<QLineEdit *>(u"Edit2"_s), u"Иванов Иван Иванович"_s);
        type(d.findChild<QLineEdit *>(u"Edit_tn"_s), u"17"_s);
        d.findChild<QComboBox *>(u"CB_prof"_s)->setCurrentIndex(0);
        d.findChild<QComboBox *>(u"CB_otdel"_s)->setCurrentIndex(0);
        click(d, "Btn_save");
    });
    EXPECT_TRUE(controls(*w).LV1->findItems(u"прежний список"_s, Qt::MatchExactly).isEmpty());
    EXPECT_EQ(w->cur_sotr().fiokr, u"Иванов И.И."_s);
    EXPECT_EQ(w->cur_sotr().dolgn, u"Инженер"_s);
    EXPECT_TRUE(messages.empty());

    // All of it is in the files after the main window closes.
    w->close();
    Tables t(root() + u"Base/"_s);
    for (TableId id : kAllTables)
        ASSERT_FALSE(t.LoadTable(id).has_value());
    EXPECT_EQ(t.kbm_punkt.recordCount(), 2);
    EXPECT_EQ(t.kbm_sotr.recordCount(), 1);
    EXPECT_EQ(t.kbm_tema.recordCount(), 1);
}

} // namespace
} // namespace trv::test

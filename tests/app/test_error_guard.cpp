// An error of the platform inside a command: the standard error box shows its message, the
// command ends, the program runs on, and nothing half-made is saved.
#include "app/commands.h"
#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/messages.h"
#include "store/sort_list.h"
#include "tests/app/app_fixture.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class ErrorGuardTest : public AppFolder
{
};

// A command that starts a trip row, marks the trips changed and then meets a sorted list
// without a comparison function.
void halfATripThenListError(Tables &t)
{
    EXPECT_TRUE(t.MarkTableChanged(TableId::Kom));
    t.kbm_kom.append();
    t.kbm_kom.setString(u"fiokr", u"Иванов И.И."_s);
    TSortList list;
    int item = 0;
    list.Add(&item);
}

TEST_F(ErrorGuardTest, ListErrorInACommandIsShownAndTheProgramRunsOn)
{
    MessageRecorder messages;
    Program program(messages);
    TF_main &w = program.mainWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(messages.empty());
    const Stamp tripsBefore = stamp(TableId::Kom);

    int runs = 0;
    w.commands().bind(Cmd::selectall, [&] {
        ++runs;
        halfATripThenListError(w.tables());
        ADD_FAILURE() << "the command went on after the error";
    });
    QAction *menu = w.commands().action(Cmd::selectall);
    menu->trigger();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MessageIcon::Error);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_EQ(messages.last().text, u"Функция сравнения не назначена"_s);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isDataClosed());
    EXPECT_EQ(w.tables().kbm_kom.state(), MemTable::State::Browse) << "the half-made row is dropped";
    EXPECT_EQ(w.tables().kbm_kom.recordCount(), 0);
    EXPECT_EQ(stamp(TableId::Kom), tripsBefore) << "nothing is saved at the error";

    // The program runs on: the same command again, from the pop-up this time, and another one.
    w.commands().popupAction(Cmd::selectall)->trigger();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(messages.count(), 2);
    bool ran = false;
    w.commands().bind(Cmd::selectall, [&] { ran = true; });
    menu->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(messages.count(), 2);

    // Closing saves the trips table without the half-made row.
    w.close();
    EXPECT_TRUE(w.isDataClosed());
    MemTable trips;
    ASSERT_TRUE(trips.loadFromFile(tableFile(TableId::Kom)));
    EXPECT_EQ(trips.recordCount(), 0);
}

TEST(ErrorText, EachKindOfErrorGivesItsMessage)
{
    struct Case
    {
        const char *name;
        std::function<void()> raise;
        QString text;
    };
    const Case cases[] = {
        {"list error", [] { throw ListError(u"Функция сравнения не назначена"_s); },
         u"Функция сравнения не назначена"_s},
        {"platform error", [] { throw std::runtime_error("Не удалось открыть файл \"Темы.dbm\""); },
         u"Не удалось открыть файл \"Темы.dbm\""_s},
        {"memory", [] { throw std::bad_alloc(); }, u"Недостаточно памяти для выполнения команды."_s},
        {"anything else", [] { throw 42; }, u"Внутренняя ошибка программы."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        int cleanups = 0;
        ErrorGuard guard(messages, [&] { ++cleanups; });
        EXPECT_FALSE(guard.run(c.raise));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_EQ(messages.last().text, c.text);
        EXPECT_EQ(cleanups, 1);
        EXPECT_TRUE(guard.run([] {}));
        EXPECT_EQ(messages.count(), 1);
        EXPECT_EQ(cleanups, 1);
    }
}

// A dialog's own button is no main-window command: its handler is reached through the event
// loop's delivery, which the program's application guards.
TEST(ErrorGuardDelivery, AnErrorInAButtonHandlerEndsOnlyThatEvent)
{
    MessageRecorder messages;
    ErrorGuard guard(messages);
    QPushButton button(u"ОК"_s);
    const QMetaObject::Connection failing = QObject::connect(&button, &QPushButton::clicked, [] {
        TSortList list;
        list.Find(nullptr);
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QPointF at(button.rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_TRUE(guard.deliver([&] { return QApplication::sendEvent(&button, &press); }));
    guard.deliver([&] { return QApplication::sendEvent(&button, &release); });
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Функция сравнения не назначена"_s);
    EXPECT_FALSE(button.isDown());
    // The button still works.
    QObject::disconnect(failing);
    bool clicked = false;
    QObject::connect(&button, &QPushButton::pressed, [&] { clicked = true; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(clicked);
}

} // namespace
} // namespace trv::test

// The message boxes: captions, icons, the Yes/No answers, owned by the active window.
#include "platform/widgets/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// Filled from inside the box's event loop and compared after the box has closed, so it holds
// copies of the texts. Only `owner` is a pointer, and it is just compared.
struct Seen
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QWidget *owner = nullptr;
};

// Waits for the box, notes what it shows and presses the button with `press` as its text.
void answerBox(Seen &seen, const QString &press)
{
    // Call this before opening the box: opening blocks in the box's own event loop, and that is
    // where the zero timer fires. `press` is copied because answerBox has returned by then; `seen`
    // is a reference and must outlive the box.
    QTimer::singleShot(0, [&seen, press] {
        QMessageBox *box = nullptr;
        // The cast matters when the owner is itself modal: until the box is up, the active modal
        // widget can be that owner, which casts to null and keeps the wait going.
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.owner = box->parentWidget();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        // The match is on the whole label, so `press` must equal one exactly; otherwise nothing is
        // clicked and the box stays open. Everything was noted beforehand because the click ends
        // the box.
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == press)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
}

struct BoxCase
{
    const char *name;
    std::function<void(Messages &)> call;
    QString caption;
    QMessageBox::Icon icon;
};

TEST(WidgetMessages, NoticesAndFailuresShowTheirCaptionAndIcon)
{
    // Information and warning share a caption, so only the icon tells them apart.
    const QList<BoxCase> cases = {
        {"information", [](Messages &m) { m.information(u"Готово"_s); }, u"Сообщение"_s, QMessageBox::Information},
        {"warning", [](Messages &m) { m.warning(u"Готово"_s); }, u"Сообщение"_s, QMessageBox::Warning},
        {"error", [](Messages &m) { m.error(u"Готово"_s); }, u"Ошибка"_s, QMessageBox::Critical},
    };
    // A modal window, as the boxes mostly come from dialogs: it owns every box.
    QWidget owner;
    owner.setWindowModality(Qt::ApplicationModal);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    WidgetMessages messages;
    for (const BoxCase &c : cases) {
        // A new record for each case, since answerBox appends to `buttons` and would carry labels
        // over.
        Seen seen;
        answerBox(seen, u"OK"_s);
        c.call(messages);
        EXPECT_EQ(seen.caption, c.caption) << c.name;
        EXPECT_EQ(seen.text, u"Готово"_s) << c.name;
        EXPECT_EQ(seen.icon, c.icon) << c.name;
        EXPECT_EQ(seen.buttons, QStringList{u"OK"_s}) << c.name;
        EXPECT_EQ(seen.owner, &owner) << c.name;
    }
}

TEST(WidgetMessages, QuestionsAnswerYesOnlyForDa)
{
    WidgetMessages messages;
    for (const auto &[press, expected] : {std::pair{u"Да"_s, true}, std::pair{u"Нет"_s, false}}) {
        Seen seen;
        answerBox(seen, press);
        EXPECT_EQ(messages.question(u"Удалить?"_s, u"Запрос подтверждения"_s), expected);
        EXPECT_EQ(seen.caption, u"Запрос подтверждения"_s);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        // Two buttons with both labels present fixes the set but leaves their order free.
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_TRUE(seen.buttons.contains(u"Да"_s) && seen.buttons.contains(u"Нет"_s));
    }
    // Escape means No.
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    // Asked without a caption, unlike the calls above; the key goes to the box itself, not to a
    // button.
    EXPECT_FALSE(messages.question(u"Удалить?"_s));
}

} // namespace
} // namespace trv::test

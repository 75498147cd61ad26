#pragma once
// Every message box of the program goes through this interface. The widget implementation
// (platform/widgets/message_box.h) shows a modal box owned by the active window; the tests'
// recorder (tests/support/message_recorder.h) records each message and answers from a script.
#include <QString>

namespace trv {

enum class MessageIcon { Information, Warning, Error, Question };

QString captionMessage();      // "Сообщение"
QString captionError();        // "Ошибка"
QString captionQuery();        // "Запрос"
QString captionConfirmQuery(); // "Запрос подтверждения"

class Messages
{
public:
    virtual ~Messages() = default;
    // Notices and prompts: caption "Сообщение", information or warning icon, OK.
    virtual void information(const QString &text, const QString &caption = captionMessage()) = 0;
    virtual void warning(const QString &text, const QString &caption = captionMessage()) = 0;
    // Failures: caption "Ошибка", error icon, OK.
    virtual void error(const QString &text, const QString &caption = captionError()) = 0;
    // Questions with Yes and No; true for Yes.
    virtual bool question(const QString &text, const QString &caption = captionMessage()) = 0;
};

} // namespace trv

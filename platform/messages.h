#pragma once
// Every message box of the program goes through this interface. The widget implementation
// (platform/widgets/message_box.h) shows a modal box owned by the active window; tests use
// MessageRecorder, which records each message and answers questions from a script.
#include <QList>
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

class MessageRecorder : public Messages
{
public:
    struct Entry
    {
        MessageIcon icon;
        QString caption;
        QString text;
    };

    void information(const QString &text, const QString &caption = captionMessage()) override;
    void warning(const QString &text, const QString &caption = captionMessage()) override;
    void error(const QString &text, const QString &caption = captionError()) override;
    bool question(const QString &text, const QString &caption = captionMessage()) override;

    // Answers for the coming questions, in order; when none is left, questions get No.
    void answer(bool yes) { answers_.append(yes); }

    const QList<Entry> &entries() const { return entries_; }
    bool empty() const { return entries_.isEmpty(); }
    qsizetype count() const { return entries_.size(); }
    const Entry &last() const { return entries_.last(); }
    void clear() { entries_.clear(); }

private:
    QList<Entry> entries_;
    QList<bool> answers_;
};

} // namespace trv

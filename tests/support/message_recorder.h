#pragma once
// The message module's test implementation: records each message and answers questions from a
// script instead of showing a box.
#include "platform/messages.h"

#include <QList>
#include <QString>

namespace trv::test {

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
    // Forgets the answers not asked for yet.
    void dropAnswers() { answers_.clear(); }

    const QList<Entry> &entries() const { return entries_; }
    bool empty() const { return entries_.isEmpty(); }
    qsizetype count() const { return entries_.size(); }
    const Entry &last() const { return entries_.last(); }
    void clear() { entries_.clear(); }

private:
    QList<Entry> entries_;
    QList<bool> answers_;
};

} // namespace trv::test

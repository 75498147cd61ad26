#pragma once
// The message boxes of the program: modal QMessageBox owned by the active window, with the
// captions and icons of trv::Messages.
#include "platform/messages.h"

class QWidget;

namespace trv {

class WidgetMessages : public Messages
{
public:
    // fallbackOwner: used when no window of the application is active (start-up, shutdown).
    explicit WidgetMessages(QWidget *fallbackOwner = nullptr)
        : fallback_(fallbackOwner)
    {
    }

    void information(const QString &text, const QString &caption = captionMessage()) override;
    void warning(const QString &text, const QString &caption = captionMessage()) override;
    void error(const QString &text, const QString &caption = captionError()) override;
    bool question(const QString &text, const QString &caption = captionMessage()) override;

    // The window a box is owned by: the active modal dialog, else the active window, else the
    // fallback owner.
    QWidget *owner() const;

private:
    QWidget *fallback_;
};

} // namespace trv

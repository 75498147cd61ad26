#include "platform/widgets/enter_key.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace trv {

namespace {

class EnterClicks : public QObject
{
public:
    EnterClicks(QAbstractButton *button, QObject *parent)
        : QObject(parent)
        , button_(button)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto *k = static_cast<const QKeyEvent *>(event);
        const bool enter = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || !button_)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key comes to the field, not to a shortcut of the window
            return false;
        }
        if (button_->isEnabled() && button_->isVisible())
            button_->click();
        return true;
    }

private:
    QPointer<QAbstractButton> button_;
};

} // namespace

void enterClicks(QAbstractButton *button, const QList<QWidget *> &fields)
{
    auto *filter = new EnterClicks(button, button);
    for (QWidget *f : fields)
        f->installEventFilter(filter);
}

} // namespace trv

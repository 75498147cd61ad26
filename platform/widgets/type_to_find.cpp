#include "platform/widgets/type_to_find.h"

#include <QApplication>
#include <QKeyEvent>

namespace trv {

TypeToFind::TypeToFind(Find find, Changed changed)
    : find_(std::move(find))
    , changed_(std::move(changed))
{
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    QObject::connect(&pause_, &QTimer::timeout, [this] { end(); });
}

void TypeToFind::end()
{
    pause_.stop();
    if (search_.isEmpty())
        return;
    search_.clear();
    if (changed_)
        changed_();
}

bool TypeToFind::keyPress(QKeyEvent *event, int current)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = event->text();
    if (mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        const QString wanted = search_ + text;
        // The current entry stays while it still contains the longer search.
        if (find_(wanted, current < 0 ? 0 : current, 1))
            search_ = wanted;
        else
            QApplication::beep();
        pause_.start();
        if (changed_)
            changed_();
        return true;
    }
    if (!search_.isEmpty() && mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            search_.chop(1);
            if (!search_.isEmpty())
                find_(search_, 0, 1);
            pause_.start();
            if (changed_)
                changed_();
            return true;
        case Qt::Key_Down:
            find_(search_, current + 1, 1);
            pause_.start();
            return true;
        case Qt::Key_Up:
            find_(search_, current - 1, -1);
            pause_.start();
            return true;
        case Qt::Key_Escape:
            end();
            return true;
        default:
            break;
        }
    }
    end();
    return false;
}

} // namespace trv

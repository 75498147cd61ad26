#include "app/error_guard.h"

#include "platform/messages.h"
#include "store/sort_list.h"

#include <exception>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace trv {

QString currentErrorText()
{
    try {
        throw;
    } catch (const ListError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return u"Недостаточно памяти для выполнения команды."_s;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? u"Внутренняя ошибка программы."_s : text;
    } catch (...) {
        return u"Внутренняя ошибка программы."_s;
    }
}

ErrorGuard::ErrorGuard(Messages &messages, std::function<void()> afterError)
    : messages_(messages)
    , afterError_(std::move(afterError))
{
}

void ErrorGuard::report(const QString &text)
{
    // An error while its box is up (or inside the clean-up) is not shown on top of it.
    if (reporting_) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    reporting_ = true;
    messages_.error(text);
    if (afterError_) {
        try {
            afterError_();
        } catch (...) {
            qWarning("%s", qUtf8Printable(currentErrorText()));
        }
    }
    reporting_ = false;
}

bool ErrorGuard::run(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (...) {
        report(currentErrorText());
        return false;
    }
}

bool ErrorGuard::deliver(const std::function<bool()> &delivery)
{
    try {
        return delivery();
    } catch (...) {
        report(currentErrorText());
        return false;
    }
}

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    if (!guard_)
        return QApplication::notify(receiver, event);
    return guard_->deliver([&] { return QApplication::notify(receiver, event); });
}

} // namespace trv

#pragma once
// Errors of the platform that escape a command (a memory table's refusal, the sorted list's
// "Функция сравнения не назначена", a failed file operation) are shown in the application's
// standard error box and end the command; the program runs on and nothing is saved half-way.
// Commands of the main window run inside ErrorGuard::run; everything else the event loop
// delivers (the handlers of a dialog) passes GuardedApplication::notify.
#include <QApplication>

#include <functional>

namespace trv {

class Messages;

class ErrorGuard
{
public:
    // afterError: puts the data back to a sound state once the box is closed (a row half made
    // by the ended command is dropped).
    explicit ErrorGuard(Messages &messages, std::function<void()> afterError = {});

    // Runs the command; gives false when an error ended it.
    bool run(const std::function<void()> &command);
    // Delivers one event; an error ends its handling as if the event had not been handled.
    bool deliver(const std::function<bool()> &delivery);

private:
    void report(const QString &text);

    Messages &messages_;
    std::function<void()> afterError_;
    bool reporting_ = false;
};

// The user's text of the error being handled; call only inside a catch block.
QString currentErrorText();

class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    // Until a guard is set, errors are not caught.
    void setGuard(ErrorGuard *guard) { guard_ = guard; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    ErrorGuard *guard_ = nullptr;
};

} // namespace trv

#pragma once
// The dialogs the clerk resizes open at the size he left them at, in this run and the next: the
// sizes live in trv.ini beside the main window's (settings/window_state.h). One object watches
// every dialog of the application; a dialog's size is kept under its "sizeKey" property, else
// under its object name. Message boxes, the file choosers and dialogs of a fixed size are passed
// by, and so is a dialog that was closed at the size it opened at.
#include <QObject>
#include <QString>

class QWidget;

namespace trv {

class IniFile;

class DialogSizes : public QObject
{
    Q_OBJECT
public:
    // Watches the application's dialogs from now until it goes.
    explicit DialogSizes(IniFile &ini, QObject *parent = nullptr);
    ~DialogSizes() override;

    // The key `w`'s size is kept under; empty when its size is none of the clerk's.
    static QString keyOf(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IniFile &ini_;
};

} // namespace trv

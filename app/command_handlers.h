#pragma once
// The action handlers of the main window's commands, one small class per subsystem. Each binds
// its commands of the CommandSet to its handlers and keeps their enabled state; a command
// without a handler stays disabled in the menu, the pop-up and the toolbar alike.
#include "refbooks/ref_ops.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace trv {

class BlankForms;
class CommandSet;
class HelpService;
class PickLists;
class TF_fr;
class Tables;

// The reference books of the menu "Справочники". Each command sets ref_kind, opens the dialog
// of its list (owned by the main window, modal, destroyed when closed). What the main window
// shows of destinations, organisations and employees follows when the dialog has closed (CB1
// and CB2 are refilled then, changed or not); purposes and topics follow each write.
class RefbookCommands : public QObject
{
    Q_OBJECT
public:
    // Opens the reference dialog of `ref_kind` modally with `owner` as its owner and returns
    // when it has closed.
    using DialogOpener = std::function<void(RefKind ref_kind, QWidget *owner)>;

    RefbookCommands(CommandSet &commands, PickLists &pickLists, QWidget *owner);

    // The reference dialogs; the seven commands are enabled while an opener is set.
    void setDialogOpener(DialogOpener opener);
    // The list the last reference command was for; RefKind{} (0) before the first.
    RefKind ref_kind() const { return ref_kind_; }

public Q_SLOTS:
    void N_sotrClick();
    void N_profClick();
    void N_otdelClick();
    void N_punktClick();
    void N_orgClick();
    void N_celClick();
    void N_temaClick();

private:
    void openReference(RefKind kind);

    CommandSet &commands_;
    PickLists &pickLists_;
    QWidget *owner_;
    DialogOpener opener_;
    RefKind ref_kind_ = RefKind{};
};

// The blank forms of the menu "Бланки".
class BlankCommands : public QObject
{
    Q_OBJECT
public:
    // The forms come from `host`; `owner` owns the previews.
    BlankCommands(CommandSet &commands, TF_fr &host, QWidget *owner);
    ~BlankCommands() override;

public Q_SLOTS:
    void N_bkomClick();
    void N_bprClick();
    void N_bpraClick();
    void N_bszClick();
    void N_baoClick();

private:
    std::unique_ptr<BlankForms> forms_;
};

// The settings of the menu "Сервис" (backup and restore have their own, backup_commands.h).
class ServiceCommands : public QObject
{
    Q_OBJECT
public:
    ServiceCommands(CommandSet &commands, QObject *parent);

    // The settings dialog, once it exists (it is created after the main window).
    void setSettingsDialog(QWidget *dialog);

public Q_SLOTS:
    void N_paramClick();

private:
    CommandSet &commands_;
    QWidget *settingsDialog_ = nullptr;
};

// Help and About of the menu "Справка".
class HelpCommands : public QObject
{
    Q_OBJECT
public:
    HelpCommands(CommandSet &commands, HelpService &help, QWidget *owner);

public Q_SLOTS:
    void N50Click();
    void N_aboutClick();

private:
    HelpService &help_;
    QWidget *owner_;
};

} // namespace trv

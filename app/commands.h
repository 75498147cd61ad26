#pragma once
// The main window's commands: one QAction per command, placed in the main menu, the trip
// list's pop-up menu and the toolbar. The texts of every command are kept in one table here;
// the subsystems' action handlers (command_handlers.h) own the handlers and enabled states.
#include "store/server_base.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace trv {

class ErrorGuard;

enum class Cmd {
    kor,
    del,
    selectall,
    showk,
    showp,
    showsz,
    avans,
    print,
    gur,
    sum,
    exit,
    svod,
    kwithout,
    sotr,
    prof,
    otdel,
    punkt,
    org,
    cel,
    tema,
    bkom,
    bpr,
    bpra,
    bsz,
    bao,
    param,
    copy,
    backup,
    help,
    about,
    find,
    exportList,
    importRef,
    moveToServer,
    exportToFolder,
    nomer,
    checkcopy,
    raschet, // the advance estimate of the selected trip
    vydacha, // the advance issued for the selected trip
    norm,    // the per-diem norms
    kalend,  // the production calendar
    podotch, // the register of settlements with accountable persons
};

struct CommandText
{
    Cmd id;
    QString handler;      // "N_korClick"
    QString menuCaption;  // main menu
    QString popupCaption; // pop-up menu of the trip list; empty when the command is not there
    QString hint;         // toolbar hint, line breaks as '\n'; empty when not on the toolbar
    QKeySequence shortcut;
    QString icon; // ":/icons/<icon>.svg"
};

// Every command of the main window, in main-menu order.
const QList<CommandText> &commandTexts();
const CommandText &commandText(Cmd id);

// The commands a clerk's rights on a shared base do not allow: the personnel side's (trips,
// reference books) without its rights, the money side's (reported sum, advances, norms,
// calendar, advance report) without those.
QList<Cmd> withheldCommands(const ServerRights &rights);

// One entry of a menu or the toolbar: a command, or a separator.
struct Slot
{
    bool separator = false;
    Cmd id = Cmd::kor;
};
struct MenuLayout
{
    QString title;
    QString objectName;
    QList<Slot> items;
};
const QList<MenuLayout> &mainMenuLayout();
const QList<Slot> &popupLayout();
const QList<Slot> &toolbarLayout();

// The actions of all commands. A command whose pop-up caption differs from its menu caption
// gets a second action for the pop-up that runs the same handler and follows the first one's
// enabled state.
class CommandSet : public QObject
{
    Q_OBJECT
public:
    explicit CommandSet(QObject *parent);

    QAction *action(Cmd id) const;      // the main menu's and toolbar's action
    QAction *popupAction(Cmd id) const; // the pop-up's action (the same one when the captions agree)

    // The handler of a command: runs for the menu item, the pop-up item and the toolbar button.
    void bind(Cmd id, std::function<void()> handler);
    // Handlers run inside the guard, once one is set: an error ends the command, not the program.
    void setErrorGuard(ErrorGuard *guard) { guard_ = guard; }
    void setAvailable(Cmd id, bool enabled);
    // Commands the clerk's duty does not allow (a shared base's rights): they stay disabled
    // whatever setAvailable says.
    void withhold(const QList<Cmd> &ids);
    bool isAvailable(Cmd id) const;

    void fillMenuBar(QMenuBar *bar) const;
    void fillPopup(QMenu *popup) const;
    void fillToolBar(QToolBar *bar) const;

private:
    QHash<int, QAction *> actions_;
    QHash<int, QAction *> popupActions_;
    QHash<int, std::function<void()>> handlers_;
    QSet<int> withheld_;
    QHash<int, bool> wanted_;
    ErrorGuard *guard_ = nullptr;
};

} // namespace trv

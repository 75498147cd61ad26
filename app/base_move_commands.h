#pragma once
// «Перенести базу на сервер...» and «Выгрузить базу в папку...» of the menu "Сервис": a Base/
// folder copied into the empty database the settings name, and the server's tables written
// back as table files.
#include "settings/base_location.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace trv {

class CommandSet;
class Messages;
class ServerBase;

class BaseMoveCommands : public QObject
{
    Q_OBJECT
public:
    BaseMoveCommands(CommandSet &commands, Messages &messages, QWidget *owner);

    // Where the server is (the settings' section "Server").
    void setLocation(std::function<BaseLocation()> location) { location_ = std::move(location); }
    // The running copy's own connection on a shared base, used instead of a new one.
    void setRunningServer(ServerBase *server) { running_ = server; }
    // The certificate counter the table files of a folder number their trips from (the program's
    // own counter for its own Base/ folder); a move carries it to the server, never below the
    // highest number of the moved trips plus one. Without it, that number alone.
    void setFolderCounter(std::function<int(const QString &folder)> counter) { folderCounter_ = std::move(counter); }
    // Called before a folder's tables are read for the move: writes what the running program
    // holds of that folder (its journal of commits folded in); gives the problems met, the move
    // then stops.
    void setBeforeMove(std::function<QStringList(const QString &folder)> before) { beforeMove_ = std::move(before); }
    // Raises the counter the program numbers the trips of table files from (trv.ini) to the
    // number a base written back into files continues from; gives the message of a failure.
    void setFileCounterKeeper(std::function<std::optional<QString>(int next)> keeper)
    {
        keepFileCounter_ = std::move(keeper);
    }
    // The folder browser; tests put a function here instead of the system dialog.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    // Asks for the password when the server wants one that libpq's password file lacks.
    using PasswordPrompt = std::function<QString(QWidget *parent, const QString &text)>;
    void setPasswordPrompt(PasswordPrompt prompt) { prompt_ = std::move(prompt); }

public Q_SLOTS:
    void N_toserverClick();
    void N_tofolderClick();

private:
    // A connection to the configured server, or nullptr after telling why not.
    std::unique_ptr<ServerBase> connectServer();

    CommandSet &commands_;
    Messages &messages_;
    QWidget *owner_;
    std::function<BaseLocation()> location_;
    ServerBase *running_ = nullptr;
    std::function<int(const QString &)> folderCounter_;
    std::function<QStringList(const QString &)> beforeMove_;
    std::function<std::optional<QString>(int)> keepFileCounter_;
    FolderChooser chooseFolder_;
    PasswordPrompt prompt_;
};

// Connects `server`, asking for the password up to three times when the server wants one.
// Gives the message of a failure.
std::optional<QString> openWithPassword(ServerBase &server, QWidget *parent,
                                        const std::function<QString(QWidget *, const QString &)> &prompt);
// Renames a folder of table files moved to a server aside, beside itself, with the day of the
// move in its name ("Base (перенесена на сервер 05.01.2027)", a number added when that is
// taken); `renamedTo` gets the new path. Gives the message of a failure.
std::optional<QString> setAsideMovedFolder(const QString &folder, QDate day, QString &renamedTo);
// The standard password prompt (the text is not shown while typed).
QString askPassword(QWidget *parent, const QString &text);

} // namespace trv

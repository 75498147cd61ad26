#pragma once
// TF_main: the main window over the twelve tables. It lays out the employee list, the trip
// editor and the trip list, places the commands (commands.h) in its menus and toolbar, and
// runs the start-up (FormCreate) and the shutdown (FormClose) of the data.
#include "app/employee_list.h"
#include "app/trip_list.h"
#include "refbooks/employee.h"
#include "settings/settings.h"
#include "settings/window_state.h"
#include "store/server_base.h"
#include "store/tables.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QDateEdit;
class QLabel;
class QMenu;
class QSplitter;

namespace trv {

class BackupCommands;
class BaseMoveCommands;
class BlankCommands;
class CommandSet;
class ExchangeCommands;
class AdvanceCommands;
class ExpenseCommands;
class DocumentCommands;
class HelpCommands;
class HelpService;
class Messages;
class PickLists;
class RefbookCommands;
class RegisterCommands;
class ServerBase;
class ServiceCommands;
class TF_fr;
class TripEditor;
class TripListCommands;

class TF_main : public QMainWindow
{
    Q_OBJECT
public:
    // Creating the window runs FormCreate: the data folder, the tables, the lists. With a
    // server, the tables come from the shared base on it instead of Base/. `settings` are the
    // settings in memory (the settings dialog reads trv.ini into them once it exists; the editor
    // raises the numbering counter "num" in them); `host` prints every document of the window.
    // `serverCache`: the folder of the local copies of the server's tables (empty: none kept).
    TF_main(Messages &messages, Settings &settings, TF_fr &host, QWidget *parent = nullptr,
            ServerBase *server = nullptr, const QString &serverCache = QString());
    ~TF_main() override;

    Tables &tables() { return *tables_; }
    CommandSet &commands() { return *commands_; }
    HelpService &help() { return *help_; }
    QMenu *popupMenu() const { return PopupMenu1_; }
    BaseMoveCommands &baseMoveCommands() { return *baseMoveCommands_; }
    // The current employee of the run (find_sotr fills it; the employees dialog edits it).
    const Tsotr &cur_sotr() const { return cur_sotr_; }

    // The settings dialog, a window this window owns, so made after it.
    void setSettingsDialog(QWidget *dialog);
    // Writes the numbering counter; run before every save of the tables, so that a crash
    // between the two leaves a gap in the numbers, never a number given twice. `interactive`:
    // a failure may be shown to the user.
    void setCounterSaver(std::function<void(bool interactive)> saver) { counterSaver_ = std::move(saver); }

    // Saves the changed tables and closes them without asking anything: for a termination
    // signal or the end of the desktop session. Does nothing once the data is closed. False when
    // a change could not be saved (it is lost with the program).
    bool saveUnplanned();
    // Saves the changed tables and keeps them open (the desktop session asks to save).
    void saveChangedNow();
    bool isDataClosed() const { return dataClosed_; }

    // The trip list on the day `day`: the choice above the list goes to "на дату" and the list
    // date to the day.
    void FillTripList(QDate day);

    // The place and size of the window, its splitters, the trip list's column widths and which
    // trips it shows; and putting a remembered state back, which gives whether the window's
    // place was restored (else it opens maximised).
    WindowState layoutState() const;
    bool restoreLayout(const WindowState &state);
    // The state as the window was closed (nothing before it was closed).
    const std::optional<WindowState> &layoutAtClose() const { return layoutAtClose_; }

    // Says in the status bar what a command has done (a backup written, a restore, an import):
    // no box to close, and the line stays until the next one, whatever menus are opened and
    // closed meanwhile.
    void say(const QString &text);
    // A shared base's rights: the status line says the clerk's duty, and the commands and the
    // trip editor's fields the duty does not allow are disabled.
    void applyRights(const ServerRights &rights);
    // What the status line says now.
    QString statusText() const;

public Q_SLOTS:
    void N_exitClick();
    void DTP3Change();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    // Saves the changed tables and closes them. When a change could not be saved, asks whether
    // to close anyway; gives false (the window stays open) when the user says No.
    bool FormClose();
    void buildLayout();
    void buildCommands();
    // Days a trip is kept: the setting "srok".
    int retentionDays() const { return settings_.srok; }
    // Fills the trip list with what the choice above it names (the day of DTP3 or a period).
    void showChosenTrips();
    void periodChosen();
    // Saves the changed tables; their problems go to the user when `askable`, else to the error
    // output. Tells what is left changed: any table, and any whose file can be written.
    struct Unsaved
    {
        bool any = false;
        bool savable = false;
    };
    Unsaved saveChangedTables(bool askable);
    void reportProblems(const QList<TableProblem> &problems);
    // The automatic backup when the program closes with the setting "copy_auto" on.
    void automaticBackup();

    // Folds the journal of commits into the table files once it has grown past its bound.
    class JournalFolder final : public TableListener
    {
    public:
        explicit JournalFolder(TF_main &window)
            : window_(window)
        {
        }
        void tableChanged(TableId id) override;

    private:
        TF_main &window_;
        bool due_ = false;
    };

    Messages &messages_;
    std::unique_ptr<Tables> tables_;
    JournalFolder journalFolder_{*this};
    std::unique_ptr<PickLists> pickLists_; // listens to tables_, so it goes first
    ServerBase *server_ = nullptr;
    Settings &settings_;
    TF_fr &host_;
    std::function<void(bool interactive)> counterSaver_;
    bool dataClosed_ = false;
    TripEditor *editor_ = nullptr;

    CommandSet *commands_ = nullptr;
    HelpService *help_ = nullptr;
    TripListCommands *tripListCommands_ = nullptr;
    DocumentCommands *documentCommands_ = nullptr;
    RegisterCommands *registerCommands_ = nullptr;
    RefbookCommands *refbookCommands_ = nullptr;
    BlankCommands *blankCommands_ = nullptr;
    ServiceCommands *serviceCommands_ = nullptr;
    BackupCommands *backupCommands_ = nullptr;
    HelpCommands *helpCommands_ = nullptr;
    ExchangeCommands *exchangeCommands_ = nullptr;
    ExpenseCommands *expenseCommands_ = nullptr;
    BaseMoveCommands *baseMoveCommands_ = nullptr;
    AdvanceCommands *advanceCommands_ = nullptr;

    Tsotr cur_sotr_;
    // The controls the window itself works with; the editor's own are the editor's.
    EmployeeList *LV1 = nullptr;
    TripList *LV2 = nullptr;
    TripPeriodBar *periodBar_ = nullptr;
    QDateEdit *DTP3 = nullptr;
    QMenu *PopupMenu1_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QSplitter *splitterTop_ = nullptr;
    // What say() said: a label of its own in the status bar, so that the menus' and the tool
    // bar's status tips, which set and clear the bar's passing message, never wipe it.
    QLabel *statusText_ = nullptr;
    std::optional<WindowState> layoutAtClose_;
};

} // namespace trv

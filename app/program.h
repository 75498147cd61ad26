#pragma once
// One run of the program after the application object exists: the settings and the report
// host, the main window, then the settings dialog, the message loop, and the end of the run (planned, by a
// termination signal, or by the end of the desktop session).
#include <QObject>

#include <memory>
#include <optional>

namespace trv {

class BaseLock;
class DialogSizes;
class ErrorGuard;
class Messages;
class ServerBase;
class SharedBase;
class SettingsStore;
class SignalWatcher;
class TF_fr;
class TF_main;
class TF_nastr;

class Program : public QObject
{
    Q_OBJECT
public:
    // Takes the data folder's lock first: when another copy has the base open, says so and
    // builds nothing (started() is false, exec() ends at once), touching no file.
    explicit Program(Messages &messages);
    ~Program() override;

    bool started() const { return main_ != nullptr; }
    ErrorGuard &errorGuard() { return *guard_; }

    TF_main &mainWindow() { return *main_; }
    SettingsStore &settingsStore() { return *store_; }

    // Shows the main window maximised, runs the message loop until it closes and then
    // writes the numbering counter. Gives the loop's exit code: 1 when not started, and 1 when
    // something could not be saved at the end (a table or the counter).
    int exec();
    // Writes the numbering counter "num" to trv.ini (once the run has ended). When
    // `interactive`, a failure is shown in a message box, else written to the error output.
    bool saveCounter(bool interactive);

    // A termination signal: the data is saved as closing saves it, without asking anything,
    // and the message loop ends (with exit code 1 when a table could not be saved).
    void endOnSignal(int signalNumber);

private:
    void createSettingsDialog();
    // Connects to the server of the settings' section "Server" when it names one; false (after
    // telling why) when the base is on a server that cannot be reached.
    bool connectSharedBase();
    void checkReportFonts();
    // The counter the program numbers the trips of its Base/ folder from (trv.ini's "num").
    int fileCounter();
    // What a move to the server takes as the counter of `folder`: fileCounter() for Base/.
    int folderCounter(const QString &folder);
    // A base written back into files: the file's counter is raised to `next` when lower.
    std::optional<QString> keepFileCounter(int next);
    void onCommitData();
    void onAboutToQuit();

    Messages &messages_;
    std::unique_ptr<ServerBase> server_; // the shared base, when the settings put it on a server
    SharedBase *shared_ = nullptr;
    std::unique_ptr<BaseLock> lock_;
    std::unique_ptr<ErrorGuard> guard_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<DialogSizes> dialogSizes_; // refers to the settings' trv.ini
    std::unique_ptr<TF_fr> fr_;                // refers to the settings
    std::unique_ptr<TF_main> main_;            // refers to both
    TF_nastr *nastr_ = nullptr;                // owned by the main window
    SignalWatcher *signals_ = nullptr;
    bool endedBySignal_ = false;
    bool layoutRestored_ = false; // the main window opens where the clerk left it
};

} // namespace trv

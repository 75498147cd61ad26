#include "app/program.h"

#include "app/base_move_commands.h"
#include "app/commands.h"
#include "app/dialog_sizes.h"
#include "app/error_guard.h"
#include "app/help.h"
#include "app/main_window.h"
#include "app/shared_base.h"
#include "app/signal_watcher.h"
#include "app/trip_editor.h"
#include "backup/backup.h"
#include "backup/restore_journal.h"
#include "documents/report_host.h"
#include "platform/app_paths.h"
#include "platform/messages.h"
#include "platform/report/fonts.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "platform/widgets/accessible_names.h"
#include "settings/base_location.h"
#include "settings/settings_dialog.h"
#include "settings/settings_store.h"
#include "settings/window_state.h"
#include "store/base_lock.h"
#include "store/server_base.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QSessionManager>

using namespace Qt::StringLiterals;

namespace trv {

Program::Program(Messages &messages)
    : messages_(messages)
{
    // Before any window: each drop-down says its label to a screen reader, not its value.
    installAccessibleNames();
    if (!connectSharedBase())
        return;
    if (!server_) {
        // One copy at a time on a Base/ folder; a shared base has no such lock.
        lock_ = std::make_unique<BaseLock>(defaultBaseDir());
        if (const std::optional<QString> refusal = lock_->acquire()) {
            messages_.warning(*refusal);
            return;
        }
        // A folder that cannot be written is said now, once, not first at closing.
        if (!lock_->writeProblem().isEmpty())
            messages_.warning(lock_->writeProblem());
    }
    if (!server_) {
        // A restore cut off by the end of the program is finished before any table is loaded.
        const RestoreRecovery recovery = recoverInterruptedRestore(defaultBaseDir());
        if (recovery.outcome == RestoreRecovery::Outcome::Failed) {
            messages_.error(recovery.message);
            return;
        }
        if (recovery.outcome != RestoreRecovery::Outcome::Nothing)
            messages_.information(recovery.message);
    }
    // The settings in memory and the report host come before the window whose commands use
    // them; the settings dialog, a window of the main window, reads trv.ini into them after it.
    store_ = std::make_unique<SettingsStore>();
    fr_ = std::make_unique<TF_fr>(store_->values(), messages_);
    // A shared base keeps a local copy of the server's tables in the user's data folder.
    const QString serverCache = server_ ? serverCacheRoot() : QString();
    main_ = std::make_unique<TF_main>(messages_, store_->values(), *fr_, nullptr, server_.get(), serverCache);
    // An error that ends a command drops the row it had begun.
    guard_ = std::make_unique<ErrorGuard>(messages_, [this] {
        for (int i = 0; i < kAllTableCount; ++i)
            main_->tables().table(TableId(i)).cancel();
    });
    main_->commands().setErrorGuard(guard_.get());
    createSettingsDialog();
    // Partial archives of a backup cut off in an earlier run (the settings are read only now).
    if (const std::optional<QString> copies = localFolder(store_->values().copy_dir))
        removeBackupLeftovers(*copies);
    report::setHelpHandler([this](int context) { main_->help().showContext(context); });
    checkReportFonts();

    signals_ = new SignalWatcher(this);
    connect(signals_, &SignalWatcher::terminationRequested, this, &Program::endOnSignal);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { onCommitData(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Program::onAboutToQuit);
}

Program::~Program()
{
    delete shared_;
    shared_ = nullptr;
    report::setHelpHandler({});
    // The main window (with the settings dialog it owns) refers to the report host and the
    // settings; it goes first, then the host, which refers to the settings.
    nastr_ = nullptr;
    main_.reset();
    fr_.reset();
}

void Program::createSettingsDialog()
{
    // Creating the dialog reads trv.ini into the settings in memory; the main window's own
    // start-up therefore ran on the default settings.
    nastr_ = new TF_nastr(*store_, messages_, main_.get());
    nastr_->hide();
    main_->setSettingsDialog(nastr_);
    main_->setCounterSaver([this](bool interactive) { saveCounter(interactive && !endedBySignal_); });
    layoutRestored_ = main_->restoreLayout(readWindowState(store_->ini()));
    dialogSizes_ = std::make_unique<DialogSizes>(store_->ini());
    main_->baseMoveCommands().setLocation([this] { return readBaseLocation(store_->ini()); });
    main_->baseMoveCommands().setFolderCounter([this](const QString &folder) { return folderCounter(folder); });
    main_->baseMoveCommands().setFileCounterKeeper([this](int next) { return keepFileCounter(next); });
    if (!server_)
        return;
    main_->baseMoveCommands().setRunningServer(server_.get());
    // The counter, the retention and the organisation's data are the server's. The counter is
    // first checked against the trips' numbers: no trip takes a number another trip has.
    int counter = 0;
    if (const std::optional<QString> e = server_->raiseCounterPastTrips(counter))
        messages_.error(*e);
    SharedSettings shared;
    if (const std::optional<QString> e = server_->readShared(shared)) {
        messages_.error(*e);
    } else {
        Settings &v = store_->values();
        v.num = shared.num;
        v.srok = shared.srok;
        v.pname = shared.pname;
        v.dolgn = shared.dolgn;
        v.fio = shared.fio;
        nastr_->refill();
    }
    nastr_->setSharedWriter([this](const Settings &v) -> std::optional<QString> {
        return server_->writeShared(SharedSettings{v.num, v.srok, v.pname, v.dolgn, v.fio});
    });
    main_->applyRights(server_->rights());
    shared_ = new SharedBase(*server_, main_->tables(), messages_, this);
    // Another clerk's change, a restore or the reading again after the server came back refills
    // the editor's pick-lists: what the clerk typed there stays.
    if (TripEditor *editor = main_->findChild<TripEditor *>())
        shared_->setAround([editor](const std::function<void()> &apply) { editor->keepTypedAcross(apply); });
}

bool Program::connectSharedBase()
{
    // A server that cannot be reached is said with the way out that works now: the settings,
    // opened from here (the main window, whose menu holds them, is not built without the base).
    for (int attempt = 0; attempt < 5; ++attempt) {
        IniFile ini(SettingsStore::defaultPath());
        ini.load();
        const BaseLocation where = readBaseLocation(ini);
        if (!where.onServer)
            return true;
        server_ = std::make_unique<ServerBase>(where.params());
        const std::optional<QString> e = openWithPassword(*server_, nullptr, askPassword);
        if (!e)
            return true;
        server_.reset();
        if (!messages_.question(
                *e +
                    u"\nПрограмма не может начать работу: база данных находится на сервере. Открыть настройку параметров, чтобы исправить подключение к серверу или выбрать базу данных в файлах?"_s,
                u"Запрос подтверждения"_s))
            return false;
        SettingsStore store;
        TF_nastr settings(store, messages_);
        if (settings.exec() != QDialog::Accepted)
            return false;
    }
    return false;
}

int Program::fileCounter()
{
    // On files the counter in memory is the file's; on a server the file keeps the one the
    // program numbers the trips of Base/ from when it works with files again.
    return server_ ? store_->ini().readInteger(settingsSection(), u"num", 1) : store_->values().num;
}

int Program::folderCounter(const QString &folder)
{
    const QString own = QFileInfo(defaultBaseDir()).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(folder).canonicalFilePath() == own ? fileCounter() : 1;
}

std::optional<QString> Program::keepFileCounter(int next)
{
    if (next <= fileCounter())
        return std::nullopt;
    SaveResult r;
    if (server_) {
        r = store_->ini().writeInteger(settingsSection(), u"num", next);
    } else {
        store_->values().num = next;
        r = store_->saveNum();
    }
    if (r)
        return std::nullopt;
    return u"Счетчик номеров для работы с файлами базы данных не сохранен: %1"_s.arg(r.error);
}

void Program::checkReportFonts()
{
    for (const QString &problem : report::checkReportFonts())
        messages_.warning(problem);
}

bool Program::saveCounter(bool interactive)
{
    if (server_)
        return true; // the counter is the server's, taken in each trip's own transaction
    const SaveResult r = store_->saveNum();
    if (r)
        return true;
    if (interactive)
        messages_.error(r.error);
    else
        qWarning("%s", qUtf8Printable(r.error));
    return false;
}

int Program::exec()
{
    if (!started())
        return 1;
    // As the clerk left it, or maximised the first time.
    if (layoutRestored_)
        main_->show();
    else
        main_->showMaximized();
    const int code = QApplication::exec();
    if (main_->layoutAtClose()) {
        const SaveResult saved = writeWindowState(store_->ini(), *main_->layoutAtClose());
        if (!saved)
            qWarning("%s", qUtf8Printable(saved.error));
    }
    const bool counterSaved = saveCounter(!endedBySignal_);
    return code != 0 || !counterSaved ? 1 : 0;
}

void Program::endOnSignal(int)
{
    endedBySignal_ = true;
    QCoreApplication::exit(main_->saveUnplanned() ? 0 : 1);
}

void Program::onCommitData()
{
    // The session may still be cancelled: save, but keep the tables open (the counter first).
    main_->saveChangedNow();
}

void Program::onAboutToQuit()
{
    main_->saveUnplanned();
}

} // namespace trv

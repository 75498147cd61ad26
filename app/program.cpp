#include "app/program.h"

#include "app/commands.h"
#include "app/error_guard.h"
#include "app/help.h"
#include "app/main_window.h"
#include "app/signal_watcher.h"
#include "backup/restore_journal.h"
#include "documents/report_host.h"
#include "platform/messages.h"
#include "platform/report/fonts.h"
#include "platform/report/report.h"
#include "settings/settings_dialog.h"
#include "settings/settings_store.h"
#include "store/base_lock.h"

#include <QApplication>
#include <QSessionManager>

namespace trv {

Program::Program(Messages &messages)
    : messages_(messages)
    , lock_(std::make_unique<BaseLock>(defaultBaseDir()))
{
    if (const std::optional<QString> refusal = lock_->acquire()) {
        messages_.warning(*refusal);
        return;
    }
    // A restore cut off by the end of the program is finished before any table is loaded.
    const RestoreRecovery recovery = recoverInterruptedRestore(defaultBaseDir());
    if (recovery.outcome == RestoreRecovery::Outcome::Failed) {
        messages_.error(recovery.message);
        return;
    }
    if (recovery.outcome != RestoreRecovery::Outcome::Nothing)
        messages_.information(recovery.message);
    main_ = std::make_unique<TF_main>(messages_);
    // An error that ends a command drops the row it had begun.
    guard_ = std::make_unique<ErrorGuard>(messages_, [this] {
        for (int i = 0; i < kTableCount; ++i)
            main_->tables().table(TableId(i)).cancel();
    });
    main_->commands().setErrorGuard(guard_.get());
    createSettingsDialog();
    createReportHost();
    checkReportFonts();

    signals_ = new SignalWatcher(this);
    connect(signals_, &SignalWatcher::terminationRequested, this, &Program::endOnSignal);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { onCommitData(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Program::onAboutToQuit);
}

Program::~Program()
{
    report::setHelpHandler({});
    // The report host and the settings dialog refer to the settings; they go first.
    fr_.reset();
    delete nastr_;
    nastr_ = nullptr;
}

void Program::createSettingsDialog()
{
    // Creating the dialog reads trv.ini; the main window's own start-up therefore ran without
    // settings, and gets them now.
    store_ = std::make_unique<SettingsStore>();
    nastr_ = new TF_nastr(*store_, messages_, main_.get());
    nastr_->hide();
    main_->setSettings(&store_->values());
    main_->setSettingsDialog(nastr_);
    main_->setCounterSaver([this](bool interactive) { saveCounter(interactive && !endedBySignal_); });
}

void Program::createReportHost()
{
    fr_ = std::make_unique<TF_fr>(store_->values(), messages_, main_.get());
    main_->setReportHost(fr_.get());
    report::setHelpHandler([this](int context) { main_->help().showContext(context); });
}

void Program::checkReportFonts()
{
    for (const QString &problem : report::checkReportFonts())
        messages_.warning(problem);
}

bool Program::saveCounter(bool interactive)
{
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
    main_->showMaximized();
    const int code = QApplication::exec();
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

#include "app/command_handlers.h"

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/help.h"
#include "app/pick_lists.h"
#include "documents/blank_forms.h"

#include <QDialog>

namespace trv {

// ---- reference books

RefbookCommands::RefbookCommands(CommandSet &commands, PickLists &pickLists, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , pickLists_(pickLists)
    , owner_(owner)
{
    commands.bind(Cmd::sotr, [this] { N_sotrClick(); });
    commands.bind(Cmd::prof, [this] { N_profClick(); });
    commands.bind(Cmd::otdel, [this] { N_otdelClick(); });
    commands.bind(Cmd::punkt, [this] { N_punktClick(); });
    commands.bind(Cmd::org, [this] { N_orgClick(); });
    commands.bind(Cmd::cel, [this] { N_celClick(); });
    commands.bind(Cmd::tema, [this] { N_temaClick(); });
}

void RefbookCommands::setDialogOpener(DialogOpener opener)
{
    opener_ = std::move(opener);
    for (Cmd id : {Cmd::sotr, Cmd::prof, Cmd::otdel, Cmd::punkt, Cmd::org, Cmd::cel, Cmd::tema})
        commands_.setAvailable(id, bool(opener_));
}

void RefbookCommands::openReference(RefKind kind)
{
    if (!opener_)
        return; // no dialogs: the commands are disabled
    ref_kind_ = kind;
    PickLists::Deferral shownWhenClosed(pickLists_);
    if (kind == RefKind::Punkt)
        shownWhenClosed.include(TableId::Punkt);
    else if (kind == RefKind::Org)
        shownWhenClosed.include(TableId::Org);
    opener_(kind, owner_);
}

void RefbookCommands::N_sotrClick()
{
    openReference(RefKind::Sotr);
}
void RefbookCommands::N_profClick()
{
    openReference(RefKind::Prof);
}
void RefbookCommands::N_otdelClick()
{
    openReference(RefKind::Otdel);
}
void RefbookCommands::N_punktClick()
{
    openReference(RefKind::Punkt);
}
void RefbookCommands::N_orgClick()
{
    openReference(RefKind::Org);
}
void RefbookCommands::N_celClick()
{
    openReference(RefKind::Cel);
}
void RefbookCommands::N_temaClick()
{
    openReference(RefKind::Tema);
}

// ---- blank forms

BlankCommands::BlankCommands(CommandSet &commands, TF_fr &host, QWidget *owner)
    : QObject(owner)
    , forms_(std::make_unique<BlankForms>(host, owner))
{
    commands.bind(Cmd::bkom, [this] { N_bkomClick(); });
    commands.bind(Cmd::bpr, [this] { N_bprClick(); });
    commands.bind(Cmd::bpra, [this] { N_bpraClick(); });
    commands.bind(Cmd::bsz, [this] { N_bszClick(); });
    commands.bind(Cmd::bao, [this] { N_baoClick(); });
    for (Cmd id : {Cmd::bkom, Cmd::bpr, Cmd::bpra, Cmd::bsz, Cmd::bao})
        commands.setAvailable(id, true);
}

BlankCommands::~BlankCommands() = default;

// Each shows its form with every variable empty; the host reports a form it cannot show.
void BlankCommands::N_bkomClick()
{
    forms_->N_bkomClick();
}

void BlankCommands::N_bprClick()
{
    forms_->N_bprClick();
}

void BlankCommands::N_bpraClick()
{
    forms_->N_bpraClick();
}

void BlankCommands::N_bszClick()
{
    forms_->N_bszClick();
}

void BlankCommands::N_baoClick()
{
    forms_->N_baoClick();
}

// ---- service

ServiceCommands::ServiceCommands(CommandSet &commands, QObject *parent)
    : QObject(parent)
    , commands_(commands)
{
    commands.bind(Cmd::param, [this] { N_paramClick(); });
}

void ServiceCommands::setSettingsDialog(QWidget *dialog)
{
    settingsDialog_ = dialog;
    commands_.setAvailable(Cmd::param, dialog != nullptr);
}

void ServiceCommands::N_paramClick()
{
    // The settings dialog lives for the whole run, hidden between uses.
    if (auto *d = qobject_cast<QDialog *>(settingsDialog_))
        d->exec();
}

// ---- help

HelpCommands::HelpCommands(CommandSet &commands, HelpService &help, QWidget *owner)
    : QObject(owner)
    , help_(help)
    , owner_(owner)
{
    commands.bind(Cmd::help, [this] { N50Click(); });
    commands.bind(Cmd::about, [this] { N_aboutClick(); });
    commands.setAvailable(Cmd::help, true);
    commands.setAvailable(Cmd::about, true);
}

void HelpCommands::N50Click()
{
    help_.showContents();
}

void HelpCommands::N_aboutClick()
{
    TF_about about(owner_);
    about.exec();
}

} // namespace trv

#include "app/register_commands.h"

#include "app/commands.h"
#include "documents/report_host.h"
#include "registers/params_dialog.h"

#include "platform/messages.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// The busy cursor while a register's rows are collected.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

bool RegisterCommands::sayIfEmpty(int registerKind, bool empty)
{
    if (empty)
        host_->messages().information(emptyRegisterMessage(registerKind, registers_.params));
    return empty;
}

RegisterCommands::RegisterCommands(CommandSet &commands, Tables &tables, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , owner_(owner)
    , registers_(tables)
{
    commands.bind(Cmd::gur, [this] { N_gurClick(); });
    commands.bind(Cmd::svod, [this] { N_svodClick(); });
    commands.bind(Cmd::kwithout, [this] { N_kwithoutClick(); });
}

void RegisterCommands::setReportHost(TF_fr *host)
{
    host_ = host;
    if (host)
        registers_.attach(*host);
    for (Cmd id : {Cmd::gur, Cmd::svod, Cmd::kwithout})
        commands_.setAvailable(id, host != nullptr);
}

bool RegisterCommands::askParams(int registerKind)
{
    registers_.params.RegisterKind = registerKind;
    TF_rep dialog(registers_.params, owner_);
    return dialog.exec() == QDialog::Accepted;
}

void RegisterCommands::N_gurClick()
{
    if (!host_ || !askParams(kRegisterJournal))
        return;
    {
        BusyCursor busy;
        registers_.BuildJournal();
    }
    if (sayIfEmpty(kRegisterJournal, registers_.journalRows().isEmpty()))
        return;
    host_->rep_gur.show(host_->messages(), owner_);
}

void RegisterCommands::N_svodClick()
{
    if (!host_ || !askParams(kRegisterSummary))
        return;
    {
        BusyCursor busy;
        registers_.BuildSummary();
    }
    if (sayIfEmpty(kRegisterSummary, registers_.reestrRows().isEmpty()))
        return;
    if (registers_.params.OnlyTotals)
        host_->rep_itog.show(host_->messages(), owner_);
    else
        host_->rep_reestr.show(host_->messages(), owner_);
}

void RegisterCommands::N_kwithoutClick()
{
    if (!host_ || !askParams(kRegisterUnreported))
        return;
    {
        BusyCursor busy;
        registers_.BuildUnreported();
    }
    if (sayIfEmpty(kRegisterUnreported, registers_.spisRows().isEmpty()))
        return;
    host_->rep_spis.show(host_->messages(), owner_);
}

} // namespace trv

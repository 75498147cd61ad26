#include "app/register_commands.h"

#include "app/commands.h"
#include "documents/report_host.h"
#include "exchange/export_dialog.h"
#include "exchange/register_export.h"
#include "platform/messages.h"
#include "platform/report/view.h"
#include "registers/numbering_dialog.h"
#include "registers/params_dialog.h"
#include "store/trip_archive.h"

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

bool RegisterCommands::sayIfEmpty(RegisterId registerKind, bool empty)
{
    if (empty)
        host_.messages().information(emptyRegisterMessage(registerKind, registers_.params));
    return empty;
}

RegisterCommands::RegisterCommands(CommandSet &commands, Tables &tables, TF_fr &host, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , owner_(owner)
    , registers_(tables)
    , tables_(tables)
    , host_(host)
{
    commands.bind(Cmd::gur, [this] { N_gurClick(); });
    commands.bind(Cmd::svod, [this] { N_svodClick(); });
    commands.bind(Cmd::kwithout, [this] { N_kwithoutClick(); });
    commands.bind(Cmd::nomer, [this] { N_nomerClick(); });
    registers_.attach(host);
    for (Cmd id : {Cmd::gur, Cmd::svod, Cmd::kwithout, Cmd::nomer})
        commands_.setAvailable(id, true);
    report::setExtraSave(numbering_.rep_nomer, u"Excel"_s, u"Сохранить в Excel..."_s, [this](QWidget *preview) {
        exportWithDialog(preview, host_.messages(), numberingTable(numbering_.check()),
                         u"Нумерация удостоверений %1"_s.arg(numbering_.check().year));
    });
}

bool RegisterCommands::askParams(RegisterId registerKind)
{
    registers_.params.RegisterKind = registerKind;
    // The archive's years offered are those of the copy read; a shared base's archive that could
    // not be read from the server is told after the register, with the register's other problems.
    QString unread;
    registers_.params.ArchiveYears = tripArchiveYears(tables_.archiveBaseDir(&unread));
    registers_.params.ArchiveProblems.clear();
    if (!unread.isEmpty())
        registers_.params.ArchiveProblems << unread;
    TF_rep dialog(registers_.params, owner_);
    return dialog.exec() == QDialog::Accepted;
}

void RegisterCommands::reportArchiveProblems()
{
    for (const QString &p : std::as_const(registers_.params.ArchiveProblems))
        host_.messages().warning(p);
    registers_.params.ArchiveProblems.clear();
}

void RegisterCommands::N_gurClick()
{
    if (!askParams(RegisterId::Journal))
        return;
    {
        BusyCursor busy;
        registers_.BuildJournal();
    }
    reportArchiveProblems();
    if (sayIfEmpty(RegisterId::Journal, registers_.journalRows().isEmpty()))
        return;
    report::show(host_.rep_gur, host_.messages(), owner_);
}

void RegisterCommands::N_svodClick()
{
    if (!askParams(RegisterId::Summary))
        return;
    {
        BusyCursor busy;
        registers_.BuildSummary();
    }
    reportArchiveProblems();
    if (sayIfEmpty(RegisterId::Summary, registers_.reestrRows().isEmpty()))
        return;
    if (registers_.params.OnlyTotals)
        report::show(host_.rep_itog, host_.messages(), owner_);
    else
        report::show(host_.rep_reestr, host_.messages(), owner_);
}

void RegisterCommands::N_kwithoutClick()
{
    if (!askParams(RegisterId::Unreported))
        return;
    {
        BusyCursor busy;
        registers_.BuildUnreported();
    }
    reportArchiveProblems();
    if (sayIfEmpty(RegisterId::Unreported, registers_.spisRows().isEmpty()))
        return;
    report::show(host_.rep_spis, host_.messages(), owner_);
}

void RegisterCommands::N_nomerClick()
{
    TF_nomer dialog(owner_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    {
        BusyCursor busy;
        numbering_.setCheck(checkNumbering(tables_, dialog.year(), host_.settings().num));
    }
    report::show(numbering_.rep_nomer, host_.messages(), owner_);
}

} // namespace trv

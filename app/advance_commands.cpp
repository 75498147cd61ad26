#include "app/advance_commands.h"

#include "app/commands.h"
#include "backup/backup_dialogs.h"
#include "exchange/export_dialog.h"
#include "exchange/register_export.h"
#include "expenses/advance_dialogs.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/view.h"
#include "registers/calendar_dialog.h"
#include "registers/params_dialog.h"
#include "registers/settlements.h"
#include "store/trip_archive.h"
#include "store/trip_list.h"
#include "templates/templates.h"

using namespace Qt::StringLiterals;

namespace trv {

AdvanceCommands::AdvanceCommands(CommandSet &commands, Tables &tables, Messages &messages, TripListView &tripList,
                                 TF_fr &host, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
    , tripList_(tripList)
    , owner_(owner)
    , host_(host)
    , rep_podotch_(std::make_unique<report::Report>(u"rep_podotch"_s, templates::resourcePath(u"rep_podotch"_s)))
{
    params_.RegisterKind = RegisterId::Journal; // a period, a year by default
    commands.bind(Cmd::kalend, [this] { N_kalendClick(); });
    commands.bind(Cmd::podotch, [this] { N_podotchClick(); });
    commands.setAvailable(Cmd::kalend, true);
    commands.setAvailable(Cmd::podotch, true);
    commands.bind(Cmd::raschet, [this] { N_raschetClick(); });
    commands.bind(Cmd::vydacha, [this] { N_vydachaClick(); });
    commands.bind(Cmd::norm, [this] { N_normClick(); });
    commands.setAvailable(Cmd::norm, true);
    updateEnabled();
}

bool AdvanceCommands::oneTripSelected() const
{
    return tripList_.selectedCount() == 1;
}

void AdvanceCommands::updateEnabled()
{
    const bool one = oneTripSelected();
    commands_.setAvailable(Cmd::raschet, one);
    commands_.setAvailable(Cmd::vydacha, one);
}

void AdvanceCommands::N_raschetClick()
{
    if (!oneTripSelected() || !tripList_.setCurrentFromSelection())
        return;
    TF_raschet dialog(tables_, messages_, tripList_.currentTrip(), &host_, owner_);
    dialog.exec();
}

void AdvanceCommands::N_vydachaClick()
{
    if (!oneTripSelected() || !tripList_.setCurrentFromSelection())
        return;
    TF_vydacha dialog(tables_, messages_, tripList_.currentTrip(), Money(), owner_);
    dialog.exec();
}

void AdvanceCommands::N_normClick()
{
    TF_norm dialog(tables_, messages_, owner_);
    dialog.exec();
}

void AdvanceCommands::N_kalendClick()
{
    TF_kalend dialog(tables_, messages_, owner_);
    dialog.exec();
}

void AdvanceCommands::N_podotchClick()
{
    // The dialog says which years of the archive the period reaches; a shared base's archive that
    // could not be read is told after the register, with the archive files it could not read.
    QString unread;
    params_.ArchiveYears = tripArchiveYears(tables_.archiveBaseDir(&unread));
    QStringList problems;
    if (!unread.isEmpty())
        problems << unread;
    {
        TF_rep dialog(params_, owner_);
        dialog.setWindowTitle(u"Расчеты с подотчетными лицами"_s);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    std::optional<SettlementRegister> reg;
    {
        BusyCursor busy;
        reg.emplace(tables_, dateFromDayCount(params_.PeriodFrom), dateFromDayCount(params_.PeriodTo), today());
    }
    for (const QString &p : reg->archiveProblems())
        if (!problems.contains(p))
            problems << p;
    for (const QString &p : std::as_const(problems))
        messages_.warning(p);
    rep_podotch_->setValueProvider(reg->valueProvider());
    rep_podotch_->setDataset(SettlementRegister::datasetName(), reg->dataset());
    report::setExtraSave(*rep_podotch_, u"Excel"_s, u"Сохранить в Excel..."_s, [this, &reg](QWidget *preview) {
        exportWithDialog(preview, messages_, settlementsTable(*reg), u"Расчеты с подотчетными лицами"_s);
    });
    report::show(*rep_podotch_, messages_, owner_);
    rep_podotch_->setValueProvider({});
    rep_podotch_->setDataset(SettlementRegister::datasetName(), {});
    rep_podotch_->setExtraSave(nullptr);
}

} // namespace trv

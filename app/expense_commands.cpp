#include "app/expense_commands.h"

#include "app/commands.h"
#include "documents/report_host.h"
#include "expenses/expense_dialog.h"
#include "expenses/reported_sum_dialog.h"
#include "store/trip_list.h"

namespace trv {

ExpenseCommands::ExpenseCommands(CommandSet &commands, Tables &tables, Messages &messages, TripListView &tripList,
                                 TF_fr &host, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
    , owner_(owner)
    , tripList_(tripList)
    , host_(host)
{
    commands.bind(Cmd::sum, [this] { N_sumClick(); });
    commands.bind(Cmd::avans, [this] { N21Click(); });
    updateEnabled();
}

bool ExpenseCommands::oneTripSelected() const
{
    return tripList_.selectedCount() == 1;
}

void ExpenseCommands::updateEnabled()
{
    const bool one = oneTripSelected();
    commands_.setAvailable(Cmd::sum, one);
    commands_.setAvailable(Cmd::avans, one);
}

void ExpenseCommands::N_sumClick()
{
    if (!oneTripSelected() || !tripList_.setCurrentFromSelection())
        return;
    Tkom trip = tripList_.currentTrip();
    EnterReportedSum(tables_, messages_, tripList_, trip, owner_);
}

void ExpenseCommands::N21Click()
{
    if (!oneTripSelected())
        return;
    TF_avans dialog(tables_, messages_, expenses_, tripList_, host_, host_.settings(), owner_);
    dialog.exec();
}

} // namespace trv

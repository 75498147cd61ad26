#include "app/advance_commands.h"

#include "app/commands.h"
#include "expenses/advance_dialogs.h"
#include "store/trip_list.h"

namespace trv {

AdvanceCommands::AdvanceCommands(CommandSet &commands, Tables &tables, Messages &messages, TripListView &tripList,
                                 QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
    , tripList_(tripList)
    , owner_(owner)
{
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
    TF_raschet dialog(tables_, messages_, tripList_.currentTrip(), host_, owner_);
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

} // namespace trv

#include "app/document_commands.h"

#include "app/commands.h"
#include "documents/trip_documents.h"
#include "store/trip_list.h"

namespace trv {

DocumentCommands::DocumentCommands(CommandSet &commands, Tables &tables, Messages &messages, QObject *parent)
    : QObject(parent)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
{
    commands.bind(Cmd::print, [this] { N_printClick(); });
    commands.bind(Cmd::showk, [this] { N_showkClick(); });
    commands.bind(Cmd::showp, [this] { N_showpClick(); });
    commands.bind(Cmd::showsz, [this] { N_showszClick(); });
}

DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::setReportHost(TF_fr *host)
{
    documents_ = host ? std::make_unique<TripDocuments>(tables_, *host, messages_) : nullptr;
    updateAvailable();
}

void DocumentCommands::setTripList(TripListView *list)
{
    list_ = list;
    updateAvailable();
}

// The commands take whatever is selected when they run; a selection that does not fit a
// command makes it do nothing, so they stay enabled.
void DocumentCommands::updateAvailable()
{
    const bool ready = documents_ && list_;
    for (Cmd id : {Cmd::print, Cmd::showk, Cmd::showp, Cmd::showsz})
        commands_.setAvailable(id, ready);
}

void DocumentCommands::N_printClick()
{
    if (documents_ && list_)
        documents_->N_printClick(list_->selectedTrips());
}

void DocumentCommands::N_showkClick()
{
    if (documents_ && list_)
        documents_->N_showkClick(list_->selectedTrips());
}

void DocumentCommands::N_showpClick()
{
    if (documents_ && list_)
        documents_->N_showpClick(list_->selectedTrips());
}

void DocumentCommands::N_showszClick()
{
    if (documents_ && list_)
        documents_->N_showszClick(list_->selectedTrips());
}

} // namespace trv

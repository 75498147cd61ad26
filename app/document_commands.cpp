#include "app/document_commands.h"

#include "app/commands.h"
#include "documents/trip_documents.h"
#include "store/trip_list.h"

#include <QWidget>

namespace trv {

DocumentCommands::DocumentCommands(CommandSet &commands, Tables &tables, Messages &messages, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , tables_(tables)
    , messages_(messages)
    , owner_(owner)
{
    // Each command hands the selected trips to its document.
    const struct
    {
        Cmd id;
        bool (TripDocuments::*run)(const QList<Tkom> &);
    } bindings[] = {{Cmd::print, &TripDocuments::N_printClick},
                    {Cmd::showk, &TripDocuments::N_showkClick},
                    {Cmd::showp, &TripDocuments::N_showpClick},
                    {Cmd::showsz, &TripDocuments::N_showszClick}};
    for (const auto &b : bindings) {
        commands.bind(b.id, [this, run = b.run] {
            if (documents_ && list_)
                (documents_.get()->*run)(list_->selectedTrips());
        });
    }
}

DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::setReportHost(TF_fr *host)
{
    documents_ = host ? std::make_unique<TripDocuments>(tables_, *host, messages_, owner_) : nullptr;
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

} // namespace trv

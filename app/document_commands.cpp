#include "app/document_commands.h"

#include "app/commands.h"
#include "documents/trip_documents.h"
#include "store/trip_list.h"

#include <QWidget>

namespace trv {

DocumentCommands::DocumentCommands(CommandSet &commands, Tables &tables, Messages &messages, TF_fr &host,
                                   TripListView &list, QWidget *owner)
    : QObject(owner)
    , documents_(std::make_unique<TripDocuments>(tables, host, messages, owner))
{
    // Each command hands the selected trips to its document. The commands take whatever is
    // selected when they run; a selection that does not fit a command makes it do nothing, so
    // they stay enabled.
    const struct
    {
        Cmd id;
        bool (TripDocuments::*run)(const QList<Tkom> &);
    } bindings[] = {{Cmd::print, &TripDocuments::N_printClick},
                    {Cmd::showk, &TripDocuments::N_showkClick},
                    {Cmd::showp, &TripDocuments::N_showpClick},
                    {Cmd::showsz, &TripDocuments::N_showszClick}};
    for (const auto &b : bindings) {
        commands.bind(b.id, [this, &list, run = b.run] { (documents_.get()->*run)(list.selectedTrips()); });
        commands.setAvailable(b.id, true);
    }
}

DocumentCommands::~DocumentCommands() = default;

} // namespace trv

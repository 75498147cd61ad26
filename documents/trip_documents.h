#pragma once
// The documents of the selected trips: the travel certificate and the order of each trip
// printed in one run, the certificate, the order(s) and the service assignment shown in the
// preview. The commands take the selected trips in list order; they write nothing back.
#include "documents/report_host.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QList>

class QPrinter;
class QWidget;

namespace trv {

class Messages;

class TripDocuments
{
public:
    // `owner` owns the previews.
    TripDocuments(Tables &tables, TF_fr &host, Messages &messages, QWidget *owner);

    // The printer the print command uses; nullptr (the default) is the current system printer.
    void setPrinter(QPrinter *printer) { printer_ = printer; }

    // Prints, straight to the printer and without a dialog, the certificate and the order of
    // every selected trip: certificate, order, certificate, order ... in list order; under
    // use_9a with several trips, every certificate first, then the orders as group_orders makes
    // them. The pages go to the printer as one job, so a printer problem is told once, and
    // with no printer at all nothing is sent. Gives whether the job was printed (true when
    // nothing was selected).
    bool N_printClick(const QList<Tkom> &selected);
    // The certificate of the one selected trip in the preview; any other selection shows nothing.
    bool N_showkClick(const QList<Tkom> &selected);
    // The order of the one selected trip; under use_9a the orders of all selected trips, grouped,
    // one preview after another.
    bool N_showpClick(const QList<Tkom> &selected);
    // The service assignment of the one selected trip; any other selection shows nothing.
    bool N_showszClick(const QList<Tkom> &selected);

private:
    Tables &tables_;
    TF_fr &host_;
    Messages &messages_;
    QWidget *owner_;
    QPrinter *printer_ = nullptr;
};

} // namespace trv

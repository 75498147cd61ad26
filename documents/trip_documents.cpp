#include "documents/trip_documents.h"

#include "documents/group_orders.h"
#include "documents/trip_values.h"
#include "platform/messages.h"
#include "platform/report/print.h"
#include "platform/report/report.h"
#include "platform/report/view.h"

namespace trv {

TripDocuments::TripDocuments(Tables &tables, TF_fr &host, Messages &messages, QWidget *owner)
    : tables_(tables)
    , host_(host)
    , messages_(messages)
    , owner_(owner)
{
}

bool TripDocuments::N_printClick(const QList<Tkom> &selected)
{
    if (selected.isEmpty())
        return true;
    report::PreparedReport job;
    QString error;
    // Prepares a component and appends its pages to the job.
    auto add = [&](report::Report &component) {
        if (!component.prepare()) {
            error = component.lastError();
            return false;
        }
        job.pages += component.prepared().pages;
        return true;
    };
    auto certificate = [&](const Tkom &trip) {
        host_.for_certificate = true;
        fill_trip_values(tables_, trip, host_.datkp);
        const bool ok = add(host_.rep_kom);
        host_.for_certificate = false;
        return ok;
    };

    bool ok = true;
    if (host_.settings().use_9a && selected.size() > 1) {
        for (const Tkom &trip : selected)
            if (!(ok = certificate(trip)))
                break;
        if (ok)
            ok = group_orders(host_, tables_, selected, add);
    } else {
        for (const Tkom &trip : selected) {
            if (!(ok = certificate(trip)))
                break;
            fill_trip_values(tables_, trip, host_.datkp);
            if (!(ok = add(host_.rep_pr)))
                break;
        }
    }
    host_.for_certificate = false;
    if (ok) {
        job.name = host_.rep_kom.templateName();
        ok = report::printPrepared(job, printer_, &error);
    }
    if (!ok)
        messages_.error(error);
    return ok;
}

bool TripDocuments::N_showkClick(const QList<Tkom> &selected)
{
    if (selected.size() != 1)
        return false;
    host_.for_certificate = true;
    fill_trip_values(tables_, selected.first(), host_.datkp);
    return report::show(host_.rep_kom, messages_, owner_);
}

bool TripDocuments::N_showpClick(const QList<Tkom> &selected)
{
    if (selected.isEmpty())
        return false;
    if (host_.settings().use_9a) {
        host_.for_certificate = false;
        return group_orders(host_, tables_, selected,
                            [this](report::Report &component) { return report::show(component, messages_, owner_); });
    }
    if (selected.size() != 1)
        return false;
    host_.for_certificate = false;
    fill_trip_values(tables_, selected.first(), host_.datkp);
    return report::show(host_.rep_pr, messages_, owner_);
}

bool TripDocuments::N_showszClick(const QList<Tkom> &selected)
{
    if (selected.size() != 1)
        return false;
    fill_sz_values(tables_, selected.first(), host_.datkp);
    return report::show(host_.rep_szvar, messages_, owner_);
}

} // namespace trv

#include "app/exchange_commands.h"

#include "app/commands.h"
#include "app/pick_lists.h"
#include "app/trip_list.h"
#include "documents/report_host.h"
#include "documents/trip_documents.h"
#include "exchange/archived_trip_dialog.h"
#include "exchange/export_dialog.h"
#include "exchange/find_dialog.h"
#include "exchange/import_dialog.h"
#include "exchange/register_export.h"
#include "platform/messages.h"
#include "platform/report/view.h"
#include "store/trip_list.h"

#include <QDate>
#include <QDateEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace trv {

ExchangeCommands::ExchangeCommands(CommandSet &commands, Tables &tables, Messages &messages, QDateEdit *DTP3,
                                   TripList *LV2, TripListView &list, PickLists &pickLists, TF_fr &host,
                                   const Registers &registers, TripDocuments &documents, QWidget *owner)
    : QObject(owner)
    , tables_(tables)
    , messages_(messages)
    , DTP3_(DTP3)
    , LV2_(LV2)
    , pickLists_(pickLists)
    , owner_(owner)
    , list_(list)
    , documents_(documents)
{
    commands.bind(Cmd::find, [this] { N_findClick(); });
    commands.bind(Cmd::exportList, [this] { N_exportClick(); });
    commands.bind(Cmd::importRef, [this] { N_importClick(); });
    for (Cmd id : {Cmd::find, Cmd::exportList, Cmd::importRef})
        commands.setAvailable(id, true);
    const QString text = u"Excel"_s;
    const QString hint = u"Сохранить в Excel..."_s;
    auto save = [this, &registers](ExportTable (*table)(const Registers &), const QString &name) {
        return [this, &registers, table, name](QWidget *preview) {
            exportWithDialog(preview, messages_, table(registers), name);
        };
    };
    report::setExtraSave(host.rep_gur, text, hint, save(journalTable, u"Журнал командировок"_s));
    report::setExtraSave(host.rep_reestr, text, hint,
                         save(summaryTable, u"Отчетные данные по командировочным расходам"_s));
    report::setExtraSave(host.rep_itog, text, hint,
                         save(summaryTable, u"Сводные данные по командировочным расходам"_s));
    report::setExtraSave(host.rep_spis, text, hint, save(unreportedTable, u"Командировки без отчета"_s));
}

void ExchangeCommands::showTrip(const Tkom &trip)
{
    QTreeWidgetItem *item = LV2_->findRow(trip.fiokr.str(), trip.datn);
    if (!item) {
        if (showDay)
            showDay(dateFromDayCount(trip.datn));
        else
            DTP3_->setDate(dateFromDayCount(trip.datn));
        item = LV2_->findRow(trip.fiokr.str(), trip.datn);
    }
    if (!item)
        return;
    LV2_->selectOnly(item);
    LV2_->setFocus();
}

void ExchangeCommands::showArchivedTrip(const Tkom &trip)
{
    auto print = [this](bool (TripDocuments::*command)(const QList<Tkom> &)) {
        return [this, command](const QList<Tkom> &trips) { (documents_.*command)(trips); };
    };
    TF_archkom dialog(trip, print(&TripDocuments::N_showkClick), print(&TripDocuments::N_showpClick),
                      print(&TripDocuments::N_showszClick), owner_);
    dialog.exec();
}

void ExchangeCommands::N_findClick()
{
    TF_find dialog(tables_, messages_, owner_);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    if (dialog.chosenIsArchived())
        showArchivedTrip(*dialog.chosen());
    else
        showTrip(*dialog.chosen());
}

void ExchangeCommands::N_exportClick()
{
    const QList<Tkom> trips = list_.allTrips();
    if (trips.isEmpty()) {
        messages_.information(u"В списке нет командировок."_s);
        return;
    }
    const DayRange &shown = LV2_->shownRange();
    QString name = u"Командировки "_s + shown.from.toString(u"dd.MM.yyyy"_s);
    if (shown.to != shown.from)
        name += u'-' + shown.to.toString(u"dd.MM.yyyy"_s);
    exportWithDialog(owner_, messages_, tripListTable(trips, toDayCount(shown.from), toDayCount(shown.to)), name);
}

void ExchangeCommands::N_importClick()
{
    const PickLists::Deferral shownWhenClosed(pickLists_);
    TF_import dialog(tables_, messages_, owner_);
    dialog.exec();
    if (dialog.result() == QDialog::Accepted && dialog.plan() && say)
        say(importDoneText(*dialog.plan(), dialog.written()));
}

} // namespace trv

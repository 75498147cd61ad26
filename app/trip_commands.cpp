#include "app/trip_commands.h"

#include "app/commands.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "app/trip_rules.h"
#include "platform/messages.h"
#include "store/advances.h"
#include "store/tables.h"

using namespace Qt::StringLiterals;

namespace trv {

TripSelectionNeed selectionNeed(Cmd id)
{
    switch (id) {
    case Cmd::kor:
    case Cmd::del:
    case Cmd::showk:  // the certificate and the service assignment show one trip
    case Cmd::showsz: //
    case Cmd::avans:  // the reported sum and the advance report work on one trip
    case Cmd::sum:
        return TripSelectionNeed::ExactlyOne;
    case Cmd::showp: // a group order takes several
    case Cmd::print:
        return TripSelectionNeed::AtLeastOne;
    default:
        return TripSelectionNeed::None;
    }
}

TripListCommands::TripListCommands(CommandSet &commands, TripList &LV2, TripEditor &editor, Tables &tables,
                                   Messages &messages, QObject *parent)
    : QObject(parent)
    , commands_(commands)
    , LV2_(LV2)
    , editor_(editor)
    , tables_(tables)
    , messages_(messages)
{
    commands.bind(Cmd::kor, [this] { N_korClick(); });
    commands.bind(Cmd::del, [this] { N_delClick(); });
    commands.bind(Cmd::selectall, [this] { N_selectallClick(); });
    connect(&LV2_, &TripList::selectionCountChanged, this, &TripListCommands::updateEnabled);
    for (Cmd id : {Cmd::kor, Cmd::del, Cmd::selectall})
        follow(id);
}

void TripListCommands::follow(Cmd id)
{
    // A command may be followed repeatedly, as when the report host is set again; it is listed
    // once.
    if (!followed_.contains(id))
        followed_.append(id);
    // Applied at once, since the next selection change may be far off.
    commands_.setAvailable(id, allowsSelection(selectionNeed(id), LV2_.selectedCount()));
}

void TripListCommands::updateEnabled()
{
    const int selected = LV2_.selectedCount();
    for (Cmd id : followed_)
        commands_.setAvailable(id, allowsSelection(selectionNeed(id), selected));
}

void TripListCommands::N_korClick()
{
    const QList<QTreeWidgetItem *> rows = LV2_.selectedRows();
    if (rows.size() != 1)
        return;
    editor_.loadForCorrection(rows.first());
}

void TripListCommands::N_delClick()
{
    const QList<QTreeWidgetItem *> rows = LV2_.selectedRows();
    if (rows.size() != 1)
        return;
    QTreeWidgetItem *row = rows.first();
    const Tkom *trip = LV2_.tripOf(row);
    if (!trip)
        return;
    // The question names the trip, as the reference books name the entry they delete.
    if (!messages_.question(deleteTripQuestion(summarize(tripAdvances(tables_, trip->fiokr, trip->datn))) + u"\n«"_s +
                            tripTitle(*trip) + u"»"_s))
        return;
    LV2_.setCurrent(row);
    const Tkom deleted = *trip;

    MemTable &t = tables_.kbm_kom;
    if (t.indexName() != u"first"_s)
        t.setIndexName(u"first"_s);
    if (t.findKey({QVariant(deleted.datn), QVariant(deleted.fiokr.str())}))
        t.remove();
    // The advance goes with the trip, in the same change.
    const bool advancesGone = removeTripAdvanceRows(tables_, deleted.fiokr, deleted.datn);
    // The table first: a refused commit (told once by the commit failure handler) leaves the
    // trip in the table and in the list, and the editor as it was.
    if (!tables_.MarkTableChanged(TableId::Kom) || (advancesGone && !tables_.MarkTableChanged(TableId::Avans)))
        return;
    editor_.rowDeleted(row);
    LV2_.removeRow(row);
}

void TripListCommands::N_selectallClick()
{
    LV2_.setFocus();
    if (LV2_.topLevelItemCount() > 0)
        LV2_.selectAll();
}

} // namespace trv

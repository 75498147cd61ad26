#pragma once
// The commands on the rows of the trip list: "Корректировать" (N_korClick), "Удалить"
// (N_delClick) and "Выбрать все командировки" (N_selectallClick), and the one place where the
// enabled state of every trip command follows the selection of the trip list.
#include "app/trip_rules.h"

#include <QList>
#include <QObject>

namespace trv {

enum class Cmd;
class CommandSet;
class Messages;
class Tables;
class TripEditor;
class TripList;

// What a trip command needs selected: correcting, deleting, the certificate, the service
// assignment, the reported sum and the advance report exactly one row; the order and printing
// at least one; the rest nothing.
TripSelectionNeed selectionNeed(Cmd id);

class TripListCommands : public QObject
{
    Q_OBJECT
public:
    TripListCommands(CommandSet &commands, TripList &LV2, TripEditor &editor, Tables &tables, Messages &messages,
                     QObject *parent);

    // From now on `id` is enabled exactly when the selection allows it (selectionNeed). A
    // subsystem calls this once its handler for the command is bound.
    void follow(Cmd id);
    // Recomputes the enabled state of every followed command.
    void updateEnabled();

public Q_SLOTS:
    void N_korClick();
    void N_delClick();
    void N_selectallClick();

private:
    CommandSet &commands_;
    TripList &LV2_;
    TripEditor &editor_;
    Tables &tables_;
    Messages &messages_;
    QList<Cmd> followed_;
};

} // namespace trv

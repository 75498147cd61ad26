#pragma once
// The expense commands of the main window: the reported sum of a trip (N_sumClick) and the
// expense list with the advance report (N21Click). The handler owns the run-wide expense list,
// which outlives every opening of the expense dialog.
#include "expenses/expense_list.h"

#include <QObject>

class QWidget;

namespace trv {

class CommandSet;
class Messages;
class TF_fr;
class Tables;
class TripListView;

class ExpenseCommands : public QObject
{
    Q_OBJECT
public:
    // The commands work on the trip selected in `tripList` and are enabled while exactly one
    // trip is selected; the advance report prints through `host`.
    ExpenseCommands(CommandSet &commands, Tables &tables, Messages &messages, TripListView &tripList, TF_fr &host,
                    QWidget *owner);

    ExpenseList &expenses() { return expenses_; }

public Q_SLOTS:
    // Recomputes the enabled state of both commands (after the selection of the trip list changed).
    void updateEnabled();
    void N_sumClick();
    void N21Click();

private:
    bool oneTripSelected() const;

    CommandSet &commands_;
    Tables &tables_;
    Messages &messages_;
    QWidget *owner_;
    TripListView &tripList_;
    TF_fr &host_;
    ExpenseList expenses_;
};

} // namespace trv

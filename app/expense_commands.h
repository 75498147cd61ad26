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
    ExpenseCommands(CommandSet &commands, Tables &tables, Messages &messages, QWidget *owner);

    // The trip list and the report host, once they exist; the commands are enabled while
    // exactly one trip is selected.
    void setTripList(TripListView *tripList);
    void setReportHost(TF_fr *host);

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
    TripListView *tripList_ = nullptr;
    TF_fr *host_ = nullptr;
    ExpenseList expenses_;
};

} // namespace trv

#pragma once
// The money side of a trip in the main window: the advance estimate (N_raschetClick) and the
// advance issued (N_vydachaClick) of the one selected trip, and the per-diem norms
// (N_normClick), the production calendar (N_kalendClick) and the register «Расчеты с подотчетными
// лицами» (N_podotchClick).
#include "platform/report/report.h"
#include "registers/register_params.h"

#include <QObject>

#include <memory>

class QWidget;

namespace trv {

class CommandSet;
class Messages;
class TF_fr;
class Tables;
class TripListView;

class AdvanceCommands : public QObject
{
    Q_OBJECT
public:
    // The estimate prints through `host`.
    AdvanceCommands(CommandSet &commands, Tables &tables, Messages &messages, TripListView &tripList, TF_fr &host,
                    QWidget *owner);

public Q_SLOTS:
    // Recomputes the enabled state (after the selection of the trip list changed).
    void updateEnabled();
    void N_raschetClick();
    void N_vydachaClick();
    void N_normClick();
    void N_kalendClick();
    void N_podotchClick();

    // The register's component, for tests.
    report::Report &rep_podotch() { return *rep_podotch_; }

private:
    bool oneTripSelected() const;

    CommandSet &commands_;
    Tables &tables_;
    Messages &messages_;
    TripListView &tripList_;
    QWidget *owner_;
    TF_fr &host_;
    RegisterParams params_;
    std::unique_ptr<report::Report> rep_podotch_;
};

} // namespace trv

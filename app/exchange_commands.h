#pragma once
// The exchange commands of the main window: "Найти командировки..." (menu "Командировки",
// Ctrl+F, toolbar), "Сохранить в Excel..." of the trip list (menu and pop-up), "Импорт
// справочника..." (menu "Справочники"), and the "Excel" save of the registers' previews.
#include <QList>
#include <QObject>

#include <functional>

class QDateEdit;
class QTreeWidget;
class QWidget;

namespace trv {

class CommandSet;
class Messages;
class PickLists;
class Registers;
class TF_fr;
class Tables;
class TripListView;
struct Tkom;

class ExchangeCommands : public QObject
{
    Q_OBJECT
public:
    // DTP3 and LV2: the list date and the trip list, where a found trip is shown; list: the
    // same trip list in trips (its export); pickLists: what shows the reference books, which
    // follows an import when its dialog has closed.
    ExchangeCommands(CommandSet &commands, Tables &tables, Messages &messages, QDateEdit *DTP3, QTreeWidget *LV2,
                     TripListView &list, PickLists &pickLists, QWidget *owner);

    // The registers' previews get their "Excel" save.
    void setReportHost(TF_fr *host, const Registers &registers);

    // Shows the trip in the main window: the list date set to its day, its row selected.
    void showTrip(const Tkom &trip);
    // The documents of one trip (certificate, order, service assignment) for a found trip of
    // the archive, which is shown read-only in TF_archkom instead of in the trip list.
    using PrintTrips = std::function<void(const QList<Tkom> &trips)>;
    void setArchivedTripPrinting(PrintTrips certificate, PrintTrips order, PrintTrips assignment);
    void showArchivedTrip(const Tkom &trip);

    // Where what an import loaded is said (the main window's status bar).
    std::function<void(const QString &)> say;

public Q_SLOTS:
    void N_findClick();
    void N_exportClick();
    void N_importClick();

private:
    Tables &tables_;
    Messages &messages_;
    QDateEdit *DTP3_;
    QTreeWidget *LV2_;
    PickLists &pickLists_;
    QWidget *owner_;
    TripListView &list_;
    PrintTrips certificate_, order_, assignment_;
};

} // namespace trv

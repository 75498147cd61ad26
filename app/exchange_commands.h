#pragma once
// The exchange commands of the main window: "Найти командировки..." (menu "Командировки",
// Ctrl+F, toolbar), "Сохранить в Excel..." of the trip list (menu and pop-up), "Импорт
// справочника..." (menu "Справочники"), and the "Excel" save of the registers' previews.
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
class TripDocuments;
class TripList;
class TripListView;
struct Tkom;

class ExchangeCommands : public QObject
{
    Q_OBJECT
public:
    // DTP3 and LV2: the list date and the trip list, where a found trip is shown; list: the
    // same trip list in trips (its export, titled by the days it shows); pickLists: what shows the reference books,
    // which follows an import when its dialog has closed. The host's register previews get their "Excel" save of
    // `registers`; a found trip of the archive prints through `documents`.
    ExchangeCommands(CommandSet &commands, Tables &tables, Messages &messages, QDateEdit *DTP3, TripList *LV2,
                     TripListView &list, PickLists &pickLists, TF_fr &host, const Registers &registers,
                     TripDocuments &documents, QWidget *owner);

    // Shows the trip in the main window, its row selected: in the list as it is when the list
    // shows it (a period), else on its day (showDay).
    void showTrip(const Tkom &trip);
    // A found trip of the archive, shown read-only in TF_archkom instead of in the trip list,
    // with its documents (certificate, order, service assignment).
    void showArchivedTrip(const Tkom &trip);

    // Where what an import loaded is said (the main window's status bar).
    std::function<void(const QString &)> say;
    // Shows the trips of one day in the trip list (the list date set to it).
    std::function<void(QDate)> showDay;

public Q_SLOTS:
    void N_findClick();
    void N_exportClick();
    void N_importClick();

private:
    Tables &tables_;
    Messages &messages_;
    QDateEdit *DTP3_;
    TripList *LV2_;
    PickLists &pickLists_;
    QWidget *owner_;
    TripListView &list_;
    TripDocuments &documents_;
};

} // namespace trv

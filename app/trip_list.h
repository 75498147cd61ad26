#pragma once
// LV2, the trip list of the main window: the trips of all employees that start on the day of
// the list date, or in the period chosen above the list, with the records they carry. It owns
// the records of one filling (the sorted list of the shown days and the trips added since),
// knows the trip being worked on (CurrentTrip and its row CurrentTripItem) and answers the
// subsystems in trips through TripListView.
//
// It follows the trips table's announcements (store/table_changes.h), whoever changed it: this
// clerk's commands (which update their rows themselves), another clerk on a shared base, a
// restore, a refused commit's put-back rows. The rows are brought in line with the table once
// the event that announced the change is done, in place: a row whose trip is still there stays
// (selected, current, being corrected, where it was), a trip gone loses its row, a trip new in
// the shown days gets one.
#include "app/trip_rules.h"
#include "store/sort_list.h"
#include "store/table_changes.h"
#include "store/trip_list.h"

#include <QDate>
#include <QTreeWidget>

#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;

namespace trv {

class Tables;

class TripList : public QTreeWidget, public TripListView, public TableListener
{
    Q_OBJECT
public:
    enum Column {
        ColFiokr = TripColFiokr,
        ColDatn = TripColDatn,
        ColDatk = TripColDatk,
        ColPlace = TripColPlace,
        ColSum = TripColSum,
        ColDatot = TripColDatot,
        ColNomk = TripColNomk,
        ColumnCount
    };

    // Listens to the tables' announcements from now until stopFollowing() or its end.
    TripList(Tables &tables, QWidget *parent = nullptr);
    ~TripList() override;
    // No more announcements: for an owner whose tables go before the list.
    void stopFollowing();

    // Lists the trips starting on `day`, ordered by the trip order; forgets CurrentTrip and
    // CurrentTripItem and discards the records of the previous filling. Emits refilled().
    void FillTripList(QDate day);
    // The same for the trips starting in `range` (`period` names the choice that gave it): the
    // walk through the index "first" starts at the first day and stops after the last.
    void FillTripList(TripListPeriod period, const DayRange &range);
    // What the last filling showed.
    TripListPeriod shownPeriod() const { return period_; }
    const DayRange &shownRange() const { return range_; }

    // Brings the rows in line with the trips table now (what an announcement does once its
    // event is done): rows whose trip is there get its values, rows whose trip is gone go, trips
    // of the shown days without a row get one; rows outside the shown days (a trip stored or
    // moved there by a command) stay while their trip is there. Selection, the current row and
    // the rows' order (the trip order, or the column sorted by) are kept. Emits rowRemoved()
    // for each row it takes away, never refilled().
    void followTable();

    // A new trip: its record joins the records and its row is appended at the end, whatever day
    // the list shows; a trip that has its row already (following the table came first) keeps
    // it. Gives the row.
    QTreeWidgetItem *addTrip(const Tkom &trip);
    // The row of the trip (fiokr, datn), or null.
    QTreeWidgetItem *findRow(const QString &fiokr, DayCount datn) const;
    // Makes a row the only selected one and the current one, and brings it into view.
    void selectOnly(QTreeWidgetItem *item);
    // The record a row carries (null for a row that is not a trip row).
    Tkom *tripOf(const QTreeWidgetItem *item) const;
    // Puts `trip` into the row's record and rewrites the row's cells.
    void rewriteRow(QTreeWidgetItem *item, const Tkom &trip);
    // Takes the row out of the list; its record stays until the next filling.
    void removeRow(QTreeWidgetItem *item);
    // The selected rows, top to bottom.
    QList<QTreeWidgetItem *> selectedRows() const;

    // Sorts the rows by a column as a click on its head does: ascending, or the other way when
    // the list is already sorted by it. The next filling brings the trip order back.
    void sortByColumn(int column);
    // The column the rows are sorted by (-1: the trip order) and its direction.
    int sortedBy() const { return sortedBy_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // The widths of the columns as the clerk left them (0 for the column that fills the rest),
    // and putting them back; a list of another length is ignored.
    QList<int> columnWidths() const;
    void setColumnWidths(const QList<int> &widths);

    // CurrentTrip and CurrentTripItem: the trip and row being worked on.
    Tkom *CurrentTrip() const { return current_; }
    QTreeWidgetItem *CurrentTripItem() const { return currentItem_; }
    void setCurrent(QTreeWidgetItem *item);
    void forgetCurrent();
    void forgetCurrentItem() { currentItem_ = nullptr; }

    // TripListView
    int rowCount() const override;
    int selectedCount() const override;
    QList<Tkom> selectedTrips() const override;
    QList<Tkom> allTrips() const override;
    bool setCurrentFromSelection() override;
    bool hasCurrentTrip() const override { return current_ != nullptr; }
    const Tkom &currentTrip() const override;
    void rewriteCurrent(const Tkom &trip) override;

    // The advice the empty list shows: while the base holds no trip at all, where to begin;
    // otherwise which days it shows and how to see others. Empty while rows are shown.
    QString emptyHint() const;

Q_SIGNALS:
    // The list was filled anew (correction ends with it).
    void refilled();
    // Following the table, the row is about to go (its trip is no longer there).
    void rowRemoved(QTreeWidgetItem *row);
    // The number of selected rows may have changed.
    void selectionCountChanged(int selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tableChanged(TableId id) override;
    void setRowCells(QTreeWidgetItem *item, const Tkom &trip);
    void resetSorting();
    QTreeWidgetItem *newRow(const Tkom &trip);

    Tables &tables_;
    std::vector<std::unique_ptr<Tkom>> records_; // the records of this filling
    TSortList day_;                              // the day's records in the trip order
    Tkom *current_ = nullptr;
    QTreeWidgetItem *currentItem_ = nullptr;
    int sortedBy_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    TripListPeriod period_ = TripListPeriod::Day;
    DayRange range_;
    bool following_ = false;
    bool followDue_ = false;
};

// The choice above the trip list: "на дату" (the toolbar's date) or a period, with the two
// dates of a typed period and the days shown.
class TripPeriodBar : public QWidget
{
    Q_OBJECT
public:
    explicit TripPeriodBar(QWidget *parent = nullptr);

    TripListPeriod period() const;
    QDate typedFrom() const;
    QDate typedTo() const;
    // Puts a choice in without changed(); invalid dates leave the typed ones as they are.
    void setChoice(TripListPeriod period, QDate from = QDate(), QDate to = QDate());
    // Says which days the list shows.
    void showRange(const DayRange &range);

    QComboBox *CB_period = nullptr;
    QDateEdit *DTP4 = nullptr; // the typed period's first day
    QDateEdit *DTP5 = nullptr; // and its last
    QLabel *Lab_period = nullptr;

Q_SIGNALS:
    // The clerk chose another period or typed another date of it.
    void changed();

private:
    void updateTypedFields();
    bool quiet_ = false;
};

} // namespace trv

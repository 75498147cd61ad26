#pragma once
// LV2, the trip list of the main window: the trips of all employees that start on the day of
// the list date, with the records they carry. It owns the records of one filling (the day's
// sorted list and the trips added since), knows the trip being worked on (CurrentTrip and its
// row CurrentTripItem) and answers the subsystems in trips through TripListView.
#include "store/sort_list.h"
#include "store/trip_list.h"

#include <QDate>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace trv {

class Tables;

class TripList : public QTreeWidget, public TripListView
{
    Q_OBJECT
public:
    enum Column { ColFiokr, ColDatn, ColDatk, ColPlace, ColSum, ColDatot, ColNomk, ColumnCount };

    TripList(Tables &tables, QWidget *parent = nullptr);
    ~TripList() override;

    // Lists the trips starting on `day`, ordered by the trip order; forgets CurrentTrip and
    // CurrentTripItem and discards the records of the previous filling. Emits refilled().
    void FillTripList(QDate day);

    // A new trip: its record joins the day's records and its row is appended at the end,
    // whatever day the list shows. Gives the row.
    QTreeWidgetItem *addTrip(const Tkom &trip);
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

    // The advice the empty list shows while the base holds no trip at all; empty otherwise.
    QString emptyHint() const;

Q_SIGNALS:
    // The list was filled anew (correction ends with it).
    void refilled();
    // The number of selected rows may have changed.
    void selectionCountChanged(int selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setRowCells(QTreeWidgetItem *item, const Tkom &trip);
    void resetSorting();

    Tables &tables_;
    std::vector<std::unique_ptr<Tkom>> records_; // the records of this filling
    TSortList day_;                              // the day's records in the trip order
    Tkom *current_ = nullptr;
    QTreeWidgetItem *currentItem_ = nullptr;
    int sortedBy_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace trv

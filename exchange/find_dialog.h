#pragma once
// TF_find, "Поиск командировок": filters (employee, place or organisation, period of the start
// date, reported sum, certificate number, «включая архив»: the archive of old trips too) and the
// trips found, by start date and name, or by the column whose head the clerk clicked (a second
// click the other way; kept for the next search). A double-click or Enter on a trip chooses it
// and closes the dialog; the found trips can be saved to Excel or CSV, in the order shown.
#include "exchange/trip_search.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace trv {

class Messages;

// The found trips as rows with the trip list's columns and the start date.
class FoundTripsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // `archived`: one flag per trip, true for a trip of the archive of old trips (shown in
    // italics); empty: none is.
    void setTrips(QList<Tkom> trips, QList<bool> archived = {});
    const QList<Tkom> &trips() const { return trips_; }
    bool isArchived(int row) const { return archived_.value(row, false); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // By the values of a column, as the main window's trip list sorts (compareTripsByColumn);
    // column -1: the order the trips were given in.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QList<Tkom> trips_;
    QList<bool> archived_;
    QList<int> given_; // each trip's place in the order given
};

class TF_find : public QDialog
{
    Q_OBJECT
public:
    TF_find(Tables &tables, Messages &messages, QWidget *parent = nullptr);

    // The filters as the fields stand.
    TripFilter filter() const;
    // "Найти": walks the trips table; an empty result says so.
    void search();
    // The trip chosen with a double-click or Enter (the dialog is accepted then).
    const std::optional<Tkom> &chosen() const { return chosen_; }
    // The chosen trip is one of the archive: it is only shown and printed, never corrected.
    bool chosenIsArchived() const { return chosenArchived_; }
    const FoundTripsModel &found() const { return model_; }
    void choose(int row);
    void saveToExcel();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    Tables &tables_;
    Messages &messages_;
    QLineEdit *Edit_fio_;
    QLineEdit *Edit_place_;
    QCheckBox *CB_from_;
    QDateEdit *DTP_from_;
    QCheckBox *CB_to_;
    QDateEdit *DTP_to_;
    QComboBox *CB_status_;
    QLineEdit *Edit_nomk_;
    QCheckBox *CB_arch_;
    QTableView *LV_found_;
    QLabel *Lab_count_;
    QPushButton *Btn_excel_;
    FoundTripsModel model_;
    std::optional<Tkom> chosen_;
    bool chosenArchived_ = false;
};

// "Командировки, отвечающие условиям поиска, не найдены."
QString nothingFoundMessage();

} // namespace trv

#pragma once
// TF_avans, "Формирование данных для авансового отчета": the typical expenses of kbm_rash on the
// left, the current expense list on the right, the fields of one document above them, and the
// print button of the advance report.
#include "expenses/expense_list.h"
#include "store/trip.h"

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QDateEdit;
class QLabel;
class QToolButton;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trv {

class Messages;
class TF_fr;
class Tables;
class TripListView;
struct Settings;

// A sum in rubles with at most two decimals; either "," or "." is taken as the decimal mark.
class CurrencyEdit : public QLineEdit
{
public:
    explicit CurrencyEdit(QWidget *parent);
    Money value() const; // 0 when empty
    void setValue(Money m);
};

class TF_avans : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 26;

    // Everything the dialog works on is handed in: the tables (kbm_rash, and the trips table
    // through the reported sum), the run-wide expense list, the trip list whose selected row
    // is the trip, the report host with fr_avansvar and the settings the report prints.
    TF_avans(Tables &tables, Messages &messages, ExpenseList &expenses, TripListView &tripList, TF_fr &host,
             const Settings &settings, QWidget *parent = nullptr);
    ~TF_avans() override;

    QLabel *Lab_fiokr = nullptr;
    QCheckBox *DTP_check = nullptr; // the date field's check box: unticked means no date
    QDateEdit *DTP = nullptr;
    QLineEdit *Ed_nomd = nullptr;
    QLineEdit *Ed_naim = nullptr;
    CurrencyEdit *CE_sum = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *CE_all = nullptr;
    QTreeWidget *LV_rash = nullptr;
    QTreeWidget *LV_trash = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton9 = nullptr;
    QToolButton *SpeedButton10 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QToolButton *SpeedButton11 = nullptr;
    QPushButton *Button2 = nullptr;

    // The sum field's value in ten-thousandths; setting it shows two decimals.
    Money sumField() const;
    const Tkom &currentTrip() const { return trip_; }

public Q_SLOTS:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton4Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    // Prints the advance report: reads the two numbers, brings the trip's reported sum into
    // line with the total (through TF_addsum when they differ), then shows fr_avansvar.
    void SpeedButton11Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void FormShow();
    void FillTypicalList();
    void FillPositionList();
    void fitColumns();
    void RecalcTotal();
    void showPositionRow(QTreeWidgetItem *item, const Tpos &p);
    Tpos positionFromFields(bool counted) const;
    int selectedRow(QTreeWidget *list) const;
    void LV_rashSelectItem();
    void LV_trashSelectItem();
    void LV_trashItemChanged(QTreeWidgetItem *item, int column);
    void countEdited(QLineEdit *field, const QString &what);

    Tables &tables_;
    Messages &messages_;
    ExpenseList &expenses_;
    TripListView &tripList_;
    TF_fr &host_;
    const Settings &settings_;
    Tkom trip_;
    bool filling_ = false; // rows are being rebuilt: their check boxes change nothing
};

} // namespace trv

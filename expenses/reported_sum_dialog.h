#pragma once
// TF_addsum, "Ввод отчетной суммы": the reported sum and the trip number of one trip. It changes
// the record it is given in place when the user stores, and nothing otherwise; the caller then
// runs StoreReportedSum whatever way the dialog closed.
#include "store/trip.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace trv {

class Messages;

class TF_addsum : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 30;

    TF_addsum(Tkom &trip, Messages &messages, QWidget *parent = nullptr);

    QLabel *L_fio = nullptr;
    QLabel *L_punkt = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit_sum = nullptr;
    QLineEdit *Edit_nom = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Whether the user stored the fields ("OK" or Enter) before the dialog closed.
    bool stored() const { return stored_; }

public Q_SLOTS:
    void Edit_sumChange();
    // Stores the two fields into the record and closes; a sum that does not read as a number
    // is reported and the dialog stays open.
    void Button1Click();
    void Button2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool bothFilled() const;
    // Enter in either field: store when both are filled, else go to an empty number field.
    void Edit_sumKeyDown();

    Tkom &trip_;
    Messages &messages_;
    bool stored_ = false;
};

} // namespace trv

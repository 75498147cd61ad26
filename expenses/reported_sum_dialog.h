#pragma once
// TF_addsum, "Ввод отчетной суммы": the reported sum and the trip number of one trip. It changes
// the record it is given in place when the user stores, and nothing otherwise; EnterReportedSum
// shows it and runs StoreReportedSum on storing, the dialog staying open when the write is refused.
#include "store/trip.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace trv {

class Messages;
class Tables;
class TripListView;

class TF_addsum : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 30;

    // `store` writes the record with the typed fields (false: refused and told; the dialog then
    // stays open with what was typed and the record is left as it was). Without it storing only
    // changes the record.
    using Store = std::function<bool(Tkom &typed)>;
    TF_addsum(Tkom &trip, Messages &messages, QWidget *parent = nullptr, Store store = {});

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
    // Stores the two fields into the record and closes; a sum that does not read as a number,
    // or a write that was refused, is reported and the dialog stays open.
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
    Store store_;
    bool stored_ = false;
};

// The reported-sum dialog on `trip`, modal and owned by `owner`, running StoreReportedSum when the
// user stores ("OK" or Enter): written, it closes; refused (the row gone, the server away, the
// disk full: told once), it stays open with the typed sum and number, and the trip and its row
// are as they were. Closed any other way ("Отмена", Escape, the window's frame) it leaves the
// trip, its row and its table row as they were: sum, number and report date. Gives whether the
// trip was stored.
bool EnterReportedSum(Tables &tables, Messages &messages, TripListView &tripList, Tkom &trip, QWidget *owner);

} // namespace trv

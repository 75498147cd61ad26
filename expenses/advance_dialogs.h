#pragma once
// The dialogs of a trip's money: the per-diem norms (TF_norm), the advance issued in one or more
// payments (TF_vydacha) and the advance estimate with its printed form (TF_raschet).
#include "expenses/advance_estimate.h"
#include "expenses/advance_norms.h"
#include "platform/report/report.h"
#include "store/advances.h"
#include "store/trip.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace trv {

class Messages;
class Tables;
class TF_fr;

// «Нормы командировочных расходов»: the general norms and the exceptions by destination.
// OK writes them into the norms table; Cancel leaves it.
class TF_norm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 50;
    TF_norm(Tables &tables, Messages &messages, QWidget *parent = nullptr);

    QLineEdit *Edit_sutr = nullptr; // daily allowance within Russia
    QLineEdit *Edit_sutz = nullptr; // abroad
    QLineEdit *Edit_kvr = nullptr;  // lodging a night within Russia
    QLineEdit *Edit_kvz = nullptr;  // abroad
    QCheckBox *CB_odnodn = nullptr; // a one-day trip within Russia gets the daily allowance
    QSpinBox *SE_odnodnz = nullptr; // a one-day trip abroad: percentage of the norm abroad
    QCheckBox *CB_vozvr = nullptr;  // the day of crossing back into Russia at the norm within Russia
    QCheckBox *CB_avfrom = nullptr; // the date from which advances are recorded is set
    QDateEdit *DTP_avfrom = nullptr;
    QLabel *L_avfrom = nullptr;    // what the date means, and the date in force without it
    QTreeWidget *LV_isk = nullptr; // the exceptions
    QComboBox *CB_punkt = nullptr; // an entry of the destinations book
    QComboBox *CB_zagr = nullptr;  // «по России» / «за границей»
    QLineEdit *Edit_sut = nullptr; // the exception's daily allowance
    QLineEdit *Edit_kv = nullptr;  // the exception's lodging
    QPushButton *B_add = nullptr;  // «Добавить»: adds or replaces the exception of that destination
    QPushButton *B_del = nullptr;  // «Удалить»
    QPushButton *B_ok = nullptr;
    QPushButton *B_cancel = nullptr;

    const Norms &norms() const { return norms_; }

public Q_SLOTS:
    void B_addClick();
    void B_delClick();
    void B_okClick();

private:
    void showExceptions();
    Tables &tables_;
    Messages &messages_;
    Norms norms_;
    // The norms as they were when the dialog opened (a shared base: see TF_vydacha::loaded_).
    Norms loaded_;
};

// The payments a window shows once the base's payments of the trip went from `loaded` (what the
// window loaded) to `now`: `now`, less the payments the window deleted, plus the ones it added
// (`shown` against `loaded`, a payment by its kind, sum, date and order number).
QList<Tavans> rebasePayments(const QList<Tavans> &shown, const QList<Tavans> &loaded, const QList<Tavans> &now);

// «Выдача аванса»: the payments of one trip. OK writes them into the advances table.
class TF_vydacha : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 52;
    // `proposed`: the amount the sum field starts with (the estimate's total), 0 for none.
    TF_vydacha(Tables &tables, Messages &messages, const Tkom &trip, Money proposed = {}, QWidget *parent = nullptr);

    QLabel *L_trip = nullptr;
    QTreeWidget *LV_pl = nullptr;    // the payments
    QComboBox *CB_vid = nullptr;     // what the payment is
    QDateEdit *DTP_pl = nullptr;     // its date
    QLineEdit *Edit_nomko = nullptr; // the cash order's number
    QLineEdit *Edit_sum = nullptr;   // the amount
    QPushButton *B_add = nullptr;
    QPushButton *B_del = nullptr;
    QLabel *L_itog = nullptr; // issued, spent, balance
    QPushButton *B_ok = nullptr;
    QPushButton *B_cancel = nullptr;

    const QList<Tavans> &payments() const { return payments_; }

public Q_SLOTS:
    void B_addClick();
    void B_delClick();
    void B_okClick();

private:
    void showPayments();
    // What the base holds now of the trip's payments, with the window's own additions and
    // deletions laid over it (rebasePayments); the window loaded them now.
    void reloadPayments();
    Tables &tables_;
    Messages &messages_;
    Tkom trip_;
    QList<Tavans> payments_;
    // The payments as they were when the dialog opened: on a shared base another clerk's change
    // of them that arrived meanwhile is not overwritten unseen.
    QList<Tavans> loaded_;
    Money carried_;                                     // the employee's balance from earlier trips (previousBalance)
    std::optional<DayCount> storedFrom_, recordedFrom_; // the norms' setting; the date in force
};

// «Расчет аванса»: the estimate of the selected trip, each line editable, printed as «Расчет
// аванса на командировку»; «Выдать аванс...» opens the payments with the total proposed.
class TF_raschet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 51;
    TF_raschet(Tables &tables, Messages &messages, const Tkom &trip, TF_fr *host, QWidget *parent = nullptr);

    QLabel *L_trip = nullptr;
    QComboBox *CB_mesto = nullptr; // within Russia / abroad (when no destination's norm applies)
    QLabel *L_sut = nullptr;       // the basis of each computed line
    QLabel *L_kv = nullptr;
    QLineEdit *Edit_sut = nullptr; // the lines
    QLineEdit *Edit_kv = nullptr;
    QLineEdit *Edit_pr = nullptr;
    QLineEdit *Edit_dr = nullptr;
    QLabel *L_itog = nullptr;       // the total in figures and words
    QLabel *L_srok = nullptr;       // the report's due date (and a note when the year is not known)
    QPushButton *B_print = nullptr; // «Печать...»
    QPushButton *B_vyd = nullptr;   // «Выдать аванс...»
    QPushButton *B_close = nullptr;

    // The estimate as the fields hold it; false (with the message shown) when a field is refused.
    bool readEstimate();
    const AdvanceEstimate &estimate() const { return estimate_; }
    // The printed form's component, for tests.
    report::Report &rep_raschet() { return *rep_raschet_; }

public Q_SLOTS:
    void CB_mestoChange();
    void B_printClick();
    void B_vydClick();

private:
    void showLines();
    void showTotal();
    Tables &tables_;
    Messages &messages_;
    Tkom trip_;
    TF_fr *host_;
    Norms norms_;
    AdvanceEstimate estimate_;
    std::unique_ptr<report::Report> rep_raschet_;
};

} // namespace trv

#pragma once
// The trip editor of the main window: the employee's four read-only fields, the order and
// certificate wordings with their place buttons, the period, the purpose and the topic, and
// the store button. It keeps the place lists (the destinations and organisations put into the
// order wording) and the correction state (the trip loaded by "Корректировать").
#include "app/trip_rules.h"
#include "refbooks/employee.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QTreeWidgetItem;

namespace trv {

class EmployeeList;
class Messages;
struct Settings;
class Tables;
class TripList;

class TripEditor : public QWidget
{
    Q_OBJECT
public:
    // `settings`: "auto", "num" and "cur_date" number and date new trips; the editor raises
    // "num" as it gives numbers.
    TripEditor(Tables &tables, Messages &messages, Settings &settings, Tsotr &cur_sotr, EmployeeList &employees,
               TripList &trips, QWidget *parent = nullptr);

    // Correction mode: on while a trip loaded by "Корректировать" waits to be stored.
    bool isCorrecting() const { return correcting_; }
    // What the window shows while a trip waits to be stored back: "Корректировка: " and the
    // trip; empty when no correction is under way.
    QString correctionText() const;

Q_SIGNALS:
    // Correction mode began, ended, or goes on with the same trip in a refilled list.
    void correctionChanged(const QString &text);

public:
    void endCorrection();
    // Runs `change` (another clerk's changes applied, the base read again after a restore or a
    // reconnection), keeping what is typed in the editor's pick-lists, which the change refills:
    // nothing the clerk typed and has not stored is taken by someone else's change.
    void keepTypedAcross(const std::function<void()> &change);
    // Loads the trip of `row` for correction (N_korClick, steps 2 to 10).
    void loadForCorrection(QTreeWidgetItem *row);
    // The row is about to be deleted (by a command, or because its trip is gone from the
    // table): a loaded trip in it is no longer corrected; the typed values stay.
    void rowDeleted(QTreeWidgetItem *row);

    // Shows the employee chosen in the employee list (an empty name: no row selected).
    void employeeChosen(const QString &fiokr);

    // The destinations and organisations put into the order wording.
    const QString &punkts() const { return punkts_; }
    const QString &orgs() const { return orgs_; }

    EditorValues values() const;

public Q_SLOTS:
    void SpeedButton3Click();
    void SB10Click();
    void SpeedButton19Click();
    void SB12Click();
    void SpeedButton25Click();
    void SpeedButton30Click();
    // The order wording's text changed by the clerk: both place lists are emptied.
    void Edit_prKeyDown();
    void SE1Change();
    void DTP1Change();
    void DTP2CloseUp();
    void SpeedButton17Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void putPlace(QComboBox *from, QLineEdit *to, QString *placeList);
    void applyPeriod(const Period &p);
    void addTrip();
    void correctTrip();
    // On a shared base: whether the trip being corrected is still as it was loaded. Another
    // clerk's change that arrived meanwhile (the list follows it) would be overwritten unseen:
    // it is told as a refused commit is, the typed values stay, and saving again stores them.
    bool stillAsLoaded(const QString &fiokr);
    void setCorrecting(bool on);
    // A topic's code typed into CB4 is replaced by the topic's name, so that the topic list
    // finds a topic by its code as well as by its name.
    void showTopicOfCode();

    Tables &tables_;
    Messages &messages_;
    Tsotr &cur_sotr_;
    EmployeeList &employees_;
    TripList &trips_;
    Settings &settings_;

    QString punkts_; // destinations put into the order wording
    QString orgs_;   // organisations put into the order wording
    bool correcting_ = false;
    QTreeWidgetItem *loadedItem_ = nullptr;
    DayCount oldDatn_ = 0;
    // On a shared base, the trip's row as it was when loaded for correction (stillAsLoaded).
    QVariantList loadedRow_;
    bool inPeriod_ = false;

public:
    QLineEdit *Edit_sotr = nullptr;
    QLineEdit *Edit_tn = nullptr;
    QLineEdit *Edit_prof = nullptr;
    QLineEdit *Edit_otdel = nullptr;
    QLineEdit *Edit_pr = nullptr;
    QLineEdit *Edit_kom = nullptr;
    QToolButton *SpeedButton25 = nullptr;
    QToolButton *SpeedButton30 = nullptr;
    QComboBox *CB1 = nullptr;
    QComboBox *CB2 = nullptr;
    QComboBox *CB3 = nullptr;
    QComboBox *CB4 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SB10 = nullptr;
    QToolButton *SpeedButton19 = nullptr;
    QToolButton *SB12 = nullptr;
    QToolButton *SpeedButton17 = nullptr;
    QSpinBox *SE1 = nullptr;
    QDateEdit *DTP1 = nullptr;
    QDateEdit *DTP2 = nullptr;
};

} // namespace trv

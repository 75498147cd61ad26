#pragma once
// TF_kalend, «Производственный календарь»: the days whose kind differs from the rule — days off
// moved onto weekdays and weekends made working days — kept in the production calendar table.
#include "store/work_calendar.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace trv {

class Messages;
class Tables;

class TF_kalend : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 53;
    TF_kalend(Tables &tables, Messages &messages, QWidget *parent = nullptr);

    QTreeWidget *LV_days = nullptr;
    QDateEdit *DTP_day = nullptr;
    QComboBox *CB_vid = nullptr; // «Выходной день» / «Рабочий день»
    QLineEdit *Edit_prim = nullptr;
    QPushButton *B_add = nullptr;
    QPushButton *B_del = nullptr;
    QPushButton *B_ok = nullptr;
    QPushButton *B_cancel = nullptr;

    const QList<CalendarDay> &days() const { return days_; }

public Q_SLOTS:
    void B_addClick();
    void B_delClick();
    void B_okClick();

private:
    void showDays();
    Tables &tables_;
    Messages &messages_;
    QList<CalendarDay> days_;
    // The days as they were when the dialog opened: on a shared base another clerk's change of
    // the calendar that arrived meanwhile is not overwritten unseen.
    QList<CalendarDay> loaded_;
};

} // namespace trv

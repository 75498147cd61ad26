#pragma once
// TF_kalend, «Производственный календарь»: one year's days whose kind differs from Monday–Friday
// and the holidays — those the program knows (the decree's transfers and art. 112), each with its
// source, and the clerk's own, kept in the production calendar table and over the program's.
#include "store/work_calendar.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QLabel;
class QPushButton;
class QSpinBox;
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

    QSpinBox *SE_god = nullptr; // the year shown
    QLabel *L_source = nullptr; // where the year's transfers come from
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
    // A row of the list: a day of the program's calendar (entry −1) or the clerk's entry.
    struct Row
    {
        CalendarDay day;
        QString source;
        qsizetype entry = -1;
    };
    QList<Row> rows_;
    Tables &tables_;
    Messages &messages_;
    QList<CalendarDay> days_;
    // The days as they were when the dialog opened: on a shared base another clerk's change of
    // the calendar that arrived meanwhile is not overwritten unseen.
    QList<CalendarDay> loaded_;
};

} // namespace trv

#pragma once
// LV1, the employee list of the main window: the short name of every employee, in the order
// of the employees table's index (the user's locale, case-sensitive). Choosing a row with the
// keyboard or the mouse, or clicking where no row is, emits chosen().
#include "platform/text_search.h"
#include "platform/widgets/type_to_find.h"

#include <QTreeWidget>

namespace trv {

class Tables;

class EmployeeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit EmployeeList(Tables &tables, QWidget *parent = nullptr);

    // Clears the list and adds one row per employee, walking the employees table in index order.
    void FillEmployeeList();

    // The text of the selected row; empty when none is selected.
    QString selectedName() const;
    bool hasSelection() const;
    // Selects the row whose text equals `fiokr`, letter case ignored, searching from the second
    // row on and then the first; without emitting chosen(). Nothing is selected when no row
    // has that text. Gives whether a row was found.
    bool selectQuietly(const QString &fiokr);

    // What has been typed to find an employee (any part of the short name, any case, Ё as Е,
    // the space included); empty when no search runs. Down and Up go to the next and previous
    // employee found; Backspace takes a character back; Escape or a pause ends the search.
    const QString &searchText() const { return search_.text(); }

    // The advice the empty list shows while there is no employee at all; empty otherwise.
    QString emptyHint() const;

Q_SIGNALS:
    // The user chose an employee (LV1Change, LV1MouseDown); `fiokr` is empty when the choice
    // left no row selected.
    void chosen(const QString &fiokr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void LV1Change();

    bool findFrom(const QString &search, int from, int step);

    Tables &tables_;
    bool quiet_ = false;
    TextSearch names_;
    TypeToFind search_;
};

} // namespace trv

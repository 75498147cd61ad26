#pragma once
// TF_fio, the employees dialog "Ведение данных о сотрудниках": the list of short names on the
// left, the five fields of one employee on the right. Created per use and shown modally.
#include "refbooks/employee_book.h"
#include "refbooks/ref_widgets.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trv {

class TF_fio : public RefDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 11;

    TF_fio(Tables &tables, Messages &messages, Tsotr &cur_sotr, QWidget *parent = nullptr);

    EditMode editMode() const { return book_.editMode(); }

public Q_SLOTS:
    // A line selected: its employee shown read-only; typed, unsaved values are first saved or
    // dropped on the clerk's word (EmployeeBook::settle), or kept with their line selected.
    void LVChange();
    void Btn_addClick();
    void btn_korClick();
    void Btn_delClick();
    void Btn_saveClick();
    void Btn_exitClick();

protected:
    bool leave() override;
    void refresh() override;

private:
    // The cursor into the field the check found empty.
    void focusField(EmployeeField field);
    void buildWidgets();
    void FormShow();
    void fillList();
    int selectedRow() const;
    void selectRow(int row);
    void showEmployee(const Tsotr &s);
    void clearFields();
    void setEditable(bool editable);
    EmployeeFields fields() const;
    void showSaved(const EmployeeBook::SaveResult &r, const QString &oldFiokr);
    // A press on a line: the selected line is shown again (a press that changed the selection
    // was answered by LVChange already).
    void LVPress(QTreeWidgetItem *item);
    QString selectedName() const;
    // Selects the line `name` (none when the list has no such line) without LVChange.
    void selectName(const QString &name);
    // Before the fields are replaced: EmployeeBook::settle, the list following a save, and the
    // line `thenSelect` selected afterwards. False when the typed values stay pending.
    bool settleTyped(QString thenSelect);

    Tables &tables_;
    EmployeeBook book_;

    QTreeWidget *LV = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit_tn = nullptr;
    PickComboBox *CB_prof = nullptr;
    PickComboBox *CB_otdel = nullptr;
};

} // namespace trv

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

namespace trv {

class TF_fio : public RefDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 11;

    TF_fio(Tables &tables, Messages &messages, Tsotr &cur_sotr, QWidget *parent = nullptr);

    EditMode editMode() const { return book_.editMode(); }

public Q_SLOTS:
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

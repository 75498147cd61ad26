#pragma once
// TF_kor, the shared list dialog of destinations, organisations, purposes, professions and
// departments. One combo box holds the list: a pick-only list normally, an editable text field
// while an add or a change is pending. Created per use and shown modally.
#include "refbooks/list_book.h"
#include "refbooks/ref_widgets.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace trv {

class TF_kor : public RefDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 10;

    // kind: the list of ref_kind (refListKind).
    TF_kor(Tables &tables, Messages &messages, const RefListKind &kind, QWidget *parent = nullptr);

    EditMode editMode() const { return book_.editMode(); }

public Q_SLOTS:
    void Btn_addClick();
    void btn_korClick();
    void Btn_delClick();
    void Btn_saveClick();
    void Btn_exitClick();

protected:
    bool leave() override;
    void refresh() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void FormShow();
    // The combo box's state goes to the book before each command and back afterwards.
    void readCombo();
    void showCombo();

    RefListBook book_;

    QFrame *Panel1 = nullptr;
    QLabel *lab = nullptr;
    PickComboBox *CB = nullptr;
};

} // namespace trv

#pragma once
// TF_tema, the topics dialog "Ведение данных учетных тем": the code and name of a topic above
// the list of topics sorted by code. Created per use and shown modally.
#include "refbooks/ref_widgets.h"
#include "refbooks/topic_book.h"

class QItemSelection;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace trv {

class TF_tema : public RefDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 14;

    // Every save announces the topics table (Tables::changes()), written or not, so that the
    // main window offers the topics afresh.
    TF_tema(Tables &tables, Messages &messages, QWidget *parent = nullptr);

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

private:
    void buildWidgets();
    void FormShow();
    void fillList();
    void LVSelectItem(const QItemSelection &selected, const QItemSelection &deselected);
    void showLine(int row);
    int selectedRow() const;
    void setEditable(bool editable);
    void showSaved(const TopicBook::SaveResult &r, int selected);
    // The list after a save of the line `selected`: on a shared base a changed line is shown
    // afresh with the list (it need not be the selected one), else as showSaved().
    void showStored(const TopicBook::SaveResult &r, int selected);
    // Selects the line named `naim` (none when the list has no such line) without LVSelectItem.
    void selectNamed(const QString &naim);
    // Before the fields show another line or are emptied: TopicBook::settle for the line
    // `selected`, the list following a save. False when the typed values stay pending.
    bool settleTyped(int selected);
    QTreeWidgetItem *makeItem(const TopicLine &line) const;

    Tables &tables_;
    TopicBook book_;

    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QTreeWidget *LV = nullptr;
};

} // namespace trv

#include "refbooks/employees_dialog.h"

#include "platform/widgets/accessible_names.h"
#include "refbooks/pick_lists.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    nameFromLabel(l, buddy);
    return l;
}

} // namespace

TF_fio::TF_fio(Tables &tables, Messages &messages, Tsotr &cur_sotr, QWidget *parent)
    : RefDialog(u"F_fio"_s, u"Ведение данных о сотрудниках"_s, helpContext, parent)
    , tables_(tables)
    , book_(tables, messages, cur_sotr)
{
    buildWidgets();
    FormShow();
    follow(tables, {TableId::Sotr, TableId::Prof, TableId::Otdel});
}

void TF_fio::buildWidgets()
{
    LV = new QTreeWidget(this);
    LV->setObjectName(u"LV"_s);
    LV->setAccessibleName(u"Список сотрудников"_s);
    LV->setColumnCount(1);
    LV->setHeaderHidden(true);
    LV->setRootIsDecorated(false);
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setUniformRowHeights(true);
    LV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LV->setTextElideMode(Qt::ElideRight);
    // Room for a short name of 30 characters beside the scroll bar.
    LV->setFixedWidth(textWidthFor(LV, 30) + 36);

    Edit1 = refTextField(u"Edit1"_s, 30, this);
    Edit2 = refTextField(u"Edit2"_s, 60, this);
    Edit_tn = new QLineEdit(this);
    Edit_tn->setObjectName(u"Edit_tn"_s);
    Edit_tn->setMaxLength(9);
    Edit_tn->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), Edit_tn));
    CB_prof = new PickComboBox(this);
    CB_prof->setObjectName(u"CB_prof"_s);
    CB_prof->setAccessibleName(u"Наименование профессии (должности)"_s);
    CB_otdel = new PickComboBox(this);
    CB_otdel->setObjectName(u"CB_otdel"_s);
    CB_otdel->setAccessibleName(u"Структурное подразделение"_s);

    // The fields are as wide as the longest text they can take: a profession of 70 characters.
    const int wide = textWidthFor(this, 70) + 40;
    for (QWidget *w :
         {static_cast<QWidget *>(Edit2), static_cast<QWidget *>(CB_prof), static_cast<QWidget *>(CB_otdel)})
        w->setFixedWidth(wide);
    Edit1->setFixedWidth(textWidthFor(this, 30) + 12);
    Edit_tn->setFixedWidth(Edit_tn->fontMetrics().horizontalAdvance(u"0000000000"_s) + 16);

    auto *fieldsBox = new QVBoxLayout;
    fieldsBox->setSpacing(2);
    fieldsBox->addWidget(fieldLabel(u"Фамилия, И.,О."_s, Edit1, this));
    fieldsBox->addWidget(Edit1);
    fieldsBox->addSpacing(6);
    fieldsBox->addWidget(fieldLabel(u"Сотрудник"_s, Edit2, this));
    auto *hint = new QLabel(u"(фамилия, имя ,отчество полностью)"_s, this);
    hint->setObjectName(u"Label_fio_hint"_s);
    fieldsBox->addWidget(hint);
    fieldsBox->addWidget(Edit2);
    fieldsBox->addSpacing(6);
    fieldsBox->addWidget(fieldLabel(u"Табельный номер"_s, Edit_tn, this));
    fieldsBox->addWidget(Edit_tn);
    fieldsBox->addSpacing(6);
    fieldsBox->addWidget(fieldLabel(u"Наименование профессии (должности)"_s, CB_prof, this));
    fieldsBox->addWidget(CB_prof);
    fieldsBox->addSpacing(6);
    fieldsBox->addWidget(fieldLabel(u"Cтруктурное подразделение"_s, CB_otdel, this));
    fieldsBox->addWidget(CB_otdel);
    fieldsBox->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addWidget(LV);
    body->addSpacing(8);
    body->addLayout(fieldsBox);

    auto *buttons = editButtonRow();

    auto *top = new QVBoxLayout(this);
    top->addLayout(body, 1);
    top->addSpacing(6);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetMinimumSize); // the clerk may enlarge it (DialogSizes keeps it)
    LV->setMinimumHeight(LV->sizeHintForRow(0) > 0 ? LV->sizeHintForRow(0) * 16 : 300);

    // Tab goes down each column of the window: the list and its buttons, then the employee's
    // fields and the buttons under them, so that «Сохранить» follows the department.
    const QList<QWidget *> order = {LV,      Btn_add, btn_kor,  Btn_del,  Edit1,   Edit2,
                                    Edit_tn, CB_prof, CB_otdel, Btn_save, Btn_exit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(LV, &QTreeWidget::itemSelectionChanged, this, &TF_fio::LVChange);
    connect(LV, &QTreeWidget::itemPressed, this, &TF_fio::LVPress);
    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, Edit_tn, [this] { Edit_tn->setFocus(); });
    connect(Btn_add, &QPushButton::clicked, this, &TF_fio::Btn_addClick);
    connect(btn_kor, &QPushButton::clicked, this, &TF_fio::btn_korClick);
    connect(Btn_del, &QPushButton::clicked, this, &TF_fio::Btn_delClick);
    connect(Btn_save, &QPushButton::clicked, this, &TF_fio::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &TF_fio::Btn_exitClick);
}

void TF_fio::focusField(EmployeeField field)
{
    QWidget *const widgets[] = {Edit1, Edit2, Edit_tn, CB_prof, CB_otdel};
    widgets[int(field)]->setFocus(Qt::OtherFocusReason);
}

void TF_fio::FormShow()
{
    fill_prof(tables_, CB_prof);
    fill_otdel(tables_, CB_otdel);
    book_.load();
    fillList();
    clearFields();
    setEditable(false);
    Btn_add->setFocus();
}

void TF_fio::fillList()
{
    const QSignalBlocker blocker(LV);
    LV->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(book_.names().size());
    for (const QString &name : book_.names())
        items.append(new QTreeWidgetItem(QStringList{name}));
    LV->addTopLevelItems(items);
    LV->setCurrentItem(nullptr);
    LV->clearSelection();
}

namespace {

// Fills a pick-list again when its table's entries differ from those it shows; the chosen entry
// stays chosen while it is listed.
void refillKeeping(QComboBox *cb, MemTable &table, QStringView field)
{
    QStringList entries;
    table.setIndexName(u"first"_s);
    const int f = table.fieldIndex(field);
    if (f >= 0 && table.isOpen())
        for (table.first(); !table.eof(); table.next())
            entries.append(table.asString(f));
    bool same = entries.size() == cb->count();
    for (int i = 0; same && i < cb->count(); ++i)
        same = entries.at(i) == cb->itemText(i);
    if (same)
        return;
    const bool wasChosen = cb->currentIndex() >= 0;
    const QString chosen = cb->currentText();
    fillComboFromTable(table, field, cb);
    if (wasChosen)
        cb->setCurrentIndex(cb->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

void TF_fio::refresh()
{
    refillKeeping(CB_prof, tables_.kbm_prof, u"dolgn");
    refillKeeping(CB_otdel, tables_.kbm_otdel, u"otdel");
    const int row = selectedRow();
    const QString selected = row >= 0 ? LV->topLevelItem(row)->text(0) : QString();
    if (book_.reload()) {
        fillList();
        const int now = row >= 0 ? book_.rowOf(selected) : -1;
        if (QTreeWidgetItem *item = LV->topLevelItem(now)) {
            const QSignalBlocker blocker(LV);
            LV->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    // With nothing pending the fields are read-only and show the selected employee as the table
    // now holds him, or nothing when he is gone; what is being typed is never touched.
    if (book_.editMode() != EditMode::None)
        return;
    const int now = selectedRow();
    if (now >= 0)
        showEmployee(book_.select(now));
    else if (row >= 0)
        clearFields();
}

int TF_fio::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = LV->selectedItems();
    return selected.size() == 1 ? LV->indexOfTopLevelItem(selected.first()) : -1;
}

void TF_fio::selectRow(int row)
{
    QTreeWidgetItem *item = LV->topLevelItem(row);
    if (!item)
        return;
    LV->setCurrentItem(item);
    item->setSelected(true);
    LV->scrollToItem(item);
    LVChange();
}

void TF_fio::showEmployee(const Tsotr &s)
{
    Edit1->setText(s.fiokr);
    Edit2->setText(s.fio);
    Edit_tn->setText(s.tabn);
    CB_prof->setCurrentIndex(CB_prof->findText(s.dolgn, Qt::MatchExactly | Qt::MatchCaseSensitive));
    CB_otdel->setCurrentIndex(CB_otdel->findText(s.otdel, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TF_fio::clearFields()
{
    Edit1->clear();
    Edit2->clear();
    Edit_tn->clear();
    CB_prof->setCurrentIndex(-1);
    CB_otdel->setCurrentIndex(-1);
}

void TF_fio::setEditable(bool editable)
{
    for (QLineEdit *e : {Edit1, Edit2, Edit_tn})
        setFieldReadOnly(e, !editable);
}

EmployeeFields TF_fio::fields() const
{
    EmployeeFields f;
    f.fiokr = Edit1->text();
    f.fio = Edit2->text();
    f.tabn = Edit_tn->text();
    if (CB_prof->currentIndex() >= 0)
        f.dolgn = CB_prof->currentText();
    if (CB_otdel->currentIndex() >= 0)
        f.otdel = CB_otdel->currentText();
    return f;
}

QString TF_fio::selectedName() const
{
    const int row = selectedRow();
    return row >= 0 ? LV->topLevelItem(row)->text(0) : QString();
}

void TF_fio::selectName(const QString &name)
{
    const QSignalBlocker blocker(LV);
    LV->clearSelection();
    const QList<QTreeWidgetItem *> found = LV->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (name.isEmpty() || found.isEmpty())
        return;
    LV->setCurrentItem(found.first());
    found.first()->setSelected(true);
    LV->scrollToItem(found.first());
}

bool TF_fio::settleTyped(QString thenSelect)
{
    if (!book_.typedUnsaved(fields()))
        return true;
    const QString oldFiokr = book_.oldFiokr();
    bool keep = false;
    const EmployeeBook::SaveResult r = book_.settle(fields(), keep);
    showSaved(r, oldFiokr);
    if (keep)
        return false;
    if (r.outcome == EmployeeBook::Saved::Changed && thenSelect == oldFiokr)
        thenSelect = book_.names().value(r.row); // the line that was chosen was renamed
    selectName(thenSelect);
    return true;
}

void TF_fio::LVChange()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (book_.typedUnsaved(fields())) {
        const Command command(*this);
        if (!settleTyped(selectedName())) {
            // The typed values stay: so does the line they belong to.
            selectName(book_.editMode() == EditMode::Change ? book_.oldFiokr() : QString());
            return;
        }
    }
    const int now = selectedRow();
    if (now < 0)
        return;
    showEmployee(book_.select(now));
    setEditable(false);
    book_.began(fields()); // shown, not typed
}

void TF_fio::LVPress(QTreeWidgetItem *item)
{
    if (item && item->isSelected())
        LVChange();
}

void TF_fio::Btn_addClick()
{
    const Command command(*this);
    if (!settleTyped(selectedName()))
        return;
    setEditable(true);
    clearFields();
    Edit1->setFocus();
    book_.beginAdd();
}

void TF_fio::btn_korClick()
{
    const Command command(*this);
    if (!settleTyped(selectedName()))
        return;
    if (!book_.beginChange(selectedRow())) {
        if (book_.editMode() == EditMode::None) {
            clearFields();
            setEditable(false);
        }
        return;
    }
    showEmployee(book_.shown());
    setEditable(true);
    Edit1->setFocus();
    book_.began(fields());
}

void TF_fio::Btn_delClick()
{
    const Command command(*this);
    const int row = selectedRow();
    if (!book_.remove(row))
        return;
    {
        const QSignalBlocker blocker(LV);
        delete LV->takeTopLevelItem(row);
        LV->clearSelection();
    }
    clearFields();
    setEditable(false);
    selectRow(0);
}

void TF_fio::showSaved(const EmployeeBook::SaveResult &r, const QString &oldFiokr)
{
    const QSignalBlocker blocker(LV);
    if (r.outcome == EmployeeBook::Saved::Changed) {
        const QList<QTreeWidgetItem *> old = LV->findItems(oldFiokr, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!old.isEmpty())
            delete LV->takeTopLevelItem(LV->indexOfTopLevelItem(old.first()));
    }
    if (r.outcome == EmployeeBook::Saved::Added || r.outcome == EmployeeBook::Saved::Changed) {
        auto *item = new QTreeWidgetItem(QStringList{book_.names().at(r.row)});
        LV->insertTopLevelItem(r.row, item);
        LV->clearSelection();
        LV->setCurrentItem(item);
        item->setSelected(true);
        LV->scrollToItem(item);
    }
}

void TF_fio::Btn_saveClick()
{
    const Command command(*this);
    const QString oldFiokr = book_.oldFiokr();
    const EmployeeFields typed = fields();
    const EmployeeBook::SaveResult r = book_.save(typed);
    if (r.outcome == EmployeeBook::Saved::Incomplete)
        if (const std::optional<EmployeeField> missing = firstMissingEmployeeField(typed))
            focusField(*missing);
    if (r.outcome == EmployeeBook::Saved::Incomplete || r.outcome == EmployeeBook::Saved::Refused)
        return;
    showSaved(r, oldFiokr);
    LVChange(); // the added or changed employee is shown as stored
    setEditable(false);
    Btn_add->setFocus();
}

void TF_fio::Btn_exitClick()
{
    exitDialog();
}

bool TF_fio::leave()
{
    const QString oldFiokr = book_.oldFiokr();
    const EmployeeBook::SaveResult r = book_.leave(fields());
    showSaved(r, oldFiokr);
    return r.outcome != EmployeeBook::Saved::Refused;
}

} // namespace trv

#include "refbooks/topics_dialog.h"

#include "platform/widgets/accessible_names.h"
#include "platform/widgets/grid_lines.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

TF_tema::TF_tema(Tables &tables, Messages &messages, QWidget *parent)
    : RefDialog(u"F_tema"_s, u"Ведение данных учетных тем"_s, helpContext, parent)
    , tables_(tables)
    , book_(tables, messages)
{
    buildWidgets();
    FormShow();
    follow(tables, {TableId::Tema});
}

void TF_tema::buildWidgets()
{
    Edit1 = refTextField(u"Edit1"_s, 10, this);
    Edit2 = refTextField(u"Edit2"_s, 40, this);
    Edit1->setFixedWidth(textWidthFor(Edit1, 10) + 16);
    Edit2->setFixedWidth(textWidthFor(Edit2, 40) + 16);
    auto *l1 = new QLabel(u"Код темы"_s, this);
    nameFromLabel(l1, Edit1);
    auto *l2 = new QLabel(u"Название"_s, this);
    nameFromLabel(l2, Edit2);
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(2);
    fields->addWidget(l1, 0, 0);
    fields->addWidget(Edit1, 1, 0);
    fields->addWidget(l2, 0, 1);
    fields->addWidget(Edit2, 1, 1);
    fields->setColumnStretch(2, 1);

    LV = new QTreeWidget(this);
    LV->setObjectName(u"LV"_s);
    LV->setAccessibleName(u"Список учетных тем"_s);
    LV->setColumnCount(2);
    LV->setHeaderLabels({u"Код темы"_s, u"Название темы"_s});
    LV->setRootIsDecorated(false);
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setUniformRowHeights(true);
    LV->setAllColumnsShowFocus(true);
    LV->setItemDelegate(new GridLineDelegate(LV));
    LV->header()->setSectionsMovable(false);
    LV->header()->setStretchLastSection(true);
    // The code column is 70 pixels, or wider where a code of 10 characters needs it.
    const int codeWidth = std::max(70, textWidthFor(LV, 10) + 12);
    LV->setColumnWidth(0, codeWidth);
    LV->setMinimumWidth(codeWidth + textWidthFor(LV, 40) + 12 + 24 + 60); // and room between the buttons
    LV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LV->setMinimumHeight(LV->fontMetrics().height() * 18);

    auto *buttons = editButtonRow();

    auto *top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addSpacing(4);
    top->addWidget(LV, 1);
    top->addSpacing(4);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetMinimumSize); // the clerk may enlarge it (DialogSizes keeps it)

    connect(LV->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TF_tema::LVSelectItem);
    // What the fields show stays, selected whole: typing replaces it, End or an arrow edits it.
    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] {
        Edit2->setFocus();
        Edit2->selectAll();
    });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { Btn_save->click(); });
    connect(Btn_add, &QPushButton::clicked, this, &TF_tema::Btn_addClick);
    connect(btn_kor, &QPushButton::clicked, this, &TF_tema::btn_korClick);
    connect(Btn_del, &QPushButton::clicked, this, &TF_tema::Btn_delClick);
    connect(Btn_save, &QPushButton::clicked, this, &TF_tema::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &TF_tema::Btn_exitClick);
}

QTreeWidgetItem *TF_tema::makeItem(const TopicLine &line) const
{
    auto *item = new QTreeWidgetItem(QStringList{line.kod, line.naim});
    return item;
}

void TF_tema::FormShow()
{
    book_.load();
    fillList();
    Edit1->clear();
    Edit2->clear();
    setEditable(false);
    Btn_add->setFocus();
}

void TF_tema::fillList()
{
    const QSignalBlocker blocker(LV->selectionModel());
    LV->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(book_.lines().size());
    for (const TopicLine &line : book_.lines())
        items.append(makeItem(line));
    LV->addTopLevelItems(items);
    LV->setCurrentItem(nullptr);
    LV->clearSelection();
}

void TF_tema::refresh()
{
    const int row = selectedRow();
    const TopicLine selected = row >= 0 ? book_.lines().at(row) : TopicLine{};
    if (!book_.reload())
        return;
    fillList();
    const auto at = std::find(book_.lines().begin(), book_.lines().end(), selected);
    if (row >= 0 && at != book_.lines().end()) {
        QTreeWidgetItem *item = LV->topLevelItem(int(at - book_.lines().begin()));
        const QSignalBlocker blocker(LV->selectionModel());
        LV->setCurrentItem(item);
        item->setSelected(true);
    }
    // With nothing pending the fields are read-only and show the selected topic, or nothing when
    // it is gone; what is being typed is never touched.
    if (book_.editMode() != EditMode::None)
        return;
    if (selectedRow() < 0 && row >= 0) {
        Edit1->clear();
        Edit2->clear();
    }
}

int TF_tema::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = LV->selectedItems();
    return selected.size() == 1 ? LV->indexOfTopLevelItem(selected.first()) : -1;
}

void TF_tema::setEditable(bool editable)
{
    setFieldReadOnly(Edit1, !editable);
    setFieldReadOnly(Edit2, !editable);
}

void TF_tema::showLine(int row)
{
    if (row < 0 || row >= book_.lines().size())
        return;
    const TopicLine &line = book_.lines().at(row);
    Edit1->setText(line.kod);
    Edit2->setText(line.naim);
    setEditable(false);
    LV->setToolTip(line.naim);
    book_.began(line.kod, line.naim); // shown, not typed
}

void TF_tema::selectNamed(const QString &naim)
{
    const QSignalBlocker blocker(LV->selectionModel());
    LV->clearSelection();
    const int row = naim.isNull() ? -1 : book_.rowOfName(naim);
    if (QTreeWidgetItem *item = LV->topLevelItem(row)) {
        LV->setCurrentItem(item);
        item->setSelected(true);
        LV->scrollToItem(item);
    }
}

bool TF_tema::settleTyped(int selected)
{
    bool keep = false;
    bool yes = false;
    const TopicBook::SaveResult r = book_.settle(selected, Edit1->text(), Edit2->text(), keep, &yes);
    showStored(r, selected);
    if (yes)
        tables_.changes().announce(TableId::Tema);
    return !keep;
}

// A line that gains the selection is shown; so is one that loses it with none gaining it.
// Typed, unsaved values are first saved or dropped on the clerk's word, or kept with the line
// they were typed on.
void TF_tema::LVSelectItem(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (book_.typedUnsaved(Edit1->text(), Edit2->text())) {
        const int was = deselected.indexes().isEmpty() ? -1 : deselected.indexes().first().row();
        const int now = selected.indexes().isEmpty() ? was : selected.indexes().first().row();
        const QString wasNaim = was >= 0 ? book_.lines().at(was).naim : QString();
        const QString chosen = now >= 0 ? book_.lines().at(now).naim : QString();
        const Command command(*this);
        if (!settleTyped(was)) {
            selectNamed(wasNaim);
            return;
        }
        selectNamed(chosen);
        showLine(selectedRow());
        return;
    }
    if (!selected.indexes().isEmpty())
        showLine(selected.indexes().first().row());
    else if (!deselected.indexes().isEmpty())
        showLine(deselected.indexes().first().row());
}

void TF_tema::Btn_addClick()
{
    const Command command(*this);
    // The fields keep what they show; what was typed for a pending add or change stays typed.
    const bool fresh = book_.editMode() == EditMode::None;
    setEditable(true);
    Edit1->setFocus();
    Edit1->selectAll();
    book_.beginAdd();
    if (fresh)
        book_.began(Edit1->text(), Edit2->text());
}

void TF_tema::btn_korClick()
{
    const Command command(*this);
    const bool fresh = book_.editMode() == EditMode::None;
    if (!book_.beginChange(selectedRow()))
        return;
    setEditable(true);
    Edit1->setFocus();
    if (fresh)
        book_.began(Edit1->text(), Edit2->text());
}

void TF_tema::Btn_delClick()
{
    const Command command(*this);
    if (selectedRow() >= 0 && book_.typedUnsaved(Edit1->text(), Edit2->text())) {
        const QString chosen = book_.lines().at(selectedRow()).naim;
        if (!settleTyped(selectedRow()))
            return;
        selectNamed(chosen);
        setEditable(false);
    }
    const int row = selectedRow();
    if (!book_.remove(row))
        return;
    {
        const QSignalBlocker blocker(LV->selectionModel());
        delete LV->takeTopLevelItem(row);
        LV->clearSelection();
    }
    Edit1->clear();
    Edit2->clear();
    if (QTreeWidgetItem *first = LV->topLevelItem(0)) {
        LV->setCurrentItem(first);
        first->setSelected(true);
    }
}

void TF_tema::showSaved(const TopicBook::SaveResult &r, int selected)
{
    if (r.outcome != TopicBook::Saved::Added && r.outcome != TopicBook::Saved::Changed)
        return;
    {
        const QSignalBlocker blocker(LV->selectionModel());
        if (r.outcome == TopicBook::Saved::Changed)
            delete LV->takeTopLevelItem(selected);
        LV->insertTopLevelItem(r.row, makeItem(book_.lines().at(r.row)));
        LV->clearSelection();
    }
    QTreeWidgetItem *item = LV->topLevelItem(r.row);
    LV->setCurrentItem(item);
    item->setSelected(true);
    LV->scrollToItem(item);
    LV->setToolTip(book_.lines().at(r.row).naim);
}

void TF_tema::showStored(const TopicBook::SaveResult &r, int selected)
{
    if (tables_.isShared() && r.outcome == TopicBook::Saved::Changed) {
        // The changed line need not be the selected one (the list followed another clerk):
        // the list is shown afresh with it selected.
        fillList();
        if (QTreeWidgetItem *item = LV->topLevelItem(r.row)) {
            LV->setCurrentItem(item);
            item->setSelected(true);
            LV->scrollToItem(item);
        }
    } else {
        showSaved(r, selected);
    }
}

void TF_tema::Btn_saveClick()
{
    const Command command(*this);
    const int selected = selectedRow();
    const TopicBook::SaveResult r = book_.save(selected, Edit1->text(), Edit2->text());
    if (r.outcome == TopicBook::Saved::Refused)
        return;
    showStored(r, selected);
    setEditable(false);
    tables_.changes().announce(TableId::Tema);
}

void TF_tema::Btn_exitClick()
{
    exitDialog();
}

bool TF_tema::leave()
{
    const int selected = selectedRow();
    bool yes = false;
    const TopicBook::SaveResult r = book_.leave(selected, Edit1->text(), Edit2->text(), &yes);
    showSaved(r, selected);
    if (yes)
        tables_.changes().announce(TableId::Tema);
    return r.outcome != TopicBook::Saved::Refused;
}

} // namespace trv

#include "refbooks/list_dialog.h"
#include "platform/widgets/accessible_names.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

TF_kor::TF_kor(Tables &tables, Messages &messages, const RefListKind &kind, QWidget *parent)
    : RefDialog(u"F_kor"_s, kind.caption, helpContext, parent)
    , book_(tables, messages, kind)
{
    buildWidgets();
    FormShow();
    follow(tables, {kind.table});
}

void TF_kor::buildWidgets()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFrameShape(QFrame::NoFrame);
    lab = new QLabel(Panel1);
    lab->setObjectName(u"lab"_s);
    CB = new PickComboBox(Panel1);
    CB->setObjectName(u"CB"_s);
    CB->setInsertPolicy(QComboBox::NoInsert);
    CB->installEventFilter(this);
    nameFromLabel(lab, CB);
    // The combo box starts 10 pixels right of the label and ends 5 pixels inside the panel.
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 10, 5, 10);
    row->setSpacing(10);
    row->addWidget(lab);
    row->addWidget(CB, 1);
    // Wide enough for an entry of 100 characters, or of the field's width when it is less;
    // a longer purpose is shown cut with "…" and whole in the hint.
    CB->setMinimumWidth(textWidthFor(CB, std::min(book_.kind().width, 100)) + 40);

    auto *buttons = editButtonRow();

    auto *top = new QVBoxLayout(this);
    top->addWidget(Panel1);
    top->addStretch(1);
    top->addSpacing(4);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetMinimumSize); // the clerk may enlarge it (DialogSizes keeps it)

    connect(Btn_add, &QPushButton::clicked, this, &TF_kor::Btn_addClick);
    connect(btn_kor, &QPushButton::clicked, this, &TF_kor::btn_korClick);
    connect(Btn_del, &QPushButton::clicked, this, &TF_kor::Btn_delClick);
    connect(Btn_save, &QPushButton::clicked, this, &TF_kor::Btn_saveClick);
    connect(Btn_exit, &QPushButton::clicked, this, &TF_kor::Btn_exitClick);
}

void TF_kor::FormShow()
{
    lab->setText(book_.kind().label);
    setControlName(CB, book_.kind().label);
    book_.load();
    showCombo();
    Btn_add->setFocus();
}

void TF_kor::readCombo()
{
    ComboState &cb = book_.combo();
    cb.index = CB->currentIndex();
    cb.text = CB->currentText();
}

void TF_kor::showCombo()
{
    const ComboState &cb = book_.combo();
    const QSignalBlocker blocker(CB);
    if (CB->isEditable() != cb.editable) {
        CB->setEditable(cb.editable);
        if (QLineEdit *e = CB->lineEdit()) {
            // No more than the table field holds, typed or pasted: nothing is cut later.
            e->setMaxLength(book_.kind().width);
            e->setValidator(new Cp1251Validator(e));
            e->installEventFilter(this);
            // What is typed is stored as typed: no completion from the entries.
            CB->setCompleter(nullptr);
        }
    }
    bool same = CB->count() == cb.items.size();
    for (int i = 0; same && i < CB->count(); ++i)
        same = CB->itemText(i) == cb.items.at(i);
    if (!same) {
        CB->clear();
        CB->addItems(cb.items);
    }
    CB->setCurrentIndex(cb.index);
    if (cb.editable)
        CB->setEditText(cb.text);
    else if (cb.index < 0)
        CB->setCurrentIndex(-1);
    CB->updateHint();
    CB->update();
}

bool TF_kor::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the combo box, as a list or as a text field, clicks "Сохранить".
    if ((watched == CB || watched == CB->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Btn_save->click();
            // The key press ends here, so neither the combo box nor the dialog handles the same
            // Enter again.
            return true;
        }
    }
    return RefDialog::eventFilter(watched, event);
}

void TF_kor::Btn_addClick()
{
    const Command command(*this);
    readCombo();
    book_.beginAdd();
    showCombo();
    CB->setFocus();
    // The shown text stays, selected whole: typing replaces it, End or an arrow edits it.
    if (CB->lineEdit())
        CB->lineEdit()->selectAll();
}

void TF_kor::btn_korClick()
{
    const Command command(*this);
    readCombo();
    if (!book_.beginChange())
        return;
    showCombo();
    CB->setFocus();
    if (CB->lineEdit())
        CB->lineEdit()->selectAll();
}

void TF_kor::Btn_delClick()
{
    const Command command(*this);
    readCombo();
    if (book_.remove())
        showCombo();
}

void TF_kor::Btn_saveClick()
{
    const Command command(*this);
    readCombo();
    book_.cb_save();
    showCombo();
    Btn_add->setFocus();
}

void TF_kor::Btn_exitClick()
{
    exitDialog();
}

void TF_kor::refresh()
{
    readCombo();
    QLineEdit *edit = CB->lineEdit();
    const int cursor = edit ? edit->cursorPosition() : 0;
    if (!book_.reload())
        return;
    showCombo();
    if (edit && CB->isEditable())
        edit->setCursorPosition(cursor);
}

bool TF_kor::leave()
{
    readCombo();
    const bool closing = book_.leave();
    if (!closing)
        showCombo();
    return closing;
}

} // namespace trv

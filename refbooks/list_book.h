#pragma once
// What the shared list dialog does, without its widgets: the kind's texts and table, the state
// of its one combo box, the combo-box routines and the writes through ref_apply.
#include "refbooks/dialog_state.h"
#include "refbooks/ref_ops.h"
#include "store/tables.h"

#include <QString>
#include <QStringList>

namespace trv {

class Messages;

// One of the five plain lists, by ref_kind.
struct RefListKind
{
    RefKind ref_kind;
    QString caption; // of the dialog
    QString label;   // beside the combo box
    TableId table;
    QString field;
    int width; // of the table field; a longer text is stored cut
};
// The kinds 3, 4, 6, 7 and 8; null for any other.
const RefListKind *refListKind(RefKind ref_kind);

// The dialog's combo box: its entries (kept sorted), the chosen entry, the text it shows or
// that is typed into it, and whether it is an editable text field or a pick-only list.
struct ComboState
{
    QStringList items;
    int index = -1;
    QString text;
    bool editable = false;

    // The entry the user points at: in a pick-only list the chosen one; in the text field the
    // one whose text is typed exactly, so that what is shown is what is acted on. -1: none.
    int chosen() const;
};

// The combo's text is added as a new entry, blanks and all, unless it is empty after trimming
// or an entry has exactly this text (case-sensitive); then nothing is added. An added entry is
// chosen and the combo is a pick-only list again. Gives whether it was added.
bool cb_add_unique(ComboState &cb);
// The combo's text takes the place of entry `changed` (the list stays sorted; the entry stays
// chosen) and the combo is a pick-only list again; with a text empty after trimming, nothing.
void cb_replace(ComboState &cb, int changed);

class RefListBook
{
public:
    RefListBook(Tables &tables, Messages &messages, const RefListKind &kind);

    const RefListKind &kind() const { return kind_; }
    ComboState &combo() { return cb_; }
    const ComboState &combo() const { return cb_; }
    EditMode editMode() const { return edit_mode_; }

    // Fills the list from the kind's table; nothing chosen, nothing pending.
    void load();
    // Reads the list again from the table (another clerk changed it) and keeps what is pending:
    // the chosen entry stays chosen while the table has it, the typed text stays as typed, and a
    // pending change still changes the entry it began on. False when the list is as it was.
    bool reload();

    // "Добавить": pending add, the combo editable, keeping its text.
    void beginAdd();
    // "Изменить" with an entry chosen: pending change of it, the combo editable with its text.
    bool beginChange();
    // "Удалить" with an entry chosen: cb_delete. True when the entry was deleted.
    bool remove();
    // cb_delete: asks "Удаляется запись. Вы уверены?"; on Yes removes the chosen entry, deletes
    // the old text from the table and empties the combo's text. Nothing pending afterwards.
    bool cb_delete();
    // cb_save ("Сохранить" and Enter): carries out the pending add or change; nothing pending
    // afterwards. Empty and already present texts are skipped silently. On a shared base a
    // write that is refused — the entry changed was renamed or deleted by another clerk (told
    // who), or the server did not take it — leaves the typed text pending and gives false; a
    // change whose entry is gone becomes an add of the typed text.
    bool cb_save();
    // "Выход": with an add or change pending asks "Не сохранены проведенные изменения.
    // Сохранить?"; Yes runs cb_save, No drops it. False when the save was refused and the
    // dialog stays.
    bool leave();

private:
    QStringList stored();
    bool storedInTable(const QString &text);
    bool write(RefOp ref_op, const QString &key, const QString &value);
    // A refused write: on a shared base `mode` is pending again with the combo editable (false);
    // in a base in files nothing stays pending (true).
    bool keepPending(EditMode mode);

    Tables &tables_;
    Messages &messages_;
    RefListKind kind_;
    ComboState cb_;
    EditMode edit_mode_ = EditMode::None;
    QString oldText_;
    int changed_ = -1;
};

} // namespace trv

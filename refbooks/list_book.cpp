#include "refbooks/list_book.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "refbooks/ref_apply.h"
#include "store/server_base.h"

using namespace Qt::StringLiterals;

namespace trv {

const RefListKind *refListKind(RefKind ref_kind)
{
    static const RefListKind kinds[] = {
        {RefKind::Punkt, u"Ведение данных о пунктах назначения"_s, u"Пункт назначения"_s, TableId::Punkt, u"naim"_s,
         100},
        {RefKind::Org, u"Ведение данных об организациях"_s, u"Организация"_s, TableId::Org, u"naim"_s, 100},
        {RefKind::Cel, u"Ведение данных о целях командирования"_s, u"Цель командирования"_s, TableId::Cel, u"naim"_s,
         200},
        {RefKind::Prof, u"Ведение данных о профессиях (должностях)"_s, u"Профессия (должность)"_s, TableId::Prof,
         u"dolgn"_s, 70},
        {RefKind::Otdel, u"Ведение данных о структурных подразделениях"_s, u"Подразделение"_s, TableId::Otdel,
         u"otdel"_s, 50},
    };
    for (const RefListKind &k : kinds)
        if (k.ref_kind == ref_kind)
            return &k;
    return nullptr;
}

int ComboState::chosen() const
{
    if (editable)
        return int(items.indexOf(text));
    return index >= 0 && index < items.size() ? index : -1;
}

bool cb_add_unique(ComboState &cb)
{
    if (cb.text.trimmed().isEmpty() || cb.items.contains(cb.text))
        return false;
    cb.index = int(insertSorted(cb.items, cb.text));
    cb.editable = false;
    return true;
}

void cb_replace(ComboState &cb, int changed)
{
    if (cb.text.trimmed().isEmpty())
        return;
    if (changed >= 0 && changed < cb.items.size())
        cb.items.removeAt(changed);
    cb.index = int(insertSorted(cb.items, cb.text));
    cb.editable = false;
}

RefListBook::RefListBook(Tables &tables, Messages &messages, const RefListKind &kind)
    : tables_(tables)
    , messages_(messages)
    , kind_(kind)
{
}

QStringList RefListBook::stored()
{
    QStringList items;
    MemTable &t = tables_.table(kind_.table);
    if (!t.isOpen())
        return items;
    t.setIndexName(u"first"_s);
    const int f = t.fieldIndex(kind_.field);
    items.reserve(t.recordCount());
    for (t.first(); !t.eof(); t.next())
        items.append(t.asString(f));
    return items;
}

void RefListBook::load()
{
    cb_ = ComboState{};
    edit_mode_ = EditMode::None;
    cb_.items = stored();
}

bool RefListBook::reload()
{
    QStringList items = stored();
    if (items == cb_.items)
        return false;
    const bool hasIndex = cb_.index >= 0 && cb_.index < cb_.items.size();
    const QString chosen = hasIndex ? cb_.items.at(cb_.index) : QString();
    cb_.items = std::move(items);
    cb_.index = hasIndex ? int(cb_.items.indexOf(chosen)) : -1;
    if (!cb_.editable && cb_.index < 0)
        cb_.text.clear();
    if (edit_mode_ == EditMode::Change)
        changed_ = int(cb_.items.indexOf(oldText_));
    return true;
}

void RefListBook::beginAdd()
{
    edit_mode_ = EditMode::Add;
    cb_.editable = true;
}

bool RefListBook::beginChange()
{
    const int i = cb_.chosen();
    if (i < 0)
        return false;
    oldText_ = cb_.items.at(i);
    changed_ = i;
    edit_mode_ = EditMode::Change;
    cb_.editable = true;
    cb_.text = oldText_;
    return true;
}

bool RefListBook::remove()
{
    const int i = cb_.chosen();
    if (i < 0)
        return false;
    oldText_ = cb_.items.at(i);
    edit_mode_ = EditMode::Delete;
    return cb_delete();
}

bool RefListBook::cb_delete()
{
    const int i = cb_.chosen();
    const bool yes = i >= 0 && messages_.question(deleteQuestion(cb_.items.at(i)));
    edit_mode_ = EditMode::None;
    if (!yes)
        return false;
    cb_.items.removeAt(i);
    if (!write(kRefOpDelete, oldText_, QString()) && tables_.lastCommitRefused()) {
        // Refused and told: the entry is still in the table, and so in the list.
        cb_.items.insert(i, oldText_);
        return false;
    }
    cb_.index = -1;
    cb_.text.clear();
    return true;
}

bool RefListBook::cb_save()
{
    const EditMode mode = edit_mode_;
    edit_mode_ = EditMode::None;
    if (cb_.text.trimmed().isEmpty())
        return true;
    if (mode == EditMode::Add) {
        // The same text, or one the table would store as an entry it has, is said in the
        // clerk's words and not written.
        if (cb_.items.contains(cb_.text) || storedInTable(cb_.text)) {
            messages_.information(duplicateMessage(kind_.label, cb_.text));
            return true;
        }
        if (cb_add_unique(cb_) && !write(kRefOpAdd, QString(), cb_.text)) {
            // The table refused it (cut to the field's width it equals a stored entry, which
            // was reported): the list shows only what is stored.
            cb_.items.removeAt(cb_.index);
            cb_.index = -1;
            return keepPending(EditMode::Add);
        }
    } else if (mode == EditMode::Change) {
        const qsizetype other = cb_.items.indexOf(cb_.text);
        if (other >= 0 && other != changed_) {
            messages_.information(duplicateMessage(kind_.label, cb_.text));
            return true;
        }
        const bool present = storedInTable(oldText_);
        if (!present && tables_.server()) {
            // Another clerk renamed or deleted the entry since the change began: told who, and
            // the typed text stays, to be added as an entry of its own when saved again.
            MemTable &t = tables_.table(kind_.table);
            QVariantList row(t.fieldDefs().size());
            row[t.fieldIndex(kind_.field)] = oldText_;
            messages_.error(tables_.server()->changedMeanwhile(kind_.table, row) +
                            u" «Сохранить» добавит введенное как новую запись."_s);
            changed_ = -1;
            return keepPending(EditMode::Add);
        }
        // A row missing from the table is reported and its entry still changed; a row the
        // table refused to rename keeps its entry as it is.
        if (write(kRefOpChange, oldText_, cb_.text) || !present)
            cb_replace(cb_, changed_);
        else
            return keepPending(EditMode::Change);
    }
    return true;
}

bool RefListBook::keepPending(EditMode mode)
{
    // The typing stays for another try after a refused commit (the server away, the journal's
    // disk full) and on a shared base; in a base in files the table's own refusal (told) drops
    // it, as it always did.
    if (!tables_.isShared() && !tables_.lastCommitRefused())
        return true;
    edit_mode_ = mode;
    cb_.editable = true;
    return false;
}

bool RefListBook::leave()
{
    if (edit_mode_ != EditMode::Add && edit_mode_ != EditMode::Change)
        return true;
    if (messages_.question(unsavedQuestion()))
        return cb_save();
    edit_mode_ = EditMode::None;
    return true;
}

bool RefListBook::storedInTable(const QString &text)
{
    MemTable &t = tables_.table(kind_.table);
    t.setIndexName(u"first"_s);
    return t.isOpen() && t.findKey({QVariant(cutTo(text, kind_.width))});
}

bool RefListBook::write(RefOp ref_op, const QString &key, const QString &value)
{
    return ref_apply(tables_, messages_, kind_.ref_kind, ref_op, key, value);
}

} // namespace trv

#include "refbooks/ref_ops.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "store/server_base.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// Written covers a removed row too. Missing means the key was not found, Refused that the post
// failed and was cancelled, Invalid that the operation code or key field is unknown and the table
// was not touched.
enum class Outcome { Written, Missing, Refused, Invalid };

// Searches the key as the table would have stored it: a longer text was cut to the width.
bool findStoredKey(MemTable &t, int keyField, const QString &key)
{
    t.setIndexName(u"first"_s);
    const int width = t.fieldDefs().at(keyField).size;
    return t.findKey({QVariant(width > 0 ? cutTo(key, width) : key)});
}

bool postOrReport(MemTable &t, Messages &messages)
{
    const PostResult posted = t.post();
    if (posted)
        return true;
    // Cancelling ends the pending append or edit, so that the table is not left in the middle of
    // one when the error is reported.
    t.cancel();
    messages.error(posted.error.isEmpty() ? u"Запись не принята: такое значение уже есть"_s : posted.error);
    return false;
}

// One add, delete or change on a table keyed by `keyField`; `put` fills the edit buffer.
// On a shared base, what the server tells of a row no longer under `key`: who deleted it or
// changed its key, and to what; empty otherwise.
QString missingOnServer(Tables *tables, TableId id, MemTable &t, int keyField, const QString &key)
{
    ServerBase *server = tables ? tables->server() : nullptr;
    if (!server || keyField < 0)
        return {};
    QVariantList row;
    for (int i = 0; i < t.fieldDefs().size(); ++i)
        row << (i == keyField ? QVariant(key) : QVariant());
    return server->missingMeanwhile(id, row);
}

Outcome applyRow(MemTable &t, Messages &messages, RefOp ref_op, int keyField, const QString &key,
                 const std::function<void(MemTable &)> &put, Tables *tables = nullptr, TableId id = TableId::Sotr)
{
    if (keyField < 0)
        return Outcome::Invalid;
    switch (ref_op) {
    case kRefOpAdd:
        t.append();
        put(t);
        return postOrReport(t, messages) ? Outcome::Written : Outcome::Refused;
    case kRefOpDelete:
        if (!findStoredKey(t, keyField, key)) {
            const QString told = missingOnServer(tables, id, t, keyField, key);
            messages.error(told.isEmpty() ? u"Отсутствует удаляемая запись "_s + key : told);
            return Outcome::Missing;
        }
        t.remove();
        return Outcome::Written;
    case kRefOpChange:
        if (!findStoredKey(t, keyField, key)) {
            const QString told = missingOnServer(tables, id, t, keyField, key);
            messages.error(told.isEmpty() ? u"Отсутствует корректируемая запись "_s + key : told);
            return Outcome::Missing;
        }
        t.edit();
        put(t);
        return postOrReport(t, messages) ? Outcome::Written : Outcome::Refused;
    default:
        return Outcome::Invalid;
    }
}

// Add and delete set the flag (a refused add changed nothing, so not then); change only when
// the row was written.
bool flagAfter(RefOp ref_op, Outcome outcome)
{
    if (outcome == Outcome::Invalid || outcome == Outcome::Refused)
        return false;
    return ref_op == kRefOpDelete || outcome == Outcome::Written;
}

} // namespace

bool sotr_apply(Tables &tables, Messages &messages, RefOp ref_op, const QString &key, const Tsotr &sotr)
{
    MemTable &t = tables.kbm_sotr;
    const Outcome outcome = applyRow(
        t, messages, ref_op, t.fieldIndex(u"fiokr"), key,
        [&sotr](MemTable &row) {
            row.setString(u"fiokr", sotr.fiokr);
            row.setString(u"fio", sotr.fio);
            row.setString(u"tabn", sotr.tabn);
            row.setString(u"dolgn", sotr.dolgn);
            row.setString(u"otdel", sotr.otdel);
        },
        &tables, TableId::Sotr);
    // On a shared base the flag commits the row: a commit the server refused puts it back.
    const bool committed = !flagAfter(ref_op, outcome) || tables.MarkTableChanged(TableId::Sotr);
    return outcome == Outcome::Written && committed;
}

bool tema_apply(Tables &tables, Messages &messages, RefOp ref_op, const QString &key, const QString &kod,
                const QString &naim)
{
    MemTable &t = tables.kbm_tema;
    const Outcome outcome = applyRow(
        t, messages, ref_op, t.fieldIndex(u"naim"), key,
        [&kod, &naim](MemTable &row) {
            row.setString(u"kod", kod);
            row.setString(u"naim", naim);
        },
        &tables, TableId::Tema);
    const bool committed = !flagAfter(ref_op, outcome) || tables.MarkTableChanged(TableId::Tema);
    return outcome == Outcome::Written && committed;
}

bool field_apply(MemTable &table, Messages &messages, RefOp ref_op, QStringView field, const QString &value,
                 const QString &key)
{
    const int f = table.fieldIndex(field);
    return applyRow(table, messages, ref_op, f, key, [f, &value](MemTable &row) { row.setString(f, value); }) ==
           Outcome::Written;
}

} // namespace trv

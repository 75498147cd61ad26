#include "refbooks/ref_apply.h"

using namespace Qt::StringLiterals;

namespace trv {

namespace {

struct RefList
{
    TableId id;
    QStringView field;
};

bool refList(RefKind ref_kind, RefList &out)
{
    switch (ref_kind) {
    case RefKind::Punkt:
        out = {TableId::Punkt, u"naim"};
        return true;
    case RefKind::Org:
        out = {TableId::Org, u"naim"};
        return true;
    case RefKind::Cel:
        out = {TableId::Cel, u"naim"};
        return true;
    case RefKind::Prof:
        out = {TableId::Prof, u"dolgn"};
        return true;
    case RefKind::Otdel:
        out = {TableId::Otdel, u"otdel"};
        return true;
    default:
        return false;
    }
}

} // namespace

bool ref_apply(Tables &tables, Messages &messages, RefKind ref_kind, RefOp ref_op, const QString &key,
               const QString &value)
{
    RefList list{};
    if (!refList(ref_kind, list))
        return false;
    const bool written = field_apply(tables.table(list.id), messages, ref_op, list.field, value, key);
    // On a shared base the flag commits the row: a commit the server refused puts it back.
    const bool committed = tables.MarkTableChanged(list.id);
    return written && committed;
}

} // namespace trv

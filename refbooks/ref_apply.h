#pragma once
// The writes of the five plain reference lists.
#include "refbooks/ref_ops.h"

namespace trv {

// The list of `ref_kind` (3, 4, 6, 7, 8) through field_apply, then sets that table's change
// flag whatever the outcome (which announces the table to what shows it). Kinds 1 and 5 (and
// unknown kinds) do nothing and give false. True when the row was written and committed (a
// refused commit, by the server or by the journal of a base in files, gives false).
[[nodiscard]] bool ref_apply(Tables &tables, Messages &messages, RefKind ref_kind, RefOp ref_op, const QString &key,
                             const QString &value);

} // namespace trv

#pragma once
// The reference-list writes that refill the main window's pick-lists, and what the main window
// refreshes after a reference dialog.
#include "refbooks/pick_lists.h"
#include "refbooks/ref_ops.h"

class QComboBox;

namespace trv {

// The list of `ref_kind` (3, 4, 6, 7, 8) through field_apply, then sets that table's change
// flag whatever the outcome. For purposes (6) it then refills CB3 (the main window's purpose
// pick-list; may be null). Kinds 1 and 5 (and unknown kinds) do nothing and give false.
bool ref_apply(Tables &tables, Messages &messages, RefKind ref_kind, int ref_op, const QString &key,
               const QString &value, QComboBox *CB3);

// What the main window refreshes after a reference dialog of `ref_kind` has closed:
// destinations refill CB1 (fill_punkt), organisations CB2 (fill_org), others nothing
// (purposes and topics are refilled by their writes and the topics dialog, employees by TF_fio).
void refreshAfterReferenceDialog(Tables &tables, RefKind ref_kind, const MainPickLists &lists);

} // namespace trv

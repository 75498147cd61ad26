#pragma once
// Opening the reference dialog of a ref_kind: TF_fio, TF_kor or TF_tema.
#include "refbooks/employee.h"
#include "refbooks/ref_ops.h"
#include "store/tables.h"

class QWidget;

namespace trv {

class Messages;

// What the reference dialogs work on, handed down by the main window.
struct RefDialogContext
{
    Tables &tables;
    Messages &messages;
    Tsotr &cur_sotr;
};

// Creates the dialog of `ref_kind` (1 employees, 3..8 the plain lists, 5 topics) owned by
// `owner`, shows it modally and destroys it when it closes. An unknown kind opens nothing.
void openReferenceDialog(const RefDialogContext &context, RefKind ref_kind, QWidget *owner);

} // namespace trv

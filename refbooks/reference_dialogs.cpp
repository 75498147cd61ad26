#include "refbooks/reference_dialogs.h"

#include "refbooks/employees_dialog.h"
#include "refbooks/list_dialog.h"
#include "refbooks/ref_ops.h"
#include "refbooks/topics_dialog.h"

namespace trv {

void openReferenceDialog(const RefDialogContext &c, RefKind ref_kind, QWidget *owner)
{
    if (ref_kind == RefKind::Sotr) {
        TF_fio dialog(c.tables, c.messages, c.cur_sotr, owner);
        dialog.exec();
    } else if (ref_kind == RefKind::Tema) {
        TF_tema dialog(c.tables, c.messages, owner);
        dialog.exec();
    } else if (const RefListKind *kind = refListKind(ref_kind)) {
        TF_kor dialog(c.tables, c.messages, *kind, owner);
        dialog.exec();
    }
}

} // namespace trv

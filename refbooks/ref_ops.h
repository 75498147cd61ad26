#pragma once
// The write operations on the reference tables.
#include "refbooks/employee.h"
#include "store/tables.h"

#include <QString>
#include <QStringView>

namespace trv {

class Messages;

// ref_op: the operation code of the write routines.
enum class RefOp { Add = 1, Delete = 2, Change = 3 };
constexpr RefOp kRefOpAdd = RefOp::Add;
constexpr RefOp kRefOpDelete = RefOp::Delete;
constexpr RefOp kRefOpChange = RefOp::Change;

// ref_kind: which reference list a dialog and ref_apply work on (2 is not used).
enum class RefKind {
    Sotr = 1,  // employees (TF_fio, sotr_apply)
    Punkt = 3, // destinations, kbm_punkt.naim
    Org = 4,   // organisations, kbm_org.naim
    Tema = 5,  // topics (TF_tema, tema_apply)
    Cel = 6,   // purposes, kbm_cel.naim
    Prof = 7,  // professions, kbm_prof.dolgn
    Otdel = 8, // departments, kbm_otdel.otdel
};

// All write routines give true when the table row was written. A row missing for a delete
// or a change is reported as "Отсутствует удаляемая запись " / "Отсутствует корректируемая
// запись " followed by the key as passed (caption "Ошибка"). The key is searched as the table
// stores it, i.e. cut to the key field's width. A row that the unique index refuses (its key
// is already taken) is reported and not written. None of them checks uniqueness beforehand:
// the dialogs do.

// Employees: add appends the record; delete removes the row whose fiokr is `key`; change puts
// all five fields (the short name too) into that row. Add and delete set the employees flag
// (add not when the row was refused); change only when the row was written. True when the row
// was written and committed (a refused commit, by the server or by the journal of a base in
// files, gives false; Tables::lastCommitRefused tells it from the table's own refusal).
[[nodiscard]] bool sotr_apply(Tables &tables, Messages &messages, RefOp ref_op, const QString &key, const Tsotr &sotr);

// Topics, keyed by name: add appends (kod, naim); delete removes the row whose naim is `key`;
// change puts the new code and name into it. Flags as for sotr_apply.
[[nodiscard]] bool tema_apply(Tables &tables, Messages &messages, RefOp ref_op, const QString &key, const QString &kod,
                              const QString &naim);

// A table of one text field: add appends a row holding `value`; delete removes the row whose
// field equals `key`; change sets that row's field to `value`. Sets no change flag.
bool field_apply(MemTable &table, Messages &messages, RefOp ref_op, QStringView field, const QString &value,
                 const QString &key);

} // namespace trv

#pragma once
// Pick-list fills from the reference tables.
#include "store/tables.h"

#include <QString>
#include <QStringView>

class QComboBox;

namespace trv {

// Each fill empties the combo box (its items, its selection and any typed text), then adds the
// key text of every row of its table in index order ("first", ascending by the key). Nothing
// is selected afterwards. The combo box's signals are held back while it is refilled.
void fill_punkt(Tables &tables, QComboBox *cb); // kbm_punkt.naim: main CB1, destinations list
void fill_org(Tables &tables, QComboBox *cb);   // kbm_org.naim: main CB2, organisations list
void fill_cel(Tables &tables, QComboBox *cb);   // kbm_cel.naim: main CB3, purposes list
void fill_tema(Tables &tables, QComboBox *cb);  // kbm_tema.naim: main CB4
void fill_prof(Tables &tables, QComboBox *cb);  // kbm_prof.dolgn: CB_prof, professions list
void fill_otdel(Tables &tables, QComboBox *cb); // kbm_otdel.otdel: CB_otdel, departments list

// The same for any table and field (the field's text of every row in current-index order).
void fillComboFromTable(MemTable &table, QStringView field, QComboBox *cb);

} // namespace trv

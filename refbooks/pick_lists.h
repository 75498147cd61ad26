#pragma once
// Pick-list fills from the reference tables, the main window's four pick-lists, and the
// personnel-number order of register rows.
#include "store/sort_list.h"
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

// The main window's four pick-lists. A null pointer is skipped.
struct MainPickLists
{
    QComboBox *CB1 = nullptr; // destinations
    QComboBox *CB2 = nullptr; // organisations
    QComboBox *CB3 = nullptr; // purposes
    QComboBox *CB4 = nullptr; // topics
};

// Call right after LoadTable(id): organisations fill CB2, destinations CB1, topics CB4,
// purposes CB3; any other table fills nothing.
void fillPickListAfterLoad(Tables &tables, TableId id, const MainPickLists &lists);
// All four (after a restore reloads the tables).
void fillMainPickLists(Tables &tables, const MainPickLists &lists);

// Personnel numbers as text, byte by byte in code page 1251; a prefix goes first, so "10"
// sorts before "9" and "" before everything. Gives -1, 0 or 1.
int cmp_tabn(QStringView a, QStringView b);

// A TSortList comparison over rows of type Row ordered by cmp_tabn on the text that `tabnOf`
// gives for a row (its first field, the personnel number):
//   list.setCompare(cmpTabnBy<Treestr>([](const Treestr &r) -> QStringView { return r.tabn; }));
template<typename Row, typename TabnOf> TSortList::Compare cmpTabnBy(TabnOf tabnOf)
{
    return [tabnOf](const void *item, const void *other) {
        return cmp_tabn(tabnOf(*static_cast<const Row *>(item)), tabnOf(*static_cast<const Row *>(other)));
    };
}

// The same for rows whose personnel number is the member `tabn`.
template<typename Row> TSortList::Compare cmpTabn()
{
    return cmpTabnBy<Row>([](const Row &r) -> const QString & { return r.tabn; });
}

} // namespace trv

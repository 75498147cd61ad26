#pragma once
// cmp_tabn: the personnel-number order of register rows, and TSortList comparisons built on it.
#include "store/sort_list.h"

#include <QString>
#include <QStringView>

namespace trv {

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

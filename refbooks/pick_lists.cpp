#include "refbooks/pick_lists.h"

#include "platform/text.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace trv {

void fillComboFromTable(MemTable &table, QStringView field, QComboBox *cb)
{
    if (!cb)
        return;
    const QSignalBlocker blocker(cb);
    cb->clear();
    if (cb->isEditable())
        cb->clearEditText();
    table.setIndexName(u"first"_s);
    const int f = table.fieldIndex(field);
    if (f >= 0 && table.isOpen()) {
        QStringList items;
        items.reserve(table.recordCount());
        for (table.first(); !table.eof(); table.next())
            items.append(table.asString(f));
        cb->addItems(items);
    }
    // Adding items to an empty combo box selects the first; a fill leaves nothing chosen.
    cb->setCurrentIndex(-1);
    if (cb->isEditable())
        cb->clearEditText();
}

void fill_punkt(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_punkt, u"naim", cb);
}
void fill_org(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_org, u"naim", cb);
}
void fill_cel(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_cel, u"naim", cb);
}
void fill_tema(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_tema, u"naim", cb);
}
void fill_prof(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_prof, u"dolgn", cb);
}
void fill_otdel(Tables &tables, QComboBox *cb)
{
    fillComboFromTable(tables.kbm_otdel, u"otdel", cb);
}

} // namespace trv

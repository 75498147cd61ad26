#include "expenses/expense_list.h"

#include "platform/messages.h"
#include "store/tables.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

const QString kFirst = u"first"_s;

MemTable &rashTable(Tables &tables)
{
    MemTable &t = tables.kbm_rash;
    if (t.indexName() != kFirst)
        t.setIndexName(kFirst);
    return t;
}

bool keyExists(MemTable &t, const QString &naim, Money sum)
{
    return t.findKey({QVariant(naim), QVariant::fromValue(sum)});
}

bool putRow(Tables &tables, Messages &messages, MemTable &t, const QString &naim, Money sum)
{
    t.setString(u"naim", naim);
    t.setCurrency(u"sum", sum);
    const PostResult r = t.post();
    if (!r) {
        t.cancel();
        messages.error(r.error);
        return false;
    }
    // Refused (told by the commit failure handler): the row is as it was.
    return tables.MarkTableChanged(TableId::Rash);
}

} // namespace

bool ExpenseList::append(const Tpos &p)
{
    if (count() >= kMaxPositions)
        return false;
    positions_.append(p);
    RecalcTotal();
    return true;
}

void ExpenseList::replace(int i, const Tpos &p)
{
    if (i < 0 || i >= count())
        return;
    positions_[i] = p;
    RecalcTotal();
}

void ExpenseList::remove(int i)
{
    if (i < 0 || i >= count())
        return;
    positions_.removeAt(i);
    RecalcTotal();
}

void ExpenseList::clear()
{
    positions_.clear();
    RecalcTotal();
}

bool ExpenseList::setCounted(int i, bool counted)
{
    if (i < 0 || i >= count() || positions_[i].counted == counted)
        return false;
    positions_[i].counted = counted;
    RecalcTotal();
    return true;
}

bool ExpenseList::moveUp(int i)
{
    if (i <= 0 || i >= count())
        return false;
    positions_.swapItemsAt(i, i - 1);
    return true;
}

bool ExpenseList::moveDown(int i)
{
    if (i < 0 || i >= count() - 1)
        return false;
    positions_.swapItemsAt(i, i + 1);
    return true;
}

void ExpenseList::RecalcTotal()
{
    Money total;
    for (const Tpos &p : positions_)
        if (p.counted)
            total += p.sumd;
    total_ = total;
}

QList<TypicalExpense> typicalExpenses(Tables &tables)
{
    MemTable &t = rashTable(tables);
    QList<TypicalExpense> list;
    list.reserve(t.recordCount());
    const int naim = t.fieldIndex(u"naim");
    const int sum = t.fieldIndex(u"sum");
    for (t.first(); !t.eof(); t.next())
        list.append({t.asString(naim), t.asCurrency(sum)});
    return list;
}

QString duplicateTypicalExpenseMessage()
{
    return u"Такая запись уже есть и добавлена не будет"_s;
}

QString deleteTypicalExpenseQuestion()
{
    return u"Запись будет удалена. Вы уверены?"_s;
}

bool addTypicalExpense(Tables &tables, Messages &messages, const QString &naim, Money sum)
{
    if (naim.trimmed().isEmpty())
        return false;
    MemTable &t = rashTable(tables);
    if (keyExists(t, naim, sum)) {
        messages.information(duplicateTypicalExpenseMessage());
        return false;
    }
    t.append();
    return putRow(tables, messages, t, naim, sum);
}

bool correctTypicalExpense(Tables &tables, Messages &messages, int position, const QString &naim, Money sum)
{
    if (naim.trimmed().isEmpty())
        return false;
    MemTable &t = rashTable(tables);
    if (position < 0 || position >= t.recordCount())
        return false;
    if (keyExists(t, naim, sum)) {
        messages.information(duplicateTypicalExpenseMessage());
        return false;
    }
    if (!t.setRecNo(position + 1))
        return false;
    t.edit();
    return putRow(tables, messages, t, naim, sum);
}

bool deleteTypicalExpense(Tables &tables, int position)
{
    MemTable &t = rashTable(tables);
    if (position < 0 || position >= t.recordCount() || !t.setRecNo(position + 1))
        return false;
    t.remove();
    return tables.MarkTableChanged(TableId::Rash);
}

} // namespace trv

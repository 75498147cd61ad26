#include "app/pick_lists.h"

#include "app/employee_list.h"
#include "refbooks/pick_lists.h"

#include <algorithm>

namespace trv {

PickLists::PickLists(Tables &tables, const MainPickLists &lists, EmployeeList &LV1)
    : tables_(tables)
    , lists_(lists)
    , LV1_(LV1)
{
    tables_.changes().addListener(this);
}

PickLists::~PickLists()
{
    tables_.changes().removeListener(this);
}

void PickLists::refill(TableId id)
{
    switch (id) {
    case TableId::Punkt:
        fill_punkt(tables_, lists_.CB1);
        break;
    case TableId::Org:
        fill_org(tables_, lists_.CB2);
        break;
    case TableId::Cel:
        fill_cel(tables_, lists_.CB3);
        break;
    case TableId::Tema:
        fill_tema(tables_, lists_.CB4);
        break;
    case TableId::Sotr:
        LV1_.FillEmployeeList();
        break;
    default:
        break;
    }
}

bool PickLists::deferrable(TableId id)
{
    return id == TableId::Punkt || id == TableId::Org || id == TableId::Sotr;
}

void PickLists::tableChanged(TableId id)
{
    if (deferrals_ > 0 && deferrable(id)) {
        if (std::find(deferred_.begin(), deferred_.end(), id) == deferred_.end())
            deferred_.push_back(id);
        return;
    }
    refill(id);
}

PickLists::Deferral::Deferral(PickLists &lists)
    : lists_(lists)
{
    ++lists_.deferrals_;
}

PickLists::Deferral::~Deferral()
{
    if (--lists_.deferrals_ > 0)
        return;
    const std::vector<TableId> deferred = std::move(lists_.deferred_);
    lists_.deferred_.clear();
    for (TableId id : deferred)
        lists_.refill(id);
}

void PickLists::Deferral::include(TableId id)
{
    if (std::find(lists_.deferred_.begin(), lists_.deferred_.end(), id) == lists_.deferred_.end())
        lists_.deferred_.push_back(id);
}

} // namespace trv

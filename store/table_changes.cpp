#include "store/table_changes.h"

#include <algorithm>

namespace trv {

void TableChanges::addListener(TableListener *listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void TableChanges::removeListener(TableListener *listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void TableChanges::announce(TableId id)
{
    if (batchDepth_ == 0) {
        deliver(id);
        return;
    }
    if (std::find(pending_.begin(), pending_.end(), id) == pending_.end())
        pending_.push_back(id);
}

void TableChanges::deliver(TableId id)
{
    // A listener may remove itself or another while it is told; a removed one is not told.
    const std::vector<TableListener *> listeners = listeners_;
    for (TableListener *l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->tableChanged(id);
}

TableChanges::Batch::Batch(TableChanges &changes)
    : changes_(changes)
{
    ++changes_.batchDepth_;
}

TableChanges::Batch::~Batch()
{
    if (--changes_.batchDepth_ > 0)
        return;
    // What a listener announces while the gathered tables are delivered is delivered at once.
    const std::vector<TableId> pending = std::move(changes_.pending_);
    changes_.pending_.clear();
    for (TableId id : pending)
        changes_.deliver(id);
}

} // namespace trv

#include "documents/group_orders.h"

#include "documents/trip_values.h"
#include "platform/text.h"
#include "store/sort_list.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace trv {

namespace {

int compareItems(const void *a, const void *b)
{
    return compareGroupKeys(*static_cast<const Tdatgr *>(a), *static_cast<const Tdatgr *>(b));
}

bool sameKey(const Tdatgr &a, const Tdatgr &b)
{
    return compareGroupKeys(a, b) == 0;
}

// The forms of the current group (host_list), from its first trip to its last.
bool printGroup(TF_fr &host, const DeliverForm &deliver)
{
    const int m = host.host_list.count();
    int cursor = 0;
    while (cursor < m) {
        const Tdatgr &item = *host.host_list.item<Tdatgr>(cursor);
        host.datkp = item.vals;
        if (m > 1 && cursor < m - 1 && !item.gorod.isEmpty()) {
            host.group_cursor = cursor;
            host.group_count = 0;
            if (!deliver(host.rep_pr9a))
                return false;
            // The form asked for the names of the trips it holds; a form that asked for none
            // still moves on, past the trips it could have held.
            const int held = host.group_count > 0 ? host.group_count : std::min(3, m - cursor);
            cursor += held;
        } else {
            if (!deliver(host.rep_pr))
                return false;
            ++cursor;
        }
    }
    return true;
}

} // namespace

int compareGroupKeys(const Tdatgr &a, const Tdatgr &b)
{
    if (const int c = compareCp1251(a.gorod, b.gorod); c != 0)
        return c;
    return compareCp1251(a.org, b.org);
}

bool group_orders(TF_fr &host, Tables &tables, const QList<Tkom> &selected, const DeliverForm &deliver)
{
    std::vector<std::unique_ptr<Tdatgr>> items;
    items.reserve(size_t(selected.size()));
    for (const Tkom &trip : selected) {
        fill_trip_values(tables, trip, host.datkp);
        items.push_back(std::make_unique<Tdatgr>(Tdatgr{trip.punkts, trip.orgs, host.datkp}));
    }
    // One stable sort by key: the trips of one key stay in the order of the trip list, so a
    // trip's group never depends on where trips of other keys stand between them.
    std::vector<Tdatgr *> sorted;
    sorted.reserve(items.size());
    for (const auto &item : items)
        sorted.push_back(item.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Tdatgr *a, const Tdatgr *b) { return compareGroupKeys(*a, *b) < 0; });
    TSortList ordering(compareItems);
    for (Tdatgr *item : sorted)
        ordering.append(item);

    TSortList &group = host.host_list;
    group.clear();
    group.setCompare(compareItems);
    bool ok = true;
    const Tdatgr *running = ordering.count() > 0 ? ordering.item<Tdatgr>(0) : nullptr;
    for (int i = 0; i < ordering.count() && ok; ++i) {
        Tdatgr *item = ordering.item<Tdatgr>(i);
        if (!sameKey(*item, *running)) {
            ok = printGroup(host, deliver);
            running = item;
            group.clear();
        }
        group.append(item); // in the order of the trip list
    }
    if (ok && group.count() > 0)
        ok = printGroup(host, deliver);
    // The items go with this call; the host's list must not point at them afterwards.
    group.clear();
    host.group_cursor = 0;
    return ok;
}

} // namespace trv

#pragma once
// The rows of one register and the sorted list that shows them in the register's order.
#include "store/sort_list.h"

#include <QByteArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace trv {

// Rows are collected in the order the trips table is walked, then put in the list in one
// sort: by `compare`, rows that compare equal keeping the walk order (start date, then short
// name), so a register of many thousand rows is ordered in n·log n.
template<typename Row> class OrderedRows
{
public:
    using Compare = int (*)(const Row &, const Row &);

    // Empties the list and drops the previous rows; the list gets the register's comparison,
    // so rows added one by one later land where they belong.
    void reset(TSortList &list, Compare compare)
    {
        list.clear();
        list.setCompare([compare](const void *a, const void *b) {
            return compare(*static_cast<const Row *>(a), *static_cast<const Row *>(b));
        });
        rows_.clear();
        compare_ = compare;
    }
    void reserve(size_t n) { rows_.reserve(n); }
    void add(Row row) { rows_.push_back(std::move(row)); }

    // Fills the list with every collected row in order. No row may be added afterwards.
    void place(TSortList &list)
    {
        std::vector<Row *> order;
        order.reserve(rows_.size());
        for (Row &r : rows_)
            order.push_back(&r);
        std::stable_sort(order.begin(), order.end(),
                         [c = compare_](const Row *a, const Row *b) { return c(*a, *b) < 0; });
        list.clear();
        for (Row *r : order)
            list.append(r);
    }

    // The same for an order that is the byte order of a key made once per row (the code-page
    // order of a text is the byte order of its code page 1251 bytes).
    template<typename KeyOf> void placeByKey(TSortList &list, KeyOf keyOf)
    {
        std::vector<std::pair<QByteArray, Row *>> order;
        order.reserve(rows_.size());
        for (Row &r : rows_)
            order.emplace_back(keyOf(r), &r);
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        list.clear();
        for (const auto &o : order)
            list.append(o.second);
    }

    const std::vector<Row> &rows() const { return rows_; }
    // Whether `item` is one of these rows (a list shared between registers may hold others).
    bool owns(const void *item) const
    {
        if (rows_.empty())
            return false;
        const auto *p = static_cast<const Row *>(item);
        return std::less_equal<const Row *>()(rows_.data(), p) &&
               std::less<const Row *>()(p, rows_.data() + rows_.size());
    }

private:
    std::vector<Row> rows_;
    Compare compare_ = nullptr;
};

} // namespace trv

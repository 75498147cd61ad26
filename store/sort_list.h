#pragma once
// A list of item pointers kept in the order of an assignable comparison function. It never
// owns its items: whoever inserts an item frees it.
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace trv {

// The list error raised when Add or Find is called before a comparison function is set.
class ListError : public std::runtime_error
{
public:
    explicit ListError(const QString &message);
    QString message() const;
};

class TSortList
{
public:
    // Negative when `item` goes before `other`, 0 when equal, positive when after.
    using Compare = std::function<int(const void *item, const void *other)>;
    enum class Outcome { Equal, Before, After };

    TSortList() = default;
    explicit TSortList(Compare compare)
        : compare_(std::move(compare))
    {
    }

    void setCompare(Compare compare) { compare_ = std::move(compare); } // the list is not re-sorted

    // Places the item by the comparison function; an item equal to one already in the list
    // goes before it. Throws ListError("Функция сравнения не назначена") without a comparison.
    void Add(void *item);
    // The index of an item equal to `item`, or -1. Throws ListError without a comparison.
    int Find(const void *item);

    // The outcome of the last search.
    Outcome lastOutcome() const { return outcome_; }

    int count() const { return int(items_.size()); }
    void *at(int i) const { return items_.at(i); }
    template<typename T> T *item(int i) const { return static_cast<T *>(items_.at(i)); }
    void clear() { items_.clear(); } // the items themselves are not freed
    // The plain list's operations.
    void append(void *item) { items_.append(item); }
    void insert(int i, void *item) { items_.insert(i, item); }
    void removeAt(int i) { items_.removeAt(i); }
    const QList<void *> &items() const { return items_; }

private:
    void search(const void *x, int lo, int hi);
    void requireCompare() const;

    Compare compare_;
    QList<void *> items_;
    Outcome outcome_ = Outcome::Equal;
    int position_ = -1;
};

} // namespace trv

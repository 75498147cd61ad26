#include "store/sort_list.h"

using namespace Qt::StringLiterals;

namespace trv {

ListError::ListError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString ListError::message() const
{
    return QString::fromStdString(what());
}

void TSortList::requireCompare() const
{
    if (!compare_)
        throw ListError(u"Функция сравнения не назначена"_s);
}

// Recursive bisection between lo and hi (both inside the list); leaves the outcome and the
// position in outcome_ and position_.
void TSortList::search(const void *x, int lo, int hi)
{
    outcome_ = Outcome::Equal;
    position_ = -1;
    int c = compare_(x, items_.at(lo));
    if (c <= 0) {
        position_ = lo;
        outcome_ = c < 0 ? Outcome::Before : Outcome::Equal;
        return;
    }
    c = compare_(x, items_.at(hi));
    if (c >= 0) {
        position_ = hi;
        outcome_ = c > 0 ? Outcome::After : Outcome::Equal;
        return;
    }
    if (hi - lo <= 1) {
        position_ = hi;
        outcome_ = Outcome::Before;
        return;
    }
    const int mid = lo + (hi - lo) / 2;
    c = compare_(x, items_.at(mid));
    if (c < 0)
        search(x, lo, mid);
    else if (c > 0)
        search(x, mid, hi);
    else {
        position_ = mid;
        outcome_ = Outcome::Equal;
    }
}

void TSortList::Add(void *item)
{
    requireCompare();
    if (items_.isEmpty()) {
        outcome_ = Outcome::After;
        position_ = -1;
    } else {
        search(item, 0, int(items_.size()) - 1);
    }
    if (outcome_ == Outcome::After)
        items_.append(item);
    else
        items_.insert(position_, item);
}

int TSortList::Find(const void *item)
{
    requireCompare();
    if (items_.isEmpty()) {
        outcome_ = Outcome::After;
        position_ = -1;
        return -1;
    }
    search(item, 0, int(items_.size()) - 1);
    return outcome_ == Outcome::Equal ? position_ : -1;
}

} // namespace trv

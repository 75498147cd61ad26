#pragma once
// Finding an entry of a pick-list by any part of its text as the clerk types: letter case
// ignored and Ё read as Е, so "ерм" finds "г. Пермь" and "ёлк" finds "ООО «Елка»". The entries are
// folded once when the list is filled; a search is one pass over them.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace trv {

// The text as searches compare it: small letters, ё as е.
QString foldForSearch(QStringView text);

class TextSearch
{
public:
    void setTexts(const QStringList &texts);
    void clear() { folded_.clear(); }
    int count() const { return int(folded_.size()); }

    // The first entry at `from` or after it (then from the start) whose text contains `needle`
    // (already folded or not); -1 when none does or the needle is empty. step -1 searches
    // backwards from `from` (then from the end).
    int find(QStringView needle, int from = 0, int step = 1) const;
    // Whether entry `i` contains the needle.
    bool matches(int i, QStringView needle) const;

private:
    std::vector<QString> folded_;
};

} // namespace trv
